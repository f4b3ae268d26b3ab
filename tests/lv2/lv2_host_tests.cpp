// The built Kestrova.lv2 loaded through JUCE's LV2 hosting, as an LV2 host loads it: what it
// declares, and what it plays while the host's transport rolls and while it is stopped.

#include "lv2_bundle.h"
#include "lv2_state.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
// 10 ms at 48 kHz. The render lengths in these tests are whole numbers of blocks.
constexpr int blockSize = 480;

// GoogleTest builds a new fixture for each test, so every test starts with a newly loaded plug-in
// at its default values and with its own transport.
class Lv2HostedPlugin : public testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        plugin = lv2_bundle::load (sampleRate, blockSize, error);
        // A failure here skips the test's body, but TearDown still runs, which is why it checks
        // for null.
        ASSERT_NE (plugin, nullptr) << error;
        plugin->setPlayHead (&transport);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
        {
            plugin->releaseResources();
            // The plug-in holds a plain pointer to the transport. Members are destroyed in reverse
            // order, the transport before the plug-in, so the pointer is cleared while both still
            // exist.
            plugin->setPlayHead (nullptr);
        }
    }

    // Successive calls use the same plug-in and transport, so each one carries on from the state
    // the last one left.
    juce::AudioBuffer<float> render (int numSamples) { return plugin_host::render (*plugin, transport, numSamples, blockSize); }

    // A frequency of 0 means that none could be measured, which then fails the comparison with a
    // readable figure. The peak is that of the louder channel.
    struct Sound
    {
        double leftHz, rightHz;
        float peak;
    };

    /** A second of sound after the level has settled. */
    Sound listen()
    {
        // This first 0.2 s is thrown away, so a level still moving after a change does not enter
        // the measurement.
        render (9600);
        const auto audio = render (48000);
        const auto samples = static_cast<size_t> (audio.getNumSamples());
        return { tone_analysis::measureFrequency (audio.getReadPointer (0), samples, sampleRate).value_or (0.0),
                 tone_analysis::measureFrequency (audio.getReadPointer (1), samples, sampleRate).value_or (0.0),
                 std::max (tone_analysis::peakLevel (audio.getReadPointer (0), samples),
                           tone_analysis::peakLevel (audio.getReadPointer (1), samples)) };
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    plugin_host::Transport transport;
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
    // Fatal, because the next check dereferences the bus.
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (plugin->hasEditor());
}

TEST_F (Lv2HostedPlugin, ListsItsFourParametersWithRangesAndDefaults)
{
    // The limits are compared as the text the host shows, not as numbers. Normalised 0 and 1 are
    // the two ends of the range, so for levelDb they must read "-60" and "0".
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
    // The four parameters of the table and the bypass. A parameter added to the plug-in fails here
    // until the table and this count follow.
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
        // Nothing has been changed yet, so the current value must also be the default.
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
    // The left channel carries the tone and the right one the tone plus the beat: the defaults of
    // 200 Hz and 20 Hz give 200 and 220.
    EXPECT_NEAR (*left, 200.0, 0.001);
    EXPECT_NEAR (*right, 220.0, 0.001);
    // The default level of -24 dB as a peak: 10^(-24/20) = 0.0631.
    EXPECT_NEAR (tone_analysis::peakLevel (playing.getReadPointer (0), samples), 0.0631f, 0.0001f);
    EXPECT_NEAR (tone_analysis::peakLevel (playing.getReadPointer (1), samples), 0.0631f, 0.0001f);

    transport.playing = false;
    const auto stopped = render (4800);
    // Exactly zero over all channels from the first sample on, so even a short fade-out after the
    // stop would fail.
    EXPECT_EQ (stopped.getMagnitude (0, stopped.getNumSamples()), 0.0f);

    transport.playing = true;
    const auto resumed = render (4800);
    // Only a lower bound, just under the full peak of 0.0631: the sound must be back at its level
    // within 0.1 s.
    EXPECT_GT (resumed.getMagnitude (0, resumed.getNumSamples()), 0.06f);
}

