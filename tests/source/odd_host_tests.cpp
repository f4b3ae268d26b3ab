// Hosts call plug-ins in odd ways; none of them may crash Kestrova or make it produce garbage.

#include "processor_fixture.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// An empty channel passes, because all_of is true for an empty range. A single NaN or infinity
// anywhere fails the whole channel.
bool finiteAndWithin (const std::vector<float>& channel, float limit)
{
    return std::all_of (channel.begin(), channel.end(), [limit] (float x)
                        { return std::isfinite (x) && std::abs (x) <= limit; });
}

// A signal that gives no measurement counts as 0 Hz, which fails the caller's frequency check
// instead of stopping the test.
double frequencyOf (const std::vector<float>& channel, double sampleRate)
{
    return tone_analysis::measureFrequency (channel.data(), channel.size(), sampleRate).value_or (0.0);
}

// The default -24 dB as a gain: 10^(-24/20) is 0.063096. It is rounded up, so it also serves as a
// limit that a full-level peak stays under.
constexpr float defaultGain = 0.0631f;

// The buffer is one second at 44100 Hz. A processor falling back to 48000 Hz instead would read as
// 183.75 Hz here, not 200.
TEST (OddHost, ProcessBeforePrepareToPlayUsesTheFallbackRate)
{
    OrlaneAudioProcessor processor;
    ScriptedPlayHead playHead;
    processor.setPlayHead (&playHead);

    juce::AudioBuffer<float> buffer (2, 44100);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    const std::vector<float> left (buffer.getReadPointer (0), buffer.getReadPointer (0) + 44100);
    EXPECT_TRUE (finiteAndWithin (left, defaultGain));
    EXPECT_NEAR (frequencyOf (left, 44100.0), 200.0, 0.001);
    EXPECT_NEAR (tone_analysis::peakLevel (left.data(), left.size()), defaultGain, 0.0001f);
    // The play head is declared after the processor and so destroyed first; the processor must let
    // go of its pointer before that.
    processor.setPlayHead (nullptr);
}

// The comparison is exact to the last bit, so an empty block may not advance the phase or the
// level by even one sample.
TEST (OddHost, ZeroLengthBlocksChangeNothing)
{
    ProcessorDriver reference, driver;
    const auto expected = reference.render (2048, { 512 });

    std::vector<std::vector<float>> joined (2);

    for (int i = 0; i < 4; ++i)
    {
        driver.block (0);
        const auto part = driver.render (512);
        driver.block (0);

        for (size_t channel = 0; channel < 2; ++channel)
            joined[channel].insert (joined[channel].end(), part[channel].begin(), part[channel].end());
    }

    EXPECT_EQ (joined, expected);
}

// Both are prepared for 64 samples, but the driver gets blocks 128 times as long. Any glide from
// the default level to -6 dB must also match.
TEST (OddHost, BlocksLongerThanPreparedAreRenderedInFull)
{
    ProcessorDriver reference (48000.0, 64), driver (48000.0, 64);
    reference.set ("levelDb", -6.0f);
    driver.set ("levelDb", -6.0f);

    const auto expected = reference.render (3 * 8192, { 64 });
    EXPECT_EQ (driver.render (3 * 8192, { 8192 }), expected);
}

// If the old rate survived the second prepare, the 200 Hz tone would read as about 435 Hz.
TEST (OddHost, PrepareAgainAtAnotherRateMidStream)
{
    ProcessorDriver driver (44100.0, 512);
    driver.render (44100);

    driver.prepare (96000.0, 256);
    const auto out = driver.render (96000, { 256 });

    EXPECT_NEAR (frequencyOf (out[0], 96000.0), 200.0, 0.001);
    EXPECT_NEAR (frequencyOf (out[1], 96000.0), 220.0, 0.001);
    EXPECT_TRUE (finiteAndWithin (out[0], defaultGain) && finiteAndWithin (out[1], defaultGain));
}

TEST (OddHost, HoursOfAudioStayExact)
{
    // Sanitizer builds run an hour; the normal build renders a whole working day.
#ifdef KESTROVA_SANITIZED
    constexpr double hours = 1.0;
#else
    constexpr double hours = 8.0;
#endif
    constexpr int blockSize = 8192;
    ProcessorDriver driver (48000.0, blockSize);
    driver.set ("baseFreq", 500.0f);
    driver.set ("binauralFreq", 40.0f);
    driver.set ("levelDb", 0.0f);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Eight hours make exactly 168750 blocks; one hour gives 21093.75, cut to 21093.
    const auto blocks = static_cast<juce::int64> (hours * 3600.0 * 48000.0 / blockSize);

    for (juce::int64 i = 0; i < blocks; ++i)
        driver.processor.processBlock (buffer, midi);

    // Only these two seconds are kept and measured; the hours before them overwrite one buffer.
    const auto tail = driver.render (2 * 48000, { blockSize });
    EXPECT_NEAR (frequencyOf (tail[0], 48000.0), 500.0, 0.001);
    EXPECT_NEAR (frequencyOf (tail[1], 48000.0), 540.0, 0.001);
    EXPECT_TRUE (finiteAndWithin (tail[0], 1.0f) && finiteAndWithin (tail[1], 1.0f));
    EXPECT_NEAR (tone_analysis::peakLevel (tail[1].data(), tail[1].size()), 1.0f, 0.0001f);
}
} // namespace
