/*
 * Streams a looped audio file through a resampler and mixes it into the caller's buffer. open()
 * turns down a file without audio or a sample rate, the constructor chains the reader's source to
 * the resampler, and each addTo() pulls the next block through that chain, so playback carries on
 * where the last call stopped.
 */
#include "mix.h"

namespace render
{
std::unique_ptr<Background> Background::open (const juce::File& file, double sampleRate, double gainDb, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
    {
        error = "cannot read the background file " + file.getFullPathName()
                + (file.existsAsFile() ? " (not a WAV, FLAC or Ogg Vorbis file with audio in it)" : " (no such file)");
        return nullptr;
    }

    return std::make_unique<Background> (std::move (reader), sampleRate, gainDb);
}

Background::Background (std::unique_ptr<juce::AudioFormatReader> reader, double sampleRate, double gainDb)
    : source (reader.get(), true),
      resampler (&source, false, 2),
      gain (juce::Decibels::decibelsToGain ((float) gainDb, -200.0f))
{
    const auto fileRate = reader->sampleRate;
    reader.release(); // the source owns the reader now
    source.setLooping (true);
    // The ratio counts file samples per output sample: 44100 / 48000 = 0.91875.
    resampler.setResamplingRatio (fileRate / sampleRate);
    resampler.prepareToPlay (4096, sampleRate);
}

Background::~Background() { resampler.releaseResources(); }

void Background::addTo (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // The last argument keeps the memory already there, so a smaller block after a larger one
    // allocates nothing.
    scratch.setSize (2, numSamples, false, false, true);
    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&scratch, 0, numSamples));

    for (int channel = 0; channel < 2; ++channel)
        buffer.addFrom (channel, 0, scratch, channel, 0, numSamples, gain);
}
} // namespace render
