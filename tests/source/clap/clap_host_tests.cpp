// The built Kestrova.clap in a CLAP host of the tests' own: what it declares, compared with the
// VST3 build's facts, and what it plays, sample for sample as the VST3 build plays it.

#include "clap_fixture.h"
#include "hosted_plugin.h"
#include "tone_analysis.h"

#include <cstring>

namespace
{
using namespace clap_fixture;
using clap_hosting::Transport;

// Two kinds of check run here: one reads the descriptor, ports and parameters through CLAP's C
// interface, the other renders audio and examines it. The sound tests either measure frequency and
// peak, or compare two renders with exact float equality. An equality check therefore needs fresh
// instances on both sides and the same sequence of samples rendered, because each render carries
// on from where the instance stood. Parameter tables, ids and values are matched by index, in the
// order preset, tone, beat, level.
std::vector<std::string> featuresOf (const clap_plugin_descriptor& descriptor)
{
    std::vector<std::string> features;

    // CLAP ends the feature array with a null pointer instead of giving a count; a descriptor with
    // no array at all yields an empty list.
    for (auto* feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.emplace_back (*feature);

    return features;
}

TEST (ClapPlugin, OneInstrumentUnderItsPermanentId)
{
    clap_hosting::Library library (clap_hosting::builtPlugin());
    // Fatal, because the lines below dereference the factory and the entry.
    ASSERT_NE (library.factory, nullptr) << library.error;

    EXPECT_TRUE (clap_version_is_compatible (library.entry->clap_version));
    EXPECT_EQ (library.entry->clap_version.major, 1u);
    EXPECT_EQ (library.entry->clap_version.minor, 2u);
    EXPECT_EQ (library.entry->clap_version.revision, 7u);

    ASSERT_EQ (library.factory->get_plugin_count (library.factory), 1u);
    const auto* descriptor = library.factory->get_plugin_descriptor (library.factory, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_STREQ (descriptor->id, "com.halvren.kestrova");
    EXPECT_STREQ (descriptor->name, "Kestrova");
    EXPECT_STREQ (descriptor->vendor, "Halvren");
    EXPECT_STREQ (descriptor->version, "1.0.0");
    // Vector equality also fixes the order of the features and rules out extra ones.
    EXPECT_EQ (featuresOf (*descriptor), (std::vector<std::string> { CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_STEREO }));

    clap_hosting::Instance unknown (library, "com.halvren.another");
    EXPECT_EQ (unknown.plugin, nullptr) << "an instance for an id the factory does not have";
}

TEST (ClapPlugin, StereoOutputAndANoteInputAsTheVst3Build)
{
    Plugin clap;
    ASSERT_TRUE (clap.isReady());
    const auto* plugin = clap.instance->plugin;

    const auto* audioPorts = clap.instance->extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audioPorts, nullptr);
    EXPECT_EQ (audioPorts->count (plugin, true), 0u);
    // Must hold before port 0 is queried, so this is fatal where the input count above is not.
    ASSERT_EQ (audioPorts->count (plugin, false), 1u);
    clap_audio_port_info output {};
    ASSERT_TRUE (audioPorts->get (plugin, 0, false, &output));
    EXPECT_EQ (output.channel_count, 2u);
    EXPECT_STREQ (output.port_type, CLAP_PORT_STEREO);
    EXPECT_TRUE (output.flags & CLAP_AUDIO_PORT_IS_MAIN);

    // The VST3 build's event input: notes are accepted, and nothing goes out.
    const auto* notePorts = clap.instance->extension<clap_plugin_note_ports> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notePorts, nullptr);
    ASSERT_EQ (notePorts->count (plugin, true), 1u);
    EXPECT_EQ (notePorts->count (plugin, false), 0u);
    clap_note_port_info input {};
    ASSERT_TRUE (notePorts->get (plugin, 0, true, &input));
    // The dialects are a bit mask, so the port may offer others beside MIDI and still pass.
    EXPECT_TRUE (input.supported_dialects & CLAP_NOTE_DIALECT_MIDI);

    juce::String error;
    auto vst3 = plugin_host::loadPlugin (builtModule(), sampleRate, blockSize, error);
    ASSERT_NE (vst3, nullptr) << error;
    EXPECT_EQ (vst3->getBusCount (true), 0);
    EXPECT_EQ (vst3->getBus (false, 0)->getNumberOfChannels(), (int) output.channel_count);
    EXPECT_TRUE (vst3->acceptsMidi());
    EXPECT_FALSE (vst3->producesMidi());

    EXPECT_NE (clap.instance->extension<clap_plugin_state> (CLAP_EXT_STATE), nullptr);
    EXPECT_NE (clap.instance->extension<clap_plugin_gui> (CLAP_EXT_GUI), nullptr);
}

// Hosts show the plain values (hertz, decibels, the preset's index) with the VST3 build's texts.
TEST (ClapPlugin, FourParametersWithTheirRangesDefaultsAndTexts)
{
    // Bounds and default in the plain units the host sees, not the normalised 0 to 1 that VST3
    // uses.
    struct Expected
    {
        const char* name;
        double minimum, maximum, defaultValue;
    };

    // The order matters: the loop below uses one index for this table, the plug-in's parameter
    // list, parameterIds and Values::ids.
    const Expected expected[] = {
        { "Preset", 0.0, 2.0, 0.0 },
        { "Tone (Hz)", 100.0, 500.0, 200.0 },
        { "Binaural (Hz)", 0.5, 40.0, 20.0 },
        { "Level (dB)", -60.0, 0.0, -24.0 },
    };

    Plugin clap;
    ASSERT_TRUE (clap.isReady());
    juce::String error;
    auto vst3 = plugin_host::loadPlugin (builtModule(), sampleRate, blockSize, error);
    ASSERT_NE (vst3, nullptr) << error;

    const auto parameters = clap.instance->parameters();
    // Also keeps the loop within the four rows of the expected table.
    ASSERT_EQ (parameters.size(), 4u) << "the four parameters and no other (CLAP hosts bypass on their own)";

    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto& info = parameters[i];
        const auto& e = expected[i];
        SCOPED_TRACE (Values::ids[i]);
        EXPECT_EQ (info.id, parameterIds[i]);
        EXPECT_STREQ (info.name, e.name);
        EXPECT_DOUBLE_EQ (info.min_value, e.minimum);
        EXPECT_DOUBLE_EQ (info.max_value, e.maximum);
        EXPECT_DOUBLE_EQ (info.default_value, e.defaultValue);
        // The current value of a fresh instance is read separately from the declared default, so a
        // plug-in that starts on another value fails here.
        EXPECT_DOUBLE_EQ (clap.instance->parameterValue (info.id), e.defaultValue);
        EXPECT_TRUE (info.flags & CLAP_PARAM_IS_AUTOMATABLE);

        auto* hosted = plugin_host::findParameter (*vst3, Values::ids[i]);
        ASSERT_NE (hosted, nullptr);
        // The same point is asked for in two scales: CLAP takes the plain minimum, the hosted VST3
        // parameter takes normalised 0.0. For the tone that is 100 Hz against 0.0. The 100 passed
        // to getText is a maximum text length, not a value.
        EXPECT_EQ (clap.instance->valueText (info.id, info.min_value), hosted->getText (0.0f, 100).toStdString());
        EXPECT_EQ (clap.instance->valueText (info.id, info.max_value), hosted->getText (1.0f, 100).toStdString());
        EXPECT_EQ (clap.instance->valueText (info.id, info.default_value), hosted->getText (hosted->getDefaultValue(), 100).toStdString());
    }
}

