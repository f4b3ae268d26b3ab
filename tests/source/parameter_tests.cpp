// The parameter set a host lists, the processor's fixed answers to the host, and its bus layouts.

#include "processor_fixture.h"

#include <gtest/gtest.h>

namespace
{
// What a host should see for one float parameter, in plain units rather than the 0 to 1 scale
// hosts use.
struct FloatParameterCase
{
    // Position in the host's list. The preset choice takes 0, so these start at 1.
    int index;
    const char* id;
    const char* name;
    float minimum, maximum, interval, defaultValue;
};

// The values are written out here instead of being read from the processor, so a change to a
// range, step or default there fails the test.
constexpr FloatParameterCase floatParameters[] = {
    { 1, "baseFreq", "Tone (Hz)", 100.0f, 500.0f, 1.0f, 200.0f },
    { 2, "binauralFreq", "Binaural (Hz)", 0.5f, 40.0f, 0.1f, 20.0f },
    { 3, "levelDb", "Level (dB)", -60.0f, 0.0f, 0.1f, -24.0f },
};

TEST (Parameters, HostListsFourInOrderWithNamesRangesAndDefaults)
{
    OrlaneAudioProcessor processor;
    const auto& all = processor.getParameters();
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ (all.size(), 4);

    auto* preset = dynamic_cast<juce::AudioParameterChoice*> (all[0]);
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getParameterID(), "preset");
    EXPECT_EQ (preset->getName (100), "Preset");
    EXPECT_EQ (preset->getIndex(), 0);
    EXPECT_EQ (preset->choices, juce::StringArray ("Focus (Beta 20 Hz)", "Relaxation (Alpha 10 Hz)", "Meditation (Theta 6 Hz)"));

    for (const auto& expected : floatParameters)
    {
        SCOPED_TRACE (expected.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (all[expected.index]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        EXPECT_EQ (parameter->getName (100), expected.name);
        // The unit is part of the name, as in "Tone (Hz)", so the label stays empty.
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_FLOAT_EQ (parameter->range.start, expected.minimum);
        EXPECT_FLOAT_EQ (parameter->range.end, expected.maximum);
        EXPECT_FLOAT_EQ (parameter->range.interval, expected.interval);
        EXPECT_FLOAT_EQ (parameter->get(), expected.defaultValue);
        // get() above is the current value of a new processor; this is the default a host resets
        // to, which JUCE keeps on the 0 to 1 scale. The call goes through the base class because
        // AudioParameterFloat makes its override private.
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue()), expected.defaultValue);
        EXPECT_TRUE (parameter->isAutomatable());
        EXPECT_FALSE (parameter->isMetaParameter());
    }

    for (auto* parameter : all)
        EXPECT_EQ (dynamic_cast<juce::RangedAudioParameter*> (parameter)->getVersionHint(), 1);
}

// On a linear range 200 Hz would sit at (200 - 100) / 400 = 0.25. The expected 0.4353 is 0.25 to
// the power 0.6, so the low tones get more of the travel, while both ends stay at 0 and 1.
TEST (Parameters, ToneTravelIsSkewedTowardsLowFrequencies)
{
    OrlaneAudioProcessor processor;
    auto* tone = processor.parameters.getParameter ("baseFreq");

    EXPECT_NEAR (tone->convertTo0to1 (200.0f), 0.4353, 0.0005);
    EXPECT_NEAR (tone->getDefaultValue(), 0.4353f, 0.0005f);
    EXPECT_FLOAT_EQ (tone->convertTo0to1 (100.0f), 0.0f);
    EXPECT_FLOAT_EQ (tone->convertTo0to1 (500.0f), 1.0f);
}

// JUCE counts steps from the start of the range: 12.34 is 118.4 steps of 0.1 above 0.5, which
// rounds to 118 and gives 12.3. The last two cases check that the ends of a range stay put.
TEST (Parameters, ValuesSnapToTheirInterval)
{
    struct Case
    {
        const char* id;
        float requested, stored;
    };

    for (const auto& c : { Case { "binauralFreq", 12.34f, 12.3f },
                           Case { "baseFreq", 150.6f, 151.0f },
                           Case { "levelDb", -12.34f, -12.3f },
                           Case { "binauralFreq", 40.0f, 40.0f },
                           Case { "levelDb", -60.0f, -60.0f } })
    {
        SCOPED_TRACE (c.id);
        ProcessorDriver driver;
        driver.set (c.id, c.requested);
        // Steps of 0.1 have no exact float value, hence the tolerance.
        EXPECT_NEAR (driver.get (c.id), c.stored, 1.0e-4f);
    }
}

// Choice 2 is named for 6 Hz and the default beat is 20 Hz. 7.5 is neither, so a write of either
// value would show.
TEST (Parameters, PresetChangeWithoutWindowLeavesBeatFrequency)
{
    ProcessorDriver driver;
    driver.set ("binauralFreq", 7.5f);
    driver.set ("preset", 2.0f);

    EXPECT_EQ (driver.get ("preset"), 2.0f);
    EXPECT_NEAR (driver.get ("binauralFreq"), 7.5f, 1.0e-5f);
}

TEST (HostAnswers, FixedValues)
{
    OrlaneAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "Kestrova");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    // Without a bypass parameter from the processor, JUCE's VST3 client adds its own.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // With a single program, selecting and renaming are accepted but have no effect: the name is
    // still "Default" afterwards.
    processor.setCurrentProgram (0);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (HostAnswers, BusesAreOneStereoOutputAndNoInput)
{
    OrlaneAudioProcessor processor;

    EXPECT_EQ (processor.getBusCount (true), 0);
    // Must hold before getBus (false, 0) is dereferenced below.
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (false, 0)->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.getBus (false, 0)->isEnabledByDefault());
}

// The output alone decides: stereo is accepted with no input, a mono input or a stereo one, and
// each other output is refused.
TEST (HostAnswers, OnlyAStereoOutputLayoutIsSupported)
{
    using Set = juce::AudioChannelSet;

    struct Case
    {
        const char* name;
        // An empty array means no bus at all, whereas Set::disabled() is a bus that exists but has
        // no channels; both are refused as output.
        juce::Array<Set> inputs, outputs;
        bool supported;
    };

    const Case cases[] = {
        { "stereo out", {}, { Set::stereo() }, true },
        { "stereo out, stereo in", { Set::stereo() }, { Set::stereo() }, true },
        { "stereo out, mono in", { Set::mono() }, { Set::stereo() }, true },
        { "mono out", {}, { Set::mono() }, false },
        { "disabled out", {}, { Set::disabled() }, false },
        { "5.1 out", {}, { Set::create5point1() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
    };

    OrlaneAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses = c.inputs;
        layout.outputBuses = c.outputs;
        // This only asks and leaves the processor's layout as it was, so one processor serves all
        // the cases.
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported);
    }
}
} // namespace
