#pragma once

#include "render_options.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{
/** Stereo noise at an RMS level: white, pink (-3 dB per octave) or brown (-6 dB per octave),
    with an independent generator per channel.
*/
class NoiseBed
{
public:
    NoiseBed (NoiseColour, double sampleRate, double levelDb, juce::uint32 seed = 1);

    /** Adds the next numSamples of noise to both channels of the buffer. */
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

//==============================================================================
/** An audio file played under the beat at a gain, resampled to the output rate, looped. */
class Background
{
public:
    /** Opens a WAV, FLAC or Ogg Vorbis file; null (and error set) when it cannot be read. */
    static std::unique_ptr<Background> open (const juce::File&, double sampleRate, double gainDb, juce::String& error);

    /** Adds the next numSamples of the file to both channels of the buffer. */
    void addTo (juce::AudioBuffer<float>&, int numSamples);

    Background (std::unique_ptr<juce::AudioFormatReader>, double sampleRate, double gainDb);
    ~Background();

private:
    juce::AudioFormatReaderSource source;
    juce::ResamplingAudioSource resampler;
    juce::AudioBuffer<float> scratch;
    float gain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Background)
};

//==============================================================================
/** The fade-in and fade-out of a render: a raised-cosine gain that is exactly 0 at the first and
    the last sample and exactly 1 between the fades.
*/
class Fades
{
public:
    Fades (double inSeconds, double outSeconds, juce::int64 totalSamples, double sampleRate);

    /** The gain at a sample of the render. */
    double gainAt (juce::int64 sample) const;

    /** Multiplies a block that starts at a sample of the render by the fade gains. */
    void apply (juce::AudioBuffer<float>&, juce::int64 startSample, int numSamples) const;

    juce::int64 inSamples() const { return fadeIn; }
    juce::int64 outSamples() const { return fadeOut; }

private:
    juce::int64 fadeIn, fadeOut, total;
};
} // namespace render