TEST (ClapSound, PlaysTheBeatWhilePlayingAndExactSilenceWhenStoppedOrWithoutTransport)
{
    Plugin clap;
    ASSERT_TRUE (clap.isReady());

    const auto playing = clap.render (48000);
    const auto samples = static_cast<size_t> (playing.getNumSamples());
    // A failed measurement becomes 0.0 and so misses the expected frequency. The left channel
    // carries the tone, 200 Hz by default, and the right one the tone plus the beat, 200 + 20 =
    // 220 Hz.
    EXPECT_NEAR (tone_analysis::measureFrequency (playing.getReadPointer (0), samples, sampleRate).value_or (0.0), 200.0, 0.001);
    EXPECT_NEAR (tone_analysis::measureFrequency (playing.getReadPointer (1), samples, sampleRate).value_or (0.0), 220.0, 0.001);

    // -24 dB is a gain of 10^(-24/20), about 0.0631.
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_NEAR (tone_analysis::peakLevel (playing.getReadPointer (channel), samples), juce::Decibels::decibelsToGain (-24.0f), 0.0001f);

    // The same instance goes through both cases, so each silent render follows a sounding one and
    // must then start again.
    for (const auto transport : { Transport::stopped, Transport::none })
    {
        SCOPED_TRACE (transport == Transport::stopped ? "stopped" : "no transport");
        const auto silent = clap.render (4800, transport);
        // With two arguments getMagnitude scans the whole buffer across its channels; with three,
        // as on the next line, the first is the channel.
        EXPECT_EQ (silent.getMagnitude (0, silent.getNumSamples()), 0.0f);
        EXPECT_EQ (silent.getMagnitude (1, 0, silent.getNumSamples()), 0.0f);

        const auto resumed = clap.render (4800);
        // 0.06 lies just below the settled peak of about 0.0631, so the sound has to be back near
        // full level within these 4800 samples.
        EXPECT_GT (resumed.getMagnitude (0, resumed.getNumSamples()), 0.06f);
    }
}

