// Saved state through the built Kestrova.vst3, as a DAW saves and reloads a project: exact
// round trips, the processor's own blocks inside the host's state, and the level a reloaded
// project starts playing at in every order a host may activate, restore and play.

#include "host_state.h"
#include "module_path.h"
#include "plugin_host.h"
#include "processor.h"
#include "state_blocks.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace host_state;
using state_blocks::Values;

// Drives the built module through its host interface and compares it with a processor created
// directly in the test, which supplies the expected values and texts. State is taken from one
// instance, or from a stored block wrapped as host state, and restored into another, which is then
// played and measured. The last group varies when activation, stopping and restoring happen and
// checks the level from the start of playback. The tests must confirm that an instance loaded
// before they use it.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;
constexpr double twoPi = 6.283185307179586;

/** One instance of the built module, with its own transport. */
struct HostedInstance
{
    // A fatal assertion cannot be used in a constructor, so a failed load is only recorded and the
    // plug-in stays null. Each test therefore checks the pointer first.
    HostedInstance()
    {
        juce::String error;
        plugin = plugin_host::loadPlugin (builtModule(), sampleRate, blockSize, error);

        if (plugin == nullptr)
            ADD_FAILURE() << error;
        else
            plugin->setPlayHead (&transport);
    }

    // Members are destroyed in reverse order, the transport before the plug-in, so the plug-in
    // must let go of the transport here.
    ~HostedInstance()
    {
        if (plugin != nullptr)
        {
            plugin->releaseResources();
            plugin->setPlayHead (nullptr);
        }
    }

    void activate() { plugin->prepareToPlay (sampleRate, blockSize); }

    // The preset is sent first and as a whole number, 2.0f as "2"; the loop then starts at index 1
    // to leave it alone. A failed assertion leaves only this helper, and the calling test runs on.
    void setAll (const Values& values)
    {
        ASSERT_TRUE (plugin_host::setParameter (*plugin, "preset", juce::String (juce::roundToInt (values.preset))));

        for (size_t i = 1; i < Values::ids.size(); ++i)
            ASSERT_TRUE (plugin_host::setParameter (*plugin, Values::ids[i], juce::String (values[i])));
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        plugin->getStateInformation (block);
        return block;
    }

    void restore (const juce::MemoryBlock& block) { plugin->setStateInformation (block.getData(), (int) block.getSize()); }

    /** The normalised value the host sees for a parameter ID of the plug-in. */
    float hostValue (const char* id) const { return plugin_host::findParameter (*plugin, id)->getValue(); }

    /** Renders numSamples in host-sized blocks; returns the left and right channels. */
    std::vector<std::vector<float>> render (int numSamples)
    {
        std::vector<std::vector<float>> channels (2);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        // The module is given full blocks throughout, and only the copy is cut short. For 500
        // samples it processes two blocks, keeps 20 samples of the second and leaves the transport
        // at 960, so whole multiples of the block size are needed for a later call to continue
        // without a gap.
        for (int done = 0; done < numSamples; done += blockSize)
        {
            plugin->processBlock (block, midi);
            transport.advance (blockSize);

            for (size_t channel = 0; channel < 2; ++channel)
                channels[channel].insert (channels[channel].end(),
                                          block.getReadPointer ((int) channel),
                                          block.getReadPointer ((int) channel) + std::min (blockSize, numSamples - done));
        }

        return channels;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    plugin_host::Transport transport;
};

/** What the processor itself reports for the given values: normalised values and texts. */
struct ProcessorView
{
    // Plain values are converted because the parameters take 0 to 1. No module or host layer is
    // involved, so the results serve as the reference for what the host should see.
    explicit ProcessorView (const Values& values)
    {
        for (size_t i = 0; i < Values::ids.size(); ++i)
        {
            auto* parameter = processor.parameters.getParameter (Values::ids[i]);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (values[i]));
        }
    }

