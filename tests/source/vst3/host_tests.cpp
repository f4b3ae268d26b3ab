// The built Kestrova.vst3 loaded through JUCE's VST3 hosting, as a DAW loads it.

#include "hosted_plugin.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

namespace
{
// Checks the built module from the host's side: what it reports about itself, its parameter list,
// and the audio it renders. The fixture hands the module loader to its base class, and the tests
// then work on the shared plugin instance and the shared transport. Sound tests set parameters by
// id or change the transport, render a stretch of audio, and measure frequency and peak in the
// result. The order of renders matters, because level and phase carry over from one render to the
// next.
class HostedPlugin : public HostedPluginTest
{
protected:
    HostedPlugin() : HostedPluginTest (loadBuiltModule) {}
};

constexpr auto sampleRate = HostedPluginTest::sampleRate;
constexpr auto blockSize = HostedPluginTest::blockSize;

TEST_F (HostedPlugin, DescribesAnInstrumentFromHalvren)
{
    const auto description = plugin->getPluginDescription();

    EXPECT_EQ (description.name, "Kestrova");
    EXPECT_EQ (description.manufacturerName, "Halvren");
    EXPECT_EQ (description.version, JucePlugin_VersionString);
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.category, "Instrument|Synth");
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);

    EXPECT_EQ (plugin->getName(), "Kestrova");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    // Stops the test here unless there is exactly one output bus, since the next line dereferences
    // bus 0.
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (HostedPlugin, ListsFourParametersThenBypass)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* defaultText;
    };

    const Expected expected[] = {
        { "preset", "Preset", "Focus (Beta 20 Hz)" },
        { "baseFreq", "Tone (Hz)", "200" },
        { "binauralFreq", "Binaural (Hz)", "20.0" },
        { "levelDb", "Level (dB)", "-24.0" },
    };

    const auto& parameters = plugin->getParameters();
    // The loop and the bypass checks index up to 4, so a different count has to end the test
    // first.
    ASSERT_EQ (parameters.size(), 5);

    for (int index = 0; index < 4; ++index)
    {
        const auto& e = expected[index];
        SCOPED_TRACE (e.id);
        // Compares pointers, so the id must lead to the very object at this position. This pins
        // the order as well as the ids.
        EXPECT_EQ (plugin_host::findParameter (*plugin, e.id), parameters[index]);
        EXPECT_EQ (parameters[index]->getName (100), e.name);
        EXPECT_EQ (parameters[index]->getCurrentValueAsText(), e.defaultText);
        EXPECT_TRUE (parameters[index]->isAutomatable());
    }

    EXPECT_EQ (parameters[4]->getName (100), "Bypass");
    EXPECT_EQ (plugin->getBypassParameter(), parameters[4]);
}

TEST_F (HostedPlugin, PlaysTheBeatWhilePlayingAndSilenceWhenStopped)
{
    const auto playing = render (48000);
    const auto samples = static_cast<size_t> (playing.getNumSamples());

    const auto left = tone_analysis::measureFrequency (playing.getReadPointer (0), samples, sampleRate);
    const auto right = tone_analysis::measureFrequency (playing.getReadPointer (1), samples, sampleRate);
    // Both results are optionals and are dereferenced below, so a failed measurement must end the
    // test here.
    ASSERT_TRUE (left && right);
    EXPECT_NEAR (*left, 200.0, 0.001);
    // The right channel carries tone plus beat: 200 + 20 = 220 Hz at the defaults.
    EXPECT_NEAR (*right, 220.0, 0.001);
    // The default level of -24 dB is a gain of 10^(-24/20), about 0.0631.
    EXPECT_NEAR (tone_analysis::peakLevel (playing.getReadPointer (0), samples), 0.0631f, 0.0001f);

    transport.playing = false;
    const auto stopped = render (4800);
    EXPECT_EQ (stopped.getMagnitude (0, stopped.getNumSamples()), 0.0f);
}

