// Saved state through the built Kestrova.clap, as a CLAP host saves and loads a project, and the
// same block moving between the CLAP and the VST3 build.

#include "clap_fixture.h"
#include "host_state.h"
#include "hosted_plugin.h"
#include "tone_analysis.h"

namespace
{
using namespace clap_fixture;

constexpr Values everyValueChanged { 2.0f, 333.0f, 7.5f, -12.3f };

void expectValues (const Values& actual, const Values& expected)
{
    for (size_t i = 0; i < Values::ids.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-4f) << Values::ids[i];
}

/** Left and right frequency and peak level once the level has settled. */
void expectSound (const juce::AudioBuffer<float>& audio, const Values& values)
{
    const auto samples = static_cast<size_t> (audio.getNumSamples());
    EXPECT_NEAR (tone_analysis::measureFrequency (audio.getReadPointer (0), samples, sampleRate).value_or (0.0), values.baseFreq, 0.001);
    EXPECT_NEAR (tone_analysis::measureFrequency (audio.getReadPointer (1), samples, sampleRate).value_or (0.0), values.baseFreq + values.binauralFreq, 0.001);
    EXPECT_NEAR (tone_analysis::peakLevel (audio.getReadPointer (0), samples), juce::Decibels::decibelsToGain (values.levelDb), 0.0005);
}

void expectSound (Plugin& clap, const Values& values)
{
    clap.render (9600);
    expectSound (clap.render (48000), values);
}

/** The VST3 build through JUCE's VST3 hosting, whose state a VST3 host keeps. */
struct Vst3Instance : LoadedPlugin
{
    Vst3Instance() : LoadedPlugin (loadBuiltModule, sampleRate, blockSize, blockSize) {}

    void setAll (const Values& values)
    {
        for (size_t i = 0; i < Values::ids.size(); ++i)
            ASSERT_TRUE (plugin_host::setParameter (*plugin, Values::ids[i], juce::String (values[i])));

        render (blockSize, blockSize);
    }

    /** The component's block inside the state a VST3 host keeps: the processor's block and
        what JUCE's VST3 client adds after it.
    */
    juce::MemoryBlock componentState() const
    {
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        return host_state::componentStateIn (hostState);
    }

    Values values() const
    {
        auto saved = host_state::valuesIn (componentState());
        return { saved["preset"], saved["baseFreq"], saved["binauralFreq"], saved["levelDb"] };
    }
};

/** The processor's own block at the start of a component state: JUCE's binary XML, a magic
    number, the text's length, the text and a terminating zero.
*/
juce::MemoryBlock processorBlockIn (const juce::MemoryBlock& componentState)
{
    if (componentState.getSize() < 8)
        return {};

    const auto textLength = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (componentState.getData()) + 4);
    return { componentState.getData(), std::min (componentState.getSize(), 8 + textLength + 1) };
}

//==============================================================================
TEST (ClapState, RoundTripsIntoANewInstanceWhateverTheHostsReadSize)
{
    Plugin source;
    ASSERT_TRUE (source.isReady());
    source.render (blockSize, clap_hosting::Transport::playing, source.changesTo (everyValueChanged));
    const auto state = source.instance->saveState();
    ASSERT_GT (state.getSize(), 0u);

    for (const size_t readSize : { (size_t) 4096, (size_t) 7, (size_t) 1 })
    {
        SCOPED_TRACE ("reads of " + std::to_string (readSize) + " bytes");
        Plugin copy;
        ASSERT_TRUE (copy.isReady());
        ASSERT_TRUE (copy.instance->loadState (state, readSize));

        expectValues (copy.hostValues(), everyValueChanged);
        EXPECT_EQ (copy.instance->saveState(), state) << "the loaded instance saves another block";
        expectSound (copy, everyValueChanged);
    }
}

// The CLAP build saves exactly the VST3 build's processor block for the same settings.
TEST (ClapState, SavesTheBlockTheVst3BuildSaves)
{
    for (const auto& values : { state_blocks::defaults, everyValueChanged })
    {
        Plugin clap;
        Vst3Instance vst3;
        ASSERT_TRUE (clap.isReady() && vst3.plugin != nullptr);

        clap.render (blockSize, clap_hosting::Transport::playing, clap.changesTo (values));
        vst3.setAll (values);

        const auto clapState = clap.instance->saveState();
        const auto vst3Block = processorBlockIn (vst3.componentState());
        ASSERT_GT (vst3Block.getSize(), 8u);
        EXPECT_EQ (clapState, vst3Block) << clapState.toString() << "\n"
                                         << vst3Block.toString();
    }
}

// A project moved from one build to the other: the VST3 component's saved state (the processor's
// block and JUCE's data after it) loads into the CLAP build, and the CLAP build's state into the
// VST3 build.
TEST (ClapState, SettingsMoveBetweenTheVst3AndClapBuilds)
{
    Plugin clap;
    Vst3Instance vst3;
    ASSERT_TRUE (clap.isReady() && vst3.plugin != nullptr);

    vst3.setAll (everyValueChanged);
    ASSERT_TRUE (clap.instance->loadState (vst3.componentState()));
    expectValues (clap.hostValues(), everyValueChanged);
    expectSound (clap, everyValueChanged);

    const Values fromClap { 1.0f, 123.0f, 4.5f, -30.0f };
    clap.render (blockSize, clap_hosting::Transport::playing, clap.changesTo (fromClap));
    const auto hostState = host_state::hostStateAround (clap.instance->saveState());
    vst3.plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());

    expectValues (vst3.values(), fromClap);
    vst3.render (9600, blockSize);
    expectSound (vst3.render (48000, blockSize), fromClap);
}

// The fixtures are blocks saved by earlier VST3 builds; a CLAP host loads them as they are.
TEST (ClapState, LoadsBlocksSavedByTheVst3Build)
{
    const std::pair<const char*, Values> cases[] = {
        { "fresh.bin", state_blocks::defaults },
        { "every-parameter-changed.bin", everyValueChanged },
        { "relaxation-preset.bin", { 1.0f, 200.0f, 10.0f, -24.0f } },
    };

    for (const auto& [file, values] : cases)
    {
        SCOPED_TRACE (file);
        Plugin clap;
        ASSERT_TRUE (clap.isReady());
        clap.render (blockSize, clap_hosting::Transport::playing, clap.changesTo ({ 1.0f, 450.0f, 33.0f, -40.0f })); // settings the load must replace
        ASSERT_TRUE (clap.instance->loadState (state_blocks::fixture (file)));

        expectValues (clap.hostValues(), values);
        expectSound (clap, values);
    }
}
} // namespace
