#pragma once

#include "noise_facts.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** What is mixed around the plug-in's output wherever it plays: a noise bed under the beat and
    the fades of a render. No dependency on a command line or a file format, so that the renderer
    and the app share them.
*/
namespace noise_and_fades
{
/** Stereo noise at an RMS level: white, pink (-3 dB per octave) or brown (-6 dB per octave),
    with an independent generator per channel.
*/
class NoiseBed
{
public:
    NoiseBed (NoiseColour, double sampleRate, double levelDb, juce::uint32 seed = 1);

    /** Adds the next numSamples of noise to both channels of the buffer. Real-time safe. */
    void addTo (juce::AudioBuffer<float>&, int numSamples);

private:
    /** Uniform white noise in [-1, 1): JUCE's Random (the same numbers for the same seed),
        inlined into the noise loops.
    */
    struct WhiteNoise
    {
        juce::uint64 seed;

        double next() noexcept
        {
            seed = (seed * 0x5deece66dULL + 11) & 0xffffffffffffULL;
            const auto uniform = (float) (juce::uint32) (int) (seed >> 16) / ((float) std::numeric_limits<juce::uint32>::max() + 1.0f);
            return (double) (uniform == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : uniform) * 2.0 - 1.0;
        }
    };

    /** The left and right channels side by side, one lane each: every step of the colouring
        filters runs on both at once (GCC's and Clang's vector extension, one SSE2 register on
        x86-64), with each lane's arithmetic exactly that of one channel on its own.
    */
    using Pair = double __attribute__ ((vector_size (16)));

    struct Filters
    {
        Pair pink[7] {};
        Pair brown {};
    };

    /** Adds numSamples of noise to both channels: the next white samples through a colouring
        filter.
    */
    template <typename Colouring>
    void addColoured (juce::AudioBuffer<float>&, int numSamples, Colouring);

    double unscaledRms() const;

    NoiseColour colour;
    double brownLeak = 0.0;
    double gain = 1.0;
    WhiteNoise white[2];
    Filters filters;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseBed)
};
} // namespace noise_and_fades
