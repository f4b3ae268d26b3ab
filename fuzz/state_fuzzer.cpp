// libFuzzer target for the state restore. Each input is handed to setStateInformation twice:
// as it comes, and with the envelope's magic number and length field repaired so that mutated
// XML text gets parsed. After each restore the processor must still answer and play: every
// parameter finite and in its range, the audio finite and within full scale, and the block it
// then saves restoring another instance to the same values.

#include "processor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

class PlayingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        return info;
    }
};

void require (bool condition, const char* failure)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzzer: %s\n", failure);
        std::abort();
    }
}

/** The same bytes under the magic number, with a length field that covers all that follows. */
juce::MemoryBlock withRepairedEnvelope (const uint8_t* data, size_t size)
{
    juce::MemoryBlock block (data, size);

    if (size > 8)
    {
        auto* header = static_cast<juce::uint32*> (block.getData());
        header[0] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
        header[1] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (size - 8));
    }

    return block;
}

std::vector<float> parameterValues (OrlaneAudioProcessor& processor)
{
    std::vector<float> values;

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        require (ranged != nullptr, "a parameter without a range");

        const auto live = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();
        const auto& range = ranged->getNormalisableRange();
        require (std::isfinite (live) && live >= range.start && live <= range.end, "a parameter outside its range");
        require (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f, "a normalised value outside 0 to 1");
        values.push_back (live);
    }

    return values;
}

void requirePlaysWithinFullScale (OrlaneAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < 2; ++block)
    {
        processor.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                require (std::isfinite (buffer.getSample (channel, i)) && std::abs (buffer.getSample (channel, i)) <= 1.0f,
                         "a sample that is not finite or beyond full scale");
    }
}

void restoreAndCheck (const void* data, size_t size)
{
    PlayingTransport transport;
    OrlaneAudioProcessor processor;
    processor.setPlayHead (&transport);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    processor.setStateInformation (data, (int) size);

    const auto restored = parameterValues (processor);
    requirePlaysWithinFullScale (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    require (saved.getSize() > 9, "an empty save");

    OrlaneAudioProcessor another;
    another.setStateInformation (saved.getData(), (int) saved.getSize());
    require (parameterValues (another) == restored, "a save that restores other values");

    processor.setPlayHead (nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The value-tree state runs a timer, and JUCE's timers need a message manager. JUCE stays up
    // until the process ends: libFuzzer exits from inside its loop, and shutting JUCE down from a
    // static destructor would run after JUCE's own statics are gone.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;

    restoreAndCheck (data, size);

    const auto repaired = withRepairedEnvelope (data, size);
    restoreAndCheck (repaired.getData(), repaired.getSize());
    return 0;
}