TEST_F (HostedPlugin, ParametersSetByIdReachTheSound)
{
    ASSERT_TRUE (plugin_host::setParameter (*plugin, "baseFreq", "150.6"));
    ASSERT_TRUE (plugin_host::setParameter (*plugin, "binauralFreq", "12.34"));
    ASSERT_TRUE (plugin_host::setParameter (*plugin, "levelDb", "0"));
    EXPECT_FALSE (plugin_host::setParameter (*plugin, "missing", "1"));

    render (4800); // the level glides to 0 dB over the first 50 ms
    const auto audio = render (48000);
    const auto samples = static_cast<size_t> (audio.getNumSamples());

    // The tone lands on whole hertz, so 150.6 is heard as 151. A failed measurement becomes 0.0
    // and fails the comparison.
    EXPECT_NEAR (tone_analysis::measureFrequency (audio.getReadPointer (0), samples, sampleRate).value_or (0.0), 151.0, 0.001);
    // The beat keeps one decimal, so 12.34 becomes 12.3 and the right channel plays 151 + 12.3 =
    // 163.3 Hz.
    EXPECT_NEAR (tone_analysis::measureFrequency (audio.getReadPointer (1), samples, sampleRate).value_or (0.0), 163.3, 0.001);
    EXPECT_NEAR (tone_analysis::peakLevel (audio.getReadPointer (1), samples), 1.0f, 0.0001f);
}

TEST_F (HostedPlugin, BypassSilencesAndThenTheToneContinuesWhereItStopped)
{
    // A second instance plays the same settings without a pause: once the bypass is off, the
    // bypassed instance sounds exactly as that one does, its phases and level held meanwhile.
    juce::String error;
    auto unbypassed = plugin_host::loadPlugin (builtModule(), sampleRate, blockSize, error);
    ASSERT_NE (unbypassed, nullptr) << error;
    plugin_host::Transport otherTransport;
    unbypassed->setPlayHead (&otherTransport);
    unbypassed->prepareToPlay (sampleRate, blockSize);

    for (auto* instance : { plugin.get(), unbypassed.get() })
    {
        plugin_host::setParameter (*instance, "baseFreq", "151");
        plugin_host::setParameter (*instance, "levelDb", "-6");
    }

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    const auto before = render (4800);
    // Renders as many samples as the first instance just did, so both stand at the same phase and
    // level before the bypass.
    plugin_host::render (*unbypassed, otherTransport, 4800, blockSize);

    bypass->setValueNotifyingHost (1.0f);
    // The second instance is deliberately not rendered here. Advancing it would move its phases
    // past the held ones and break the sample-by-sample comparison below.
    const auto bypassed = render (4800);
    EXPECT_EQ (bypassed.getMagnitude (0, bypassed.getNumSamples()), 0.0f);

    bypass->setValueNotifyingHost (0.0f);
    const auto after = render (4800);
    const auto reference = plugin_host::render (*unbypassed, otherTransport, 4800, blockSize);

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel == 0 ? "left" : "right");
        // -6 dB is a gain of about 0.501, so a peak above 0.4 shows the level had risen from the
        // default 0.063 before the bypass.
        EXPECT_GT (before.getMagnitude (channel, 0, before.getNumSamples()), 0.4f);
        EXPECT_LE (after.getMagnitude (channel, 0, after.getNumSamples()), juce::Decibels::decibelsToGain (-6.0f)) << "a burst";

        // Exact equality works because both instances run the same computation from the same
        // state; a phase restart or a new level glide would show up as a differing sample.
        for (int i = 0; i < after.getNumSamples(); ++i)
            ASSERT_EQ (after.getSample (channel, i), reference.getSample (channel, i)) << "sample " << i;
    }

    unbypassed->releaseResources();
    // otherTransport is declared after the instance and so is destroyed first; clearing the play
    // head keeps the instance from holding a dangling pointer.
    unbypassed->setPlayHead (nullptr);
}
} // namespace
