// The built Kestrova.lv2 loaded through JUCE's LV2 hosting, as an LV2 host loads it: what it
// declares, and what it plays while the host's transport rolls and while it is stopped.

#include "hosted_plugin.h"
#include "lv2_bundle.h"
#include "lv2_state.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
constexpr auto sampleRate = HostedPluginTest::sampleRate;
constexpr auto blockSize = HostedPluginTest::blockSize;

class Lv2HostedPlugin : public HostedPluginTest
{
protected:
    Lv2HostedPlugin() : HostedPluginTest (lv2_bundle::load) {}

    struct Sound
    {
        double leftHz, rightHz;
        float peak;
    };

    /** A second of sound after the level has settled. */
    Sound listen()
    {
        render (9600);
        const auto audio = render (48000);
        const auto samples = static_cast<size_t> (audio.getNumSamples());
        return { tone_analysis::measureFrequency (audio.getReadPointer (0), samples, sampleRate).value_or (0.0),
                 tone_analysis::measureFrequency (audio.getReadPointer (1), samples, sampleRate).value_or (0.0),
                 std::max (tone_analysis::peakLevel (audio.getReadPointer (0), samples),
                           tone_analysis::peakLevel (audio.getReadPointer (1), samples)) };
    }
};

TEST_F (Lv2HostedPlugin, DescribesAnInstrumentUnderItsPermanentUri)
{
    const auto description = plugin->getPluginDescription();

    EXPECT_EQ (description.fileOrIdentifier, "https://halvren.com/plugins/kestrova");
    EXPECT_EQ (description.pluginFormatName, "LV2");
    EXPECT_EQ (description.name, "Kestrova");
    EXPECT_EQ (description.manufacturerName, "Halvren");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, 2);

    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (Lv2HostedPlugin, ListsItsFourParametersWithRangesAndDefaults)
{
    struct Expected
    {
        const char* id;
        const char* name;
        const char* minimum;
        const char* maximum;
        const char* defaultText;
    };

    const Expected expected[] = {
        { "preset", "Preset", "Focus (Beta 20 Hz)", "Meditation (Theta 6 Hz)", "Focus (Beta 20 Hz)" },
        { "baseFreq", "Tone (Hz)", "100", "500", "200" },
        { "binauralFreq", "Binaural (Hz)", "0.5", "40", "20" },
        { "levelDb", "Level (dB)", "-60", "0", "-24" },
    };

    // JUCE's LV2 hosting lists the bypass that the LV2 client adds as the "enabled" port first,
    // then the plug-in's parameters in the order of their URIs.
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 5);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    EXPECT_EQ (plugin->getBypassParameter()->getName (100), "Bypass");

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        auto* parameter = plugin_host::findParameter (*plugin, e.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (100), e.name);
        EXPECT_EQ (parameter->getText (0.0f, 100), e.minimum);
        EXPECT_EQ (parameter->getText (1.0f, 100), e.maximum);
        EXPECT_EQ (parameter->getText (parameter->getDefaultValue(), 100), e.defaultText);
        EXPECT_EQ (parameter->getCurrentValueAsText(), e.defaultText);
        EXPECT_TRUE (parameter->isAutomatable());
    }

    const auto* preset = plugin_host::findParameter (*plugin, "preset");
    ASSERT_NE (preset, nullptr);
    EXPECT_TRUE (preset->isDiscrete());
    EXPECT_EQ (preset->getAllValueStrings(),
               juce::StringArray ({ "Focus (Beta 20 Hz)", "Relaxation (Alpha 10 Hz)", "Meditation (Theta 6 Hz)" }));
}

TEST_F (Lv2HostedPlugin, PlaysTheBeatWhilePlayingAndSilenceWhenStopped)
{
    const auto playing = render (48000);
    const auto samples = static_cast<size_t> (playing.getNumSamples());

    const auto left = tone_analysis::measureFrequency (playing.getReadPointer (0), samples, sampleRate);
    const auto right = tone_analysis::measureFrequency (playing.getReadPointer (1), samples, sampleRate);
    ASSERT_TRUE (left && right);
    EXPECT_NEAR (*left, 200.0, 0.001);
    EXPECT_NEAR (*right, 220.0, 0.001);
    EXPECT_NEAR (tone_analysis::peakLevel (playing.getReadPointer (0), samples), 0.0631f, 0.0001f);
    EXPECT_NEAR (tone_analysis::peakLevel (playing.getReadPointer (1), samples), 0.0631f, 0.0001f);

    transport.playing = false;
    const auto stopped = render (4800);
    EXPECT_EQ (stopped.getMagnitude (0, stopped.getNumSamples()), 0.0f);

    transport.playing = true;
    const auto resumed = render (4800);
    EXPECT_GT (resumed.getMagnitude (0, resumed.getNumSamples()), 0.06f);
}