// Notes and other MIDI reach the plug-in through its note input and change nothing.
TEST (ClapSound, NotesAndMidiAreAcceptedAndDiscarded)
{
    // Two fresh instances render the same length, so any effect of the events shows up as a
    // differing sample.
    Plugin withNotes, without;
    ASSERT_TRUE (withNotes.isReady() && without.isReady());

    clap_event_note noteOn {};
    noteOn.header = { sizeof (noteOn), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_ON, 0 };
    // In CLAP, -1 means that the host gives no id for the note.
    noteOn.note_id = -1;
    noteOn.port_index = 0;
    noteOn.channel = 0;
    noteOn.key = 60;
    noteOn.velocity = 1.0;
    auto noteOff = noteOn;
    noteOff.header.type = CLAP_EVENT_NOTE_OFF;
    clap_event_midi controlChange {};
    controlChange.header = { sizeof (controlChange), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
    // Status 0xb0 is a control change on the first MIDI channel; controller 7 is channel volume,
    // and value 0 would mute the output if it were obeyed.
    controlChange.data[0] = 0xb0;
    controlChange.data[1] = 7;
    controlChange.data[2] = 0;

    // Positions are in ascending order, as CLAP requires of its events, and lie inside the 4800
    // samples rendered.
    const std::vector<clap_hosting::TimedEvent> midi { { 10, noteOn }, { 500, controlChange }, { 2000, noteOff } };
    const auto played = withNotes.render (4800, Transport::playing, midi);
    const auto reference = without.render (4800);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < played.getNumSamples(); ++i)
            ASSERT_EQ (played.getSample (channel, i), reference.getSample (channel, i)) << "channel " << channel << ", sample " << i;
}

TEST (ClapSound, ParametersSetByEventsReachTheSoundAndTheHostSeesPlainValues)
{
    Plugin clap;
    ASSERT_TRUE (clap.isReady());

    // The tone snaps to whole hertz and the beat to tenths.
    clap.render (blockSize, Transport::playing, clap.changesTo ({ 2.0f, 150.6f, 12.34f, 0.0f }));
    // Read after a render, since the events reach the plug-in through its processing.
    const auto values = clap.hostValues();
    EXPECT_FLOAT_EQ (values.preset, 2.0f);
    EXPECT_FLOAT_EQ (values.baseFreq, 151.0f);
    EXPECT_FLOAT_EQ (values.binauralFreq, 12.3f);
    EXPECT_FLOAT_EQ (values.levelDb, 0.0f);

    clap.render (4800); // the level glides to 0 dB over the first 50 ms
    const auto audio = clap.render (48000);
    const auto samples = static_cast<size_t> (audio.getNumSamples());
    EXPECT_NEAR (tone_analysis::measureFrequency (audio.getReadPointer (0), samples, sampleRate).value_or (0.0), 151.0, 0.001);
    // The right channel follows the snapped values: 151 + 12.3 = 163.3 Hz, not 150.6 + 12.34 =
    // 162.94 Hz.
    EXPECT_NEAR (tone_analysis::measureFrequency (audio.getReadPointer (1), samples, sampleRate).value_or (0.0), 163.3, 0.001);
    EXPECT_NEAR (tone_analysis::peakLevel (audio.getReadPointer (1), samples), 1.0f, 0.0001f);
}

//==============================================================================
/** The VST3 build through JUCE's VST3 hosting, set to the same values by the host. */
struct Vst3Reference : LoadedPlugin
{
    // 4096 matches the largest block size that the comparison below renders with.
    Vst3Reference() : LoadedPlugin (loadBuiltModule, sampleRate, blockSize, 4096) {}

    // ASSERT_TRUE returns from this helper alone: the test is marked as failed, but its caller
    // runs on.
    void set (const char* id, float value) { ASSERT_TRUE (plugin_host::setParameter (*plugin, id, juce::String (value))); }

    void setAll (const Values& values)
    {
        for (size_t i = 0; i < Values::ids.size(); ++i)
            set (Values::ids[i], values[i]);
    }
};

