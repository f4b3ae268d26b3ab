#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{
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
} // namespace render