TEST_F (Lv2HostedPlugin, ValuesSetByTheHostReachTheSound)
{
    // The right frequency is the rounded tone plus the rounded beat. In the first row 150.6
    // becomes 151, and with the default beat of 20 that gives 171; in the second 12.34 becomes
    // 12.3, and with the tone still at 151 that gives 163.3.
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
        // The text is first turned into the normalised value that the host's parameter works with,
        // so this also covers the conversion from the displayed units.
        parameter->setValueNotifyingHost (parameter->getValueForText (c.value));

        const auto sound = listen();
        EXPECT_NEAR (sound.leftHz, c.leftHz, 0.001);
        EXPECT_NEAR (sound.rightHz, c.rightHz, 0.001);
        // The tolerance is a share of the expected peak. A fixed 0.002 would suit the peak of 1.0
        // but would let silence pass for the 0.001 of -60 dB.
        EXPECT_NEAR (sound.peak, c.peak, c.peak * 0.002f);
    }
}

// Stopping the host's transport holds the tones where they are: what plays after the pause
// continues what played before it, sample for sample.
TEST_F (Lv2HostedPlugin, StoppedTransportHoldsThePhase)
{
    juce::String error;
    // A second instance whose transport never stops gives the uninterrupted sound to compare with.
    auto reference = lv2_bundle::load (sampleRate, blockSize, error);
    ASSERT_NE (reference, nullptr) << error;
    plugin_host::Transport referenceTransport;
    reference->setPlayHead (&referenceTransport);
    reference->prepareToPlay (sampleRate, blockSize);
    const auto expected = plugin_host::render (*reference, referenceTransport, 9600, blockSize);

    const auto before = render (4800);
    transport.playing = false;
    // Rendered only to let time pass while stopped; these 2400 frames are left out of the
    // comparison.
    render (2400);
    transport.playing = true;
    const auto after = render (4800);

    for (int channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel);
        for (int n = 0; n < 9600; ++n)
        {
            // Joins the two played stretches: frame 4800 of the reference must equal the first
            // frame after the pause. The match is exact, so a phase that ran on during the pause,
            // or a fade at the restart, would fail.
            const auto sample = n < 4800 ? before.getSample (channel, n) : after.getSample (channel, n - 4800);
            ASSERT_EQ (sample, expected.getSample (channel, n)) << "sample " << n;
        }
    }

    reference->releaseResources();
    reference->setPlayHead (nullptr);
}

TEST_F (Lv2HostedPlugin, BypassFromTheHostSilencesIt)
{
    // 1 means bypassed and 0 means playing.
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
    const auto bypassed = render (4800);
    EXPECT_EQ (bypassed.getMagnitude (0, bypassed.getNumSamples()), 0.0f);

    plugin->getBypassParameter()->setValueNotifyingHost (0.0f);
    // Measured after the settling time in listen(), so the return from bypass need not be
    // immediate.
    EXPECT_NEAR (listen().peak, 0.0631f, 0.0001f);
}

// An LV2 host offers a choice as its scale points and sends the value of the one picked.
TEST_F (Lv2HostedPlugin, PresetPickedByNameReachesThePlugin)
{
    auto* preset = plugin_host::findParameter (*plugin, "preset");
    ASSERT_NE (preset, nullptr);

    // The number is the choice's index as the plug-in saves it, not a normalised value. The
    // default, Focus, comes last, so that each pick really changes the preset.
    const std::pair<const char*, float> picks[] = {
        { "Meditation (Theta 6 Hz)", 2.0f },
        { "Relaxation (Alpha 10 Hz)", 1.0f },
        { "Focus (Beta 20 Hz)", 0.0f },
    };

    for (const auto& [name, index] : picks)
    {
        SCOPED_TRACE (name);
        preset->setValueNotifyingHost (preset->getValueForText (name));
        // An LV2 plug-in reads its control ports when it runs, so one block must be processed
        // before the saved state can show the new value.
        render (blockSize);

        EXPECT_EQ (preset->getCurrentValueAsText(), name);
        // The check above reads the host's parameter; this one reads the state the plug-in itself
        // saves, so a value that never left the host fails here.
        const auto saved = lv2_state::processorBlock (lv2_state::save (*plugin));
        EXPECT_EQ (lv2_state::savedValue (saved, "preset"), index);
    }
}
} // namespace