    float normalised (const char* id) { return processor.parameters.getParameter (id)->getValue(); }
    juce::String text (const char* id) { return processor.parameters.getParameter (id)->getCurrentValueAsText(); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    OrlaneAudioProcessor processor;
};

/** The restored tone, played from the start: frequencies of both ears and the level. */
void expectPlays (HostedInstance& instance, const Values& values)
{
    // Renders one second, 100 blocks. The peak covers the whole stream, so a start louder than the
    // restored level fails even if it settles later. The level tolerance is relative, which keeps
    // the check as strict at -60 dB, where the gain is 0.001, as at 0 dB.
    instance.activate();
    const auto out = instance.render (48000);
    const auto samples = out[0].size();

    EXPECT_NEAR (tone_analysis::measureFrequency (out[0].data(), samples, sampleRate).value_or (0.0), values.baseFreq, 0.001);
    EXPECT_NEAR (tone_analysis::measureFrequency (out[1].data(), samples, sampleRate).value_or (0.0), (double) values.baseFreq + (double) values.binauralFreq, 0.001);

    const auto gain = juce::Decibels::decibelsToGain (values.levelDb);
    EXPECT_NEAR (tone_analysis::peakLevel (out[0].data(), samples), gain, gain * 1.0e-3f);
}

//==============================================================================
class HostRoundTrips : public testing::TestWithParam<Values>
{
};

// The target is first moved to values of its own, so a restore that did nothing would not pass.
// Both hosted instances must agree to the bit, while the comparison with the direct processor
// allows a few units in the last place.
TEST_P (HostRoundTrips, RestoreExactlyIntoAnotherInstance)
{
    HostedInstance source, target;
    ASSERT_TRUE (source.plugin != nullptr && target.plugin != nullptr);
    source.setAll (GetParam());
    target.setAll ({ 1.0f, 450.0f, 33.3f, -45.0f });

    target.restore (source.save());

    ProcessorView expected (GetParam());

    for (const auto* id : Values::ids)
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (target.hostValue (id), source.hostValue (id));
        EXPECT_FLOAT_EQ (target.hostValue (id), expected.normalised (id));
        EXPECT_EQ (plugin_host::findParameter (*target.plugin, id)->getCurrentValueAsText(), expected.text (id));
    }

    expectPlays (target, GetParam());
}

// The component's state is longer than the processor's own block, so the two are compared by the
// values read from them and not byte by byte. The size check is fatal and comes first, so an empty
// component stops the test before its leading bytes are read.
TEST_P (HostRoundTrips, ComponentStateIsTheProcessorsBlock)
{
    HostedInstance instance;
    ASSERT_NE (instance.plugin, nullptr);
    instance.setAll (GetParam());

    const auto component = componentStateIn (instance.save());
    const auto processorBlock = ProcessorView (GetParam()).save();

    ASSERT_GT (component.getSize(), processorBlock.getSize());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (component.getData()), 0x21324356u);
    EXPECT_EQ (valuesIn (component), valuesIn (processorBlock));
}

// The last two sets pair the low values, 100 Hz with a 0.5 Hz beat at -60 dB, with the high ones,
// 500 Hz with 40 Hz at 0 dB.
INSTANTIATE_TEST_SUITE_P (HostState,
                          HostRoundTrips,
                          testing::Values (state_blocks::defaults,
                                           Values { 2.0f, 333.0f, 7.5f, -12.3f },
                                           Values { 0.0f, 100.0f, 0.5f, -60.0f },
                                           Values { 1.0f, 500.0f, 40.0f, 0.0f }));

//==============================================================================
struct SavedBlock
{
    // Passed to the fixture loader; the values beside it are what the block must restore to.
    const char* fileName;
    Values values;
};

class HostSavedBlocks : public testing::TestWithParam<SavedBlock>
{
};

// No parameter is set beforehand, so the values can come only from the stored block. Texts are
// compared first, then the sound itself.
TEST_P (HostSavedBlocks, LoadIntoTheModuleAsTheComponentState)
{
    HostedInstance instance;
    ASSERT_NE (instance.plugin, nullptr);

    instance.restore (hostStateAround (state_blocks::fixture (GetParam().fileName)));

    ProcessorView expected (GetParam().values);

    for (const auto* id : Values::ids)
        EXPECT_EQ (plugin_host::findParameter (*instance.plugin, id)->getCurrentValueAsText(), expected.text (id)) << id;

    expectPlays (instance, GetParam().values);
}

