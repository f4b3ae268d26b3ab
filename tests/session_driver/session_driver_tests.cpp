// The session driver: one session played through it into the processor in this process and into
// the built module loaded as a DAW loads it gives the same samples at the same block size, and a
// plug-in that is not this Kestrova is refused.

#include "module_path.h"
#include "plugin_host.h"
#include "processor.h"
#include "session_driver.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;

session::Session parsedSession (const std::string& text)
{
    auto parsed = session::parse (text, "test.kses");
    EXPECT_TRUE (parsed) << parsed.error;
    return parsed ? *parsed.session : session::Session();
}

/** Plays a session through a plug-in as the renderer does: the first values before it is
    prepared (at the rate a host sets before preparing), then the values at the start of every
    block.
*/
juce::AudioBuffer<float> play (juce::AudioProcessor& plugin, SessionDriver& driver, const session::Session& session, int blockSize)
{
    plugin_host::Transport transport;
    plugin.setPlayHead (&transport);
    driver.applyAt (session, 0.0);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    const auto numSamples = (int) (session.lengthSeconds() * sampleRate);
    juce::AudioBuffer<float> output (2, numSamples), block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        driver.applyAt (session, start / sampleRate);
        block.setSize (2, length, false, false, true);
        plugin.processBlock (block, midi);
        transport.advance (length);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return output;
}
} // namespace

TEST (SessionDriver, TheProcessorAndTheHostedModuleGiveTheSameSamples)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto session = parsedSession ("0 beat 20 tone 200 level -18\n"
                                        "0.7 beat 4.37 tone 347 level -6\n"
                                        "1.2 jump beat 33.3 tone 123 level -41.25\n"
                                        "2 relaxation tone 499.6 level 0\n"
                                        "2.5 end\n");

    for (const auto blockSize : { 32, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        OrlaneAudioProcessor processor;
        juce::String error;
        auto inProcess = SessionDriver::find (processor.parameters, error);
        ASSERT_NE (inProcess, nullptr) << error;

        auto module = plugin_host::loadPlugin (builtModule(), sampleRate, blockSize, error);
        ASSERT_NE (module, nullptr) << error;
        auto hosted = SessionDriver::find (*module, error);
        ASSERT_NE (hosted, nullptr) << error;

        const auto expected = play (processor, *inProcess, session, blockSize);
        const auto actual = play (*module, *hosted, session, blockSize);
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

        for (int channel = 0; channel < 2; ++channel)
        {
            int differing = 0;

            for (int i = 0; i < expected.getNumSamples(); ++i)
                differing += actual.getSample (channel, i) != expected.getSample (channel, i) ? 1 : 0;

            EXPECT_EQ (differing, 0) << "channel " << channel;
        }

        // The session was heard: it ends at full level.
        EXPECT_GT (expected.getMagnitude (0, expected.getNumSamples() - 4800, 4800), 0.9f);
    }
}

TEST (SessionDriver, AProcessorWithoutKestrovasParametersIsRefused)
{
    juce::AudioProcessorGraph notKestrova;
    juce::String error;
    EXPECT_EQ (SessionDriver::find (notKestrova, error), nullptr);
    EXPECT_TRUE (error.startsWith ("the plug-in has no parameter ")) << error;
}