TEST_F (Lv2HostedPlugin, ValuesSetByTheHostReachTheSound)
{
    struct Case
    {
        const char* id;
        const char* value; // as the host's parameter reads it: a number or a scale point's label
        double leftHz, rightHz;
        float peak;
    };

    // Each change adds to the ones before it.
    const Case cases[] = {
        { "baseFreq", "150.6", 151.0, 171.0, 0.0631f }, // the tone moves in 1 Hz steps
        { "binauralFreq", "12.34", 151.0, 163.3, 0.0631f }, // the beat in 0.1 Hz steps
        { "levelDb", "0", 151.0, 163.3, 1.0f },
        { "baseFreq", "500", 500.0, 512.3, 1.0f },
        { "binauralFreq", "0.5", 500.0, 500.5, 1.0f },
        { "levelDb", "-60", 500.0, 500.5, 0.001f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.value);
        auto* parameter = plugin_host::findParameter (*plugin, c.id);
        ASSERT_NE (parameter, nullptr);
        parameter->setValueNotifyingHost (parameter->getValueForText (c.value));

        const auto sound = listen();
        EXPECT_NEAR (sound.leftHz, c.leftHz, 0.001);
        EXPECT_NEAR (sound.rightHz, c.rightHz, 0.001);
        EXPECT_NEAR (sound.peak, c.peak, c.peak * 0.002f);
    }
}

// Stopping the host's transport holds the tones where they are: what plays after the pause
// continues what played before it, sample for sample.
TEST_F (Lv2HostedPlugin, StoppedTransportHoldsThePhase)
{
    juce::String error;
    auto reference = lv2_bundle::load (sampleRate, blockSize, error);
    ASSERT_NE (reference, nullptr) << error;
    plugin_host::Transport referenceTransport;
    reference->setPlayHead (&referenceTransport);
    reference->prepareToPlay (sampleRate, blockSize);
    const auto expected = plugin_host::render (*reference, referenceTransport, 9600, blockSize);

    const auto before = render (4800);
    transport.playing = false;
    render (2400);
    transport.playing = true;
    const auto after = render (4800);

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel);
        for (int n = 0; n < 9600; ++n)
        {
            const auto sample = n < 4800 ? before.getSample (channel, n) : after.getSample (channel, n - 4800);
            ASSERT_EQ (sample, expected.getSample (channel, n)) << "sample " << n;
        }
    }

    reference->releaseResources();
    reference->setPlayHead (nullptr);
}

/** A host that reports its transport only in the first block after it changes, as jalv does:
    the LV2 time extension says a plug-in keeps what it was told until the next report.
*/
class TransportReportedOnChange : public plugin_host::Transport
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (reported == playing)
            return {};

        reported = playing;
        return Transport::getPosition();
    }

private:
    mutable std::optional<bool> reported;
};

TEST_F (Lv2HostedPlugin, FollowsAHostThatReportsTheTransportOnlyWhenItChanges)
{
    // The same roll, stop and resume as a host that reports the transport in every block hears.
    const auto expected = render (3 * 48000);
    plugin->releaseResources();
    plugin->prepareToPlay (sampleRate, blockSize);

    // Nothing reported since the host activated it again: silent.
    plugin->setPlayHead (nullptr);
    const auto unreported = render (4800);
    EXPECT_EQ (unreported.getMagnitude (0, unreported.getNumSamples()), 0.0f);

    TransportReportedOnChange host;
    plugin->setPlayHead (&host);
    const auto rolling = plugin_host::render (*plugin, host, 2 * 48000, blockSize);
    host.playing = false;
    const auto stopped = plugin_host::render (*plugin, host, 48000, blockSize);
    host.playing = true;
    const auto resumed = plugin_host::render (*plugin, host, 48000, blockSize);
    plugin->setPlayHead (&transport);

    EXPECT_EQ (stopped.getMagnitude (0, stopped.getNumSamples()), 0.0f);

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel);
        for (int n = 0; n < 3 * 48000; ++n)
        {
            const auto sample = n < 2 * 48000 ? rolling.getSample (channel, n) : resumed.getSample (channel, n - 2 * 48000);
            ASSERT_EQ (sample, expected.getSample (channel, n)) << "sample " << n;
        }
    }
}