INSTANTIATE_TEST_SUITE_P (HostState,
                          HostSavedBlocks,
                          testing::Values (SavedBlock { "fresh.bin", state_blocks::defaults },
                                           SavedBlock { "every-parameter-changed.bin", { 2.0f, 333.0f, 7.5f, -12.3f } },
                                           SavedBlock { "relaxation-preset.bin", { 1.0f, 200.0f, 10.0f, -24.0f } }));

//==============================================================================
enum class HostOrder
{
    restoreThenActivate,
    activateThenRestore,
    activateStopRestore,
    playStopRestore,
};

// The enumerator's value is the index into the names, so both lists must keep the same order and
// length.
std::string nameOf (HostOrder order)
{
    const char* names[] = { "RestoreThenActivate", "ActivateThenRestore", "ActivateStopRestore", "PlayStopRestore" };
    return names[(int) order];
}

// GoogleTest finds this overload by the argument's type and prints the name in failure messages.
void PrintTo (HostOrder order, std::ostream* out) { *out << nameOf (order); }

class ReloadedProject : public testing::TestWithParam<std::tuple<HostOrder, float>>
{
};

// Every order must end with the saved level in force from the start, with no glide from the level
// the loading instance had before. Both instances are separate, so only the saved block carries
// the level across.
TEST_P (ReloadedProject, FirstPlayedBlockStartsAtTheSavedLevel)
{
    const auto [order, levelDb] = GetParam();

    HostedInstance saving, loading;
    ASSERT_TRUE (saving.plugin != nullptr && loading.plugin != nullptr);
    saving.setAll ({ 0.0f, 200.0f, 20.0f, levelDb });
    const auto project = saving.save();

    // Counts samples rendered while the transport ran; it stays 0 in the orders that play nothing
    // before the restore.
    int playedBefore = 0;

    switch (order)
    {
        case HostOrder::restoreThenActivate:
            loading.restore (project);
            loading.activate();
            break;

        case HostOrder::activateThenRestore:
            loading.activate();
            loading.restore (project);
            break;

        // One block is processed with the transport stopped before the restore, and its output is
        // discarded.
        case HostOrder::activateStopRestore:
            loading.activate();
            loading.transport.playing = false;
            loading.render (blockSize);
            loading.restore (project);
            break;

        // Four blocks are heard first, then one stopped block, which is not counted as played.
        case HostOrder::playStopRestore:
            loading.activate();
            playedBefore = 4 * blockSize;
            loading.render (playedBefore);
            loading.transport.playing = false;
            loading.render (blockSize);
            loading.restore (project);
            break;
    }

    loading.transport.playing = true;
    const auto left = loading.render (2400)[0];
    const auto saved = (double) juce::Decibels::decibelsToGain (levelDb);

    for (size_t n = 0; n < left.size(); ++n)
    {
        // A 200 Hz cycle takes 240 samples, so the 1920 samples played before make 8 whole cycles
        // and the expected sine starts at zero in every order.
        const auto sine = std::sin (twoPi * 200.0 * (double) (playedBefore + (int) n) / sampleRate);

        // Dividing by the sine recovers the gain, but near a zero crossing it would magnify tiny
        // errors. The first sample checked is 8, where the sine is about 0.208.
        if (std::abs (sine) > 0.2)
        {
            ASSERT_NEAR ((double) left[n] / sine, saved, saved * 0.01) << "sample " << n;
        }
    }
}

// Four orders with two levels give eight tests. With the quietest and the loudest level, a start
// from some other level shows in at least one of them.
INSTANTIATE_TEST_SUITE_P (HostState,
                          ReloadedProject,
                          testing::Combine (testing::Values (HostOrder::restoreThenActivate,
                                                             HostOrder::activateThenRestore,
                                                             HostOrder::activateStopRestore,
                                                             HostOrder::playStopRestore),
                                            testing::Values (-60.0f, 0.0f)),
                          [] (const testing::TestParamInfo<std::tuple<HostOrder, float>>& test)
                          {
                              // Test names may not contain a minus sign, so it is spelled out, as
                              // in PlayStopRestoreAtMinus60dB. Any level below zero gets this same
                              // suffix, so a second one would produce duplicate names.
                              return nameOf (std::get<0> (test.param)) + (std::get<1> (test.param) < 0.0f ? "AtMinus60dB" : "At0dB");
                          });
} // namespace
