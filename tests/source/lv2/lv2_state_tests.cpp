// Saved state through the built Kestrova.lv2, as an LV2 host saves and restores it, and the same
// settings moving between the VST3 and the LV2 build.

#include "host_state.h"
#include "hosted_plugin.h"
#include "lv2_bundle.h"
#include "lv2_state.h"
#include "state_blocks.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

namespace
{
using state_blocks::Values;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

/** An instance of the built bundle (or module), prepared, with its own transport. */
struct Instance : LoadedPlugin
{
    explicit Instance (bool lv2 = true)
        : LoadedPlugin (lv2 ? Loader (lv2_bundle::load) : Loader (loadBuiltModule), sampleRate, blockSize, blockSize)
    {
    }

    /** Sets the values from the host; the next block hands them to the plug-in. */
    void setAll (const Values& values)
    {
        ASSERT_TRUE (plugin_host::setParameter (*plugin, "preset", juce::String (juce::roundToInt (values.preset))));

        for (size_t i = 1; i < Values::ids.size(); ++i)
            ASSERT_TRUE (plugin_host::setParameter (*plugin, Values::ids[i], juce::String (values[i])));

        render (blockSize, blockSize);
    }

    /** The values of the plug-in's own saved block. */
    Values saved (const juce::MemoryBlock& block) const
    {
        return { lv2_state::savedValue (block, "preset"),
                 lv2_state::savedValue (block, "baseFreq"),
                 lv2_state::savedValue (block, "binauralFreq"),
                 lv2_state::savedValue (block, "levelDb") };
    }

    /** Left and right frequency and peak level, once the level has settled. */
    std::array<double, 3> listen()
    {
        render (9600, blockSize);
        const auto audio = render (48000, blockSize);
        const auto samples = static_cast<size_t> (audio.getNumSamples());
        return { tone_analysis::measureFrequency (audio.getReadPointer (0), samples, sampleRate).value_or (0.0),
                 tone_analysis::measureFrequency (audio.getReadPointer (1), samples, sampleRate).value_or (0.0),
                 tone_analysis::peakLevel (audio.getReadPointer (0), samples) };
    }
};

void expectValues (const Values& actual, const Values& expected)
{
    for (size_t i = 0; i < Values::ids.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-4f) << Values::ids[i];
}

void expectSound (Instance& instance, const Values& values)
{
    const auto [leftHz, rightHz, peak] = instance.listen();
    EXPECT_NEAR (leftHz, values.baseFreq, 0.001);
    EXPECT_NEAR (rightHz, values.baseFreq + values.binauralFreq, 0.001);
    EXPECT_NEAR (peak, juce::Decibels::decibelsToGain (values.levelDb), 0.0005);
}

constexpr Values everyValueChanged { 2.0f, 333.0f, 7.5f, -12.3f };

//==============================================================================
TEST (Lv2State, RoundTripsIntoANewInstance)
{
    Instance source;
    ASSERT_NE (source.plugin, nullptr);
    source.setAll (everyValueChanged);
    const auto state = lv2_state::save (*source.plugin);
    ASSERT_FALSE (lv2_state::blockText (state).isEmpty()) << state;
    EXPECT_TRUE (state.contains (lv2_bundle::uri)) << state;

    Instance copy;
    ASSERT_NE (copy.plugin, nullptr);
    lv2_state::restore (*copy.plugin, state);

    const auto block = lv2_state::processorBlock (lv2_state::save (*copy.plugin));
    expectValues (copy.saved (block), everyValueChanged);
    EXPECT_EQ (block, lv2_state::processorBlock (state)) << "the restored instance saves another block";
    expectSound (copy, everyValueChanged);
}

// The fixtures are blocks saved by the VST3 build; in an LV2 host's state they restore the same
// settings.
TEST (Lv2State, RestoresBlocksSavedByTheVst3Build)
{
    const std::pair<const char*, Values> cases[] = {
        { "fresh.bin", state_blocks::defaults },
        { "every-parameter-changed.bin", everyValueChanged },
        { "relaxation-preset.bin", { 1.0f, 200.0f, 10.0f, -24.0f } },
    };

    for (const auto& [file, values] : cases)
    {
        SCOPED_TRACE (file);
        Instance instance;
        ASSERT_NE (instance.plugin, nullptr);
        instance.setAll ({ 1.0f, 450.0f, 33.0f, -40.0f }); // settings the restore must replace
        const auto state = lv2_state::withProcessorBlock (lv2_state::save (*instance.plugin), state_blocks::fixture (file));
        lv2_state::restore (*instance.plugin, state);

        expectValues (instance.saved (lv2_state::processorBlock (lv2_state::save (*instance.plugin))), values);
        expectSound (instance, values);
    }
}

// A project moved from one build to the other: the VST3 component's saved state (the processor's
// block and JUCE's bypass data after it) loads into the LV2 build, and the LV2 build's block into
// the VST3 build.
TEST (Lv2State, SettingsMoveBetweenTheVst3AndLv2Builds)
{
    Instance vst3 (false), lv2;
    ASSERT_NE (vst3.plugin, nullptr);
    ASSERT_NE (lv2.plugin, nullptr);

    vst3.setAll (everyValueChanged);
    juce::MemoryBlock vst3State;
    vst3.plugin->getStateInformation (vst3State);
    const auto component = host_state::componentStateIn (vst3State);
    ASSERT_GT (component.getSize(), 0u);

    lv2_state::restore (*lv2.plugin, lv2_state::withProcessorBlock (lv2_state::save (*lv2.plugin), component));
    expectValues (lv2.saved (lv2_state::processorBlock (lv2_state::save (*lv2.plugin))), everyValueChanged);
    expectSound (lv2, everyValueChanged);

    const Values fromLv2 { 1.0f, 123.0f, 4.5f, -30.0f };
    lv2.setAll (fromLv2);
    const auto lv2Block = lv2_state::processorBlock (lv2_state::save (*lv2.plugin));
    vst3.plugin->setStateInformation (host_state::hostStateAround (lv2Block).getData(), (int) host_state::hostStateAround (lv2Block).getSize());

    juce::MemoryBlock vst3Again;
    vst3.plugin->getStateInformation (vst3Again);
    expectValues (vst3.saved (host_state::componentStateIn (vst3Again)), fromLv2);
    expectSound (vst3, fromLv2);
}
} // namespace
