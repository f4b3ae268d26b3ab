/*
 * Stands in for a real stereo device by answering the queries JUCE makes with the rate and block
 * size given to the constructor. Opening, starting and stopping change nothing here: the device
 * reports itself open and playing throughout, and the callback passed to start is not kept. A test
 * therefore has to hold the callback itself and drive it with blocks that match the reported size.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** A stereo output device that plays nothing by itself: a test calls the callback block by
    block, as a device's audio thread would.
*/
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice (double rate, int blockSize)
        : AudioIODevice ("Fake", "Fake"), sampleRate (rate), bufferSize (blockSize)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    /* An empty string is JUCE's sign that opening succeeded. */
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    /* The number is a bit mask: 3 is binary 11, so channels 0 and 1 are active. */
    juce::BigInteger getActiveOutputChannels() const override { return 3; }
    juce::BigInteger getActiveInputChannels() const override { return 0; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double sampleRate;
    int bufferSize;
};
