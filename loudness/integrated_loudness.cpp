#include "integrated_loudness.h"

#include <cmath>
#include <numeric>

namespace loudness
{
namespace
{
// BS.1770's K-weighting at any rate: the analogue prototypes of its two stages (a high shelf of
// about +4 dB above 1.7 kHz for the head, and the RLB high-pass at 38 Hz), taken to the
// sample rate by the bilinear transform. At 48 kHz they give the standard's coefficients.
constexpr double pi = 3.14159265358979323846;
constexpr double shelfHz = 1681.974450955533;
constexpr double shelfGainDb = 3.999843853973347;
constexpr double shelfQ = 0.7071752369554196;
constexpr double shelfBandExponent = 0.4996667741545416;
constexpr double highPassHz = 38.13547087602444;
constexpr double highPassQ = 0.5003270373238773;

constexpr double blockOffsetDb = -0.691;
constexpr double absoluteGateLufs = -70.0;
constexpr double relativeGateLu = -10.0;

IntegratedLoudness::Biquad highShelf (double sampleRate)
{
    const auto k = std::tan (pi * shelfHz / sampleRate);
    const auto vh = std::pow (10.0, shelfGainDb / 20.0);
    const auto vb = std::pow (vh, shelfBandExponent);
    const auto a0 = 1.0 + k / shelfQ + k * k;
    return { (vh + vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / shelfQ + k * k) / a0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / shelfQ + k * k) / a0 };
}

IntegratedLoudness::Biquad highPass (double sampleRate)
{
    const auto k = std::tan (pi * highPassHz / sampleRate);
    const auto a0 = 1.0 + k / highPassQ + k * k;
    return { 1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / highPassQ + k * k) / a0 };
}

/** One step of a biquad (transposed direct form II) on both lanes. */
inline IntegratedLoudness::Pair filter (IntegratedLoudness::Biquad& stage, IntegratedLoudness::Pair in)
{
    const auto out = stage.b0 * in + stage.z1;
    stage.z1 = stage.b1 * in - stage.a1 * out + stage.z2;
    stage.z2 = stage.b2 * in - stage.a2 * out;
    return out;
}

double energyOf (double lufs) { return std::pow (10.0, (lufs - blockOffsetDb) / 10.0); }

double lufsOf (double energy) { return blockOffsetDb + 10.0 * std::log10 (energy); }

/** Values too small to matter become zero: a filter ringing out into subnormal numbers would
    otherwise slow every step after a loud passage ends in silence.
*/
void flushTiny (IntegratedLoudness::Pair& state)
{
    for (int lane = 0; lane < 2; ++lane)
        if (std::abs (state[lane]) < 1.0e-30)
            state[lane] = 0.0;
}
} // namespace

IntegratedLoudness::IntegratedLoudness (double sampleRate)
    : kWeighting { highShelf (sampleRate), highPass (sampleRate) },
      segmentFrames ((int) (sampleRate + 5.0) / 10)
{
    blockEnergies.reserve (10 * 60 * 60);
}

void IntegratedLoudness::add (const float* left, const float* right, int numFrames)
{
    while (numFrames > 0)
    {
        const auto length = std::min (numFrames, segmentFrames - framesInSegment);
        auto energy = segmentEnergy;

        for (int i = 0; i < length; ++i)
        {
            const auto weighted = filter (kWeighting[1], filter (kWeighting[0], Pair { left[i], right[i] }));
            energy += weighted * weighted;
        }

        segmentEnergy = energy;
        framesInSegment += length;
        left += length;
        right += length;
        numFrames -= length;

        if (framesInSegment == segmentFrames)
            endSegment();
    }
}

void IntegratedLoudness::endSegment()
{
    lastSegments[(std::size_t) (segments++ % 4)] = segmentEnergy[0] + segmentEnergy[1];
    segmentEnergy = Pair {};
    framesInSegment = 0;

    for (auto& stage : kWeighting)
    {
        flushTiny (stage.z1);
        flushTiny (stage.z2);
    }

    if (segments < 4)
        return;

    const auto blockEnergy = std::accumulate (lastSegments.begin(), lastSegments.end(), 0.0) / (4.0 * segmentFrames);

    if (blockEnergy > energyOf (absoluteGateLufs))
        blockEnergies.push_back (blockEnergy);
}

std::optional<double> IntegratedLoudness::lufs() const
{
    if (blockEnergies.empty())
        return std::nullopt;

    const auto meanOf = [this] (double gate)
    {
        double sum = 0.0;
        std::size_t count = 0;

        for (const auto energy : blockEnergies)
            if (energy > gate)
                sum += energy, ++count;

        return count > 0 ? sum / (double) count : 0.0;
    };

    const auto relativeGate = meanOf (0.0) * std::pow (10.0, relativeGateLu / 10.0);
    return lufsOf (meanOf (relativeGate));
}
} // namespace loudness
