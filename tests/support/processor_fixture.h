#pragma once

#include "processor.h"

#include <vector>

/** A play head whose answer a test chooses: playing, stopped, or no position at all. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasPosition)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

    bool hasPosition = true;
    bool playing = true;
};

/** Drives an OrlaneAudioProcessor the way a host does: rate, play head, blocks, parameters. */
struct ProcessorDriver
{
    explicit ProcessorDriver (double sampleRate = 48000.0, int blockSize = 512)
    {
        processor.setPlayHead (&playHead);
        prepare (sampleRate, blockSize);
    }

    ~ProcessorDriver() { processor.setPlayHead (nullptr); }

    void prepare (double sampleRate, int blockSize)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Sets a parameter from its plain value, as the host's automation does. */
    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float get (const juce::String& id) const { return processor.parameters.getRawParameterValue (id)->load(); }

    /** Renders one block into a stereo buffer pre-filled with garbage, and returns it. */
    juce::AudioBuffer<float> block (int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int channel = 0; channel < numChannels; ++channel)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (channel), 0.5f, numSamples);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        return buffer;
    }

    /** Renders numSamples as consecutive blocks of the given sizes (cycled), one channel each. */
    std::vector<std::vector<float>> render (int numSamples, const std::vector<int>& blockSizes = { 512 })
    {
        std::vector<std::vector<float>> channels (2);
        size_t next = 0;

        for (int done = 0; done < numSamples;)
        {
            const auto length = std::min (blockSizes[next++ % blockSizes.size()], numSamples - done);
            const auto buffer = block (length);

            for (int channel = 0; channel < 2; ++channel)
                channels[(size_t) channel].insert (channels[(size_t) channel].end(),
                                                   buffer.getReadPointer (channel),
                                                   buffer.getReadPointer (channel) + length);
            done += length;
        }

        return channels;
    }

    OrlaneAudioProcessor processor;
    ScriptedPlayHead playHead;
};
