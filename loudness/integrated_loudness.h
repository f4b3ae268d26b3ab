#pragma once

#include <array>
#include <optional>
#include <vector>

/** Loudness measurement of rendered audio, in plain C++. */
namespace loudness
{
/** The integrated loudness of a stereo signal by ITU-R BS.1770-4 and EBU R 128: K-weighting,
    400 ms blocks every 100 ms, an absolute gate at -70 LUFS and a relative gate 10 LU below the
    loudness of the blocks that pass it. Both channels are filtered side by side, one lane each.
*/
class IntegratedLoudness
{
public:
    explicit IntegratedLoudness (double sampleRate);

    /** Measures the next numFrames frames. */
    void add (const float* left, const float* right, int numFrames);

    /** In LUFS; empty when no block passes the gates (silence, or less than 400 ms of audio). */
    std::optional<double> lufs() const;

    /** Two lanes of doubles: the left and right channels side by side (GCC's and Clang's
        vector extension, one SSE2 register on x86-64).
    */
    using Pair = double __attribute__ ((vector_size (16)));

    struct Biquad
    {
        double b0, b1, b2, a1, a2;
        Pair z1 {}, z2 {};
    };

private:
    void endSegment();

    std::array<Biquad, 2> kWeighting; // the head's high shelf, then the high-pass
    int segmentFrames; // 100 ms, the step between blocks
    int framesInSegment = 0;
    Pair segmentEnergy {};
    std::array<double, 4> lastSegments {}; // the 400 ms block that ends with the last segment
    long long segments = 0;
    std::vector<double> blockEnergies; // of the blocks above the absolute gate
};
} // namespace loudness