TEST_F (Lv2HostedPlugin, BypassFromTheHostSilencesIt)
{
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto bypassed = render (4800);
    EXPECT_EQ (bypassed.getMagnitude (0, bypassed.getNumSamples()), 0.0f);

    plugin->getBypassParameter()->setValueNotifyingHost (0.0f);
    EXPECT_NEAR (listen().peak, 0.0631f, 0.0001f);
}

// An LV2 host offers a choice as its scale points and sends the value of the one picked.
TEST_F (Lv2HostedPlugin, PresetPickedByNameReachesThePlugin)
{
    auto* preset = plugin_host::findParameter (*plugin, "preset");
    ASSERT_NE (preset, nullptr);

    const std::pair<const char*, float> picks[] = {
        { "Meditation (Theta 6 Hz)", 2.0f },
        { "Relaxation (Alpha 10 Hz)", 1.0f },
        { "Focus (Beta 20 Hz)", 0.0f },
    };

    for (const auto& [name, index] : picks)
    {
        SCOPED_TRACE (name);
        preset->setValueNotifyingHost (preset->getValueForText (name));
        render (blockSize);

        EXPECT_EQ (preset->getCurrentValueAsText(), name);
        const auto saved = lv2_state::processorBlock (lv2_state::save (*plugin));
        EXPECT_EQ (lv2_state::savedValue (saved, "preset"), index);
    }
}

// Hosts list the presets of the bundle in their preset menus. Each sets "preset" and its beat and
// leaves the tone and the level as the user set them; JUCE's "Default" leaves everything.
TEST_F (Lv2HostedPlugin, PresetsFromTheHostsMenuSetThePresetAndItsBeatOnly)
{
    struct Case
    {
        const char* name;
        float preset, beatHz;
    };

    const Case cases[] = {
        { "Focus (Beta 20 Hz)", 0.0f, 20.0f },
        { "Relaxation (Alpha 10 Hz)", 1.0f, 10.0f },
        { "Meditation (Theta 6 Hz)", 2.0f, 6.0f },
        { "Default", 1.0f, 7.5f },
    };

    // What the user set before picking a preset from the host's menu.
    const std::pair<const char*, const char*> userSettings[] = {
        { "preset", "Relaxation (Alpha 10 Hz)" },
        { "baseFreq", "321" },
        { "binauralFreq", "7.5" },
        { "levelDb", "-12" },
    };

    juce::StringArray names;

    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));

    EXPECT_EQ (names.size(), 4) << names.joinIntoString (", ").toStdString();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto program = names.indexOf (c.name);
        ASSERT_GE (program, 0);

        for (const auto& [id, value] : userSettings)
        {
            auto* parameter = plugin_host::findParameter (*plugin, id);
            ASSERT_NE (parameter, nullptr);
            parameter->setValueNotifyingHost (parameter->getValueForText (value));
        }

        render (blockSize);
        plugin->setCurrentProgram (program);
        const auto sound = listen();

        const auto saved = lv2_state::processorBlock (lv2_state::save (*plugin));
        EXPECT_EQ (lv2_state::savedValue (saved, "preset"), c.preset);
        EXPECT_FLOAT_EQ (lv2_state::savedValue (saved, "binauralFreq"), c.beatHz);
        EXPECT_FLOAT_EQ (lv2_state::savedValue (saved, "baseFreq"), 321.0f);
        EXPECT_FLOAT_EQ (lv2_state::savedValue (saved, "levelDb"), -12.0f);
        EXPECT_NEAR (sound.rightHz - sound.leftHz, c.beatHz, 0.001);
        EXPECT_NEAR (sound.peak, 0.2512f, 0.0005f);
    }
}
} // namespace