// The length comes from actual, so expected may be longer but must hold at least offset plus that
// many samples. The first mismatch ends the comparison, not the calling test.
void expectSameSamples (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int offset = 0)
{
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < actual.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, offset + i)) << "channel " << channel << ", sample " << offset + i;
}

TEST (ClapSound, SamplesEqualTheVst3BuildsForTheSameSettingsAndBlockSizes)
{
    const Values settings[] = { state_blocks::defaults, { 1.0f, 333.0f, 7.5f, -12.3f }, { 0.0f, 100.0f, 0.5f, 0.0f } };

    for (const auto& values : settings)
    {
        // 480, 64 and 1000 divide 24000 evenly; 4096 does not, as five blocks make 20480 and leave
        // 3520.
        for (const auto size : { 480, 64, 1000, 4096 })
        {
            SCOPED_TRACE ("tone " + std::to_string (values.baseFreq) + " Hz, blocks of " + std::to_string (size));
            // New instances for each size, so that both builds start from the same state and no
            // earlier case shifts the phase.
            Plugin clap;
            Vst3Reference vst3;
            ASSERT_TRUE (clap.isReady() && vst3.plugin != nullptr);

            vst3.setAll (values);
            const auto expected = vst3.render (24000, size);
            const auto actual = clap.instance->render (24000, size, Transport::playing, clap.changesTo (values));
            expectSameSamples (actual, expected);
        }
    }
}

// The change takes effect at its sample inside a block: the output equals the VST3 build's when
// that build's host changes the value between blocks at the same sample.
TEST (ClapSound, AParameterChangeIsHeardAtItsSample)
{
    struct Change
    {
        // Index into Values::ids and parameterIds: 1 is the tone, 2 the beat, 3 the level.
        size_t parameter;
        float value;
        int sample;
    };

    const Change changes[] = { { 1, 300.0f, 1000 }, { 3, -6.0f, 1237 }, { 2, 3.0f, 479 } };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (std::string (Values::ids[change.parameter]) + " at sample " + std::to_string (change.sample));
        Plugin clap, unchanged;
        Vst3Reference vst3;
        ASSERT_TRUE (clap.isReady() && unchanged.isReady() && vst3.plugin != nullptr);

        const auto actual = clap.render (4800, Transport::playing, { clap.instance->parameterChange (change.sample, parameterIds[change.parameter], change.value) });
        const auto before = unchanged.render (4800);

        // The VST3 build's blocks end where the plug-in's blocks end in the CLAP host, which
        // splits the host's block at the change.
        const auto firstAfter = blockSize - change.sample % blockSize;
        // Stops exactly at the change, with a shorter last block if the sample is not a multiple
        // of blockSize. These three renders continue one another, so their order and the change
        // between them must stay.
        const auto head = vst3.render (change.sample, blockSize);
        vst3.set (Values::ids[change.parameter], change.value);
        // One block up to the next block boundary, after which the tail is on the grid again. If
        // blockSize were 480, a change at 1000 would give 480 - 1000 % 480 = 440, ending at 1440.
        // A change on a boundary gives a whole block, never zero.
        const auto split = vst3.render (firstAfter, firstAfter);
        const auto tail = vst3.render (4800 - change.sample - firstAfter, blockSize);

        juce::AudioBuffer<float> expected (2, 4800);
        for (int channel = 0; channel < 2; ++channel)
        {
            // The three pieces are laid end to end and fill the 4800 samples exactly.
            expected.copyFrom (channel, 0, head, channel, 0, change.sample);
            expected.copyFrom (channel, change.sample, split, channel, 0, firstAfter);
            expected.copyFrom (channel, change.sample + firstAfter, tail, channel, 0, tail.getNumSamples());
        }

        expectSameSamples (actual, expected);

        // Before its sample, the change is not heard; within a few samples after, it is.
        juce::AudioBuffer<float> headOfActual (2, change.sample);
        for (int channel = 0; channel < 2; ++channel)
            headOfActual.copyFrom (channel, 0, actual, channel, 0, change.sample);

        // Only the samples ahead of the change are compared, because the shorter first buffer sets
        // the length.
        expectSameSamples (headOfActual, before);
        auto differs = false;

        // The right channel is used because a beat change leaves the left one as it was. One
        // differing sample among three is enough, for example 1000, 1001 or 1002, since the first
        // may still be equal.
        for (int i = change.sample; i < change.sample + 3; ++i)
            differs = differs || actual.getSample (1, i) != before.getSample (1, i);

        EXPECT_TRUE (differs) << "the change is not heard right after its sample";
    }
}
} // namespace
