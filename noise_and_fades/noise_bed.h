#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** What is mixed around the plug-in's output wherever it plays: a noise bed under the beat and
    the fades of a render. No dependency on a command line or a file format, so that the renderer
    and the app share them.
*/
namespace noise_and_fades
{
enum class NoiseColour
{
    none,
    white,
    pink,
    brown
};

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
    struct Channel
    {
        juce::Random random;
        double pink[7] {};
        double brown = 0.0;
    };

    double nextSample (Channel&) const;
    double unscaledRms() const;

    NoiseColour colour;
    double brownLeak = 0.0;
    double gain = 1.0;
    Channel channels[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseBed)
};
} // namespace noise_and_fades
