// Saved state: blocks written by earlier builds, exact round trips, the envelope, damaged and
// foreign blocks, and the level at which a restored project starts to play.

#include "processor_fixture.h"
#include "state_blocks.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace
{
using state_blocks::Values;

constexpr double twoPi = 6.283185307179586;
// Apart from the preset, these differ from what the saved blocks hold, so a parameter that a
// restore failed to touch shows up in the comparison.
constexpr Values elsewhere { 1.0f, 450.0f, 33.3f, -45.0f };

Values valuesOf (const ProcessorDriver& driver)
{
    return { driver.get ("preset"), driver.get ("baseFreq"), driver.get ("binauralFreq"), driver.get ("levelDb") };
}

void setAll (ProcessorDriver& driver, const Values& values)
{
    for (size_t i = 0; i < Values::ids.size(); ++i)
        driver.set (Values::ids[i], values[i]);
}

juce::MemoryBlock save (ProcessorDriver& driver)
{
    juce::MemoryBlock block;
    driver.processor.getStateInformation (block);
    return block;
}

void restore (ProcessorDriver& driver, const juce::MemoryBlock& block)
{
    driver.processor.setStateInformation (block.getData(), (int) block.getSize());
}

juce::MemoryBlock savedWith (const Values& values)
{
    ProcessorDriver driver;
    setAll (driver, values);
    return save (driver);
}

// Allows four float ulps, because a literal such as -12.3f may differ slightly from what the
// parameter holds. expectIdentical is for two sets of values read back from drivers, which have to
// be equal.
void expectValues (const Values& actual, const Values& expected)
{
    for (size_t i = 0; i < Values::ids.size(); ++i)
        EXPECT_FLOAT_EQ (actual[i], expected[i]) << Values::ids[i];
}

void expectIdentical (const Values& actual, const Values& expected)
{
    for (size_t i = 0; i < Values::ids.size(); ++i)
        EXPECT_EQ (actual[i], expected[i]) << Values::ids[i];
}

/** The values a block holds, read as this build reads them. */
std::map<juce::String, float> valuesIn (const juce::MemoryBlock& block)
{
    std::map<juce::String, float> values;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        for (const auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id")] = (float) child->getDoubleAttribute ("value");

    return values;
}

// The bound of 1 is full scale, the gain at 0 dB. ASSERT_TRUE ends only this helper at the first
// bad sample, so the calling test goes on with its later checks.
void expectPlaysFiniteAudio (ProcessorDriver& driver)
{
    for (const auto& channel : driver.render (4800))
        for (const auto sample : channel)
            ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 1.0f) << sample;
}

//==============================================================================
struct SavedBlock
{
    const char* fileName;
    Values values;
};

class SavedBlocks : public testing::TestWithParam<SavedBlock>
{
};

TEST_P (SavedBlocks, RestoreToTheValuesTheyHold)
{
    const auto block = state_blocks::fixture (GetParam().fileName);
    // The envelope takes 9 bytes, 8 in front and a closing zero, so a longer block has at least
    // some text. An empty block would leave the values unchanged and look like a failed restore.
    ASSERT_GT (block.getSize(), 9u);

    ProcessorDriver driver;
    // Moves away from the defaults first; otherwise fresh.bin would pass even if the restore did
    // nothing.
    setAll (driver, elsewhere);
    restore (driver, block);

    expectValues (valuesOf (driver), GetParam().values);
}

TEST_P (SavedBlocks, HoldWhatThisBuildWritesForTheirValues)
{
    const auto block = state_blocks::fixture (GetParam().fileName);
    // Compares the parsed values, not the bytes, so the layout of the XML may differ while each
    // value has to give the same float. The count of 4 rules out a match between two empty maps.
    const auto written = valuesIn (savedWith (GetParam().values));

    EXPECT_EQ (written.size(), 4u);
    EXPECT_EQ (valuesIn (block), written);
}

INSTANTIATE_TEST_SUITE_P (State,
                          SavedBlocks,
                          testing::Values (SavedBlock { "fresh.bin", state_blocks::defaults },
                                           SavedBlock { "every-parameter-changed.bin", { 2.0f, 333.0f, 7.5f, -12.3f } },
                                           SavedBlock { "relaxation-preset.bin", { 1.0f, 200.0f, 10.0f, -24.0f } }));

//==============================================================================
class RoundTrips : public testing::TestWithParam<Values>
{
};

TEST_P (RoundTrips, RestoreExactlyIntoAnotherInstance)
{
    ProcessorDriver source, target;
    setAll (source, GetParam());
    setAll (target, elsewhere);
    const auto block = save (source);

    restore (target, block);

    // Three checks of rising strictness: near the wanted values, equal to the source's values, and
    // saved again to the same bytes, so repeated saving and loading does not drift.
    expectValues (valuesOf (target), GetParam());
    expectIdentical (valuesOf (target), valuesOf (source));
    EXPECT_EQ (save (target), block);
}

TEST (State, AFreshInstanceRestoresTheDefaults)
{
    ProcessorDriver fresh, target;
    setAll (target, elsewhere);
    restore (target, save (fresh));
    expectValues (valuesOf (target), state_blocks::defaults);
}

INSTANTIATE_TEST_SUITE_P (State,
                          RoundTrips,
                          testing::Values (Values { 2.0f, 333.0f, 7.5f, -12.3f },
                                           Values { 0.0f, 100.0f, 0.5f, -60.0f },
                                           Values { 1.0f, 500.0f, 40.0f, 0.0f }));

//==============================================================================
TEST (State, BlockIsOneLineOfXmlInTheBinaryEnvelope)
{
    const Values values { 2.0f, 333.0f, 7.5f, -12.3f };
    const auto block = savedWith (values);
    const auto* bytes = static_cast<const char*> (block.getData());
    const auto size = block.getSize();
    ASSERT_GT (size, 9u);

    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The bytes 'V' 0x56, 'C' 0x43, '2' 0x32 and '!' 0x21, read with the lowest first, give
    // 0x21324356.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // Layout: 4 magic bytes, the text length as a little-endian 32-bit number, the UTF-8 text,
    // then one zero byte. The length leaves out the 8 bytes in front and the zero, hence size - 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) size - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n")) << text;
    EXPECT_EQ ((size_t) text.getNumBytesAsUTF8(), size - 9);

    // Parses the text directly, not through getXmlFromBinary, so the layout is checked without the
    // help of JUCE's own envelope reader.
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getNumChildElements(), 4);

    std::map<juce::String, float> held;

    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        held[child->getStringAttribute ("id")] = child->getStringAttribute ("value").getFloatValue();
    }

    // The expected values are read from a driver, not taken from the literals, because this
    // comparison is exact: the decimal text must have enough digits to give back the very float
    // the parameter held.
    ProcessorDriver source;
    setAll (source, values);
    const auto expected = valuesOf (source);

    for (size_t i = 0; i < Values::ids.size(); ++i)
        EXPECT_EQ (held[Values::ids[i]], expected[i]) << Values::ids[i];
}

//==============================================================================
/** A block that is damaged, foreign or unusual, and the values it leaves behind. */
struct OddBlock
{
    std::string name;
    // A function, so that drivers are created and fixtures loaded inside the test that needs them,
    // not while the list of cases is built.
    std::function<juce::MemoryBlock()> make;
    std::optional<Values> result; // none: every parameter keeps its value
};

constexpr Values restoredValues { 2.0f, 333.0f, 7.5f, -12.3f };

// Overwrites bytes 4 to 7, the length field, and leaves the magic and the text intact, so the
// length alone decides the outcome. The swap keeps the field little-endian on a big-endian
// machine.
juce::MemoryBlock withLengthField (juce::uint32 length)
{
    auto block = savedWith (restoredValues);
    static_cast<juce::uint32*> (block.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
    return block;
}

juce::MemoryBlock firstBytes (size_t count)
{
    const auto block = savedWith (restoredValues);
    return { block.getData(), count };
}

juce::MemoryBlock withParams (const juce::String& params)
{
    return state_blocks::envelope ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>" + params + "</PARAMETERS>");
}

// The elements are never closed, and at a depth of 200000 a reader that recursed once per level
// could run out of stack before it noticed the missing end tags.
juce::MemoryBlock deeplyNested (int depth)
{
    juce::MemoryOutputStream text;
    text << "<PARAMETERS>";

    for (int i = 0; i < depth; ++i)
        text << "<a>";

    return state_blocks::envelope (text.toString());
}

std::vector<OddBlock> oddBlocks()
{
    // The cases capture these by value, since they run after this function has returned. The
    // length is in bytes because the envelope's length field counts bytes.
    const auto restoredDocument = state_blocks::document (restoredValues);
    const auto restoredLength = restoredDocument.getNumBytesAsUTF8();

    // Empty braces as the result mean that no parameter may change. In a document that is
    // accepted, an entry that is absent or has no value attribute takes the default, while one
    // whose text is not a finite number keeps the present value. So in
    // TextAroundANumberKeepsThePresentValues baseFreq and levelDb stay at 450 and -45, but preset
    // and binauralFreq, which are absent, go to 0 and 20. Readable numbers are clamped and
    // snapped: 1000 becomes 500 and 12.34 becomes 12.3. A length field beyond the bytes is
    // tolerated; one that cuts the text is not.
    std::vector<OddBlock> blocks {
        { "Empty", []
          { return juce::MemoryBlock(); },
          {} },
        { "WrongMagic", []
          { auto b = savedWith (restoredValues); b[0] = 'X'; return b; },
          {} },
        { "MagicBigEndian", []
          { auto b = savedWith (restoredValues); b.copyFrom ("!2CV", 0, 4); return b; },
          {} },
        { "ZeroLength", []
          { return withLengthField (0); },
          {} },
        { "NegativeLength", []
          { return withLengthField (0xffffffffu); },
          {} },
        { "MostNegativeLength", []
          { return withLengthField (0x80000000u); },
          {} },
        { "LengthCutsTheDocument", [=]
          { return state_blocks::envelope (restoredDocument, restoredLength - 20); },
          {} },
        { "TextThatIsNotXml", []
          { return state_blocks::envelope ("level=-3 tone=300"); },
          {} },
        { "BinaryNoise", []
          { juce::MemoryBlock b (64); for (size_t i = 8; i < 64; ++i) b[i] = (char) (i * 37); b.copyFrom ("VC2!\x38\0\0\0", 0, 8); return b; },
          {} },
        { "AnotherRoot", []
          { return state_blocks::envelope ("<STATE><PARAM id=\"levelDb\" value=\"-3\"/></STATE>"); },
          {} },
        { "RootInLowerCase", [=]
          { return state_blocks::envelope (restoredDocument.replace ("PARAMETERS", "parameters")); },
          {} },
        { "DeeplyNested", []
          { return deeplyNested (200000); },
          {} },
        { "NaNValues", []
          { return withParams ("<PARAM id=\"preset\" value=\"nan\"/><PARAM id=\"baseFreq\" value=\"NaN\"/>"
                               "<PARAM id=\"binauralFreq\" value=\"-nan\"/><PARAM id=\"levelDb\" value=\" nan\"/>"); },
          {} },

        // Found by the state fuzzer: JUCE's XML reader reads past the end of the first two and
        // never returns from the third; the fourth put NaN into the level.
        { "InvalidUtf8", []
          { return state_blocks::fixture ("damaged-invalid-utf8.bin"); },
          {} },
        { "EntityCutShort", []
          { return state_blocks::fixture ("damaged-entity-cut-short.bin"); },
          {} },
        { "InstructionBeforeText", []
          { return state_blocks::fixture ("damaged-instruction-before-text.bin"); },
          {} },
        { "NaNLevel", []
          { return state_blocks::fixture ("damaged-nan-value.bin"); },
          Values { 2.0f, 333.0f, 7.5f, elsewhere.levelDb } },
        { "TextAroundANumberKeepsThePresentValues", []
          { return withParams ("<PARAM id=\"baseFreq\" value=\"162.0>\"/><PARAM id=\"levelDb\" value=\"-3 dB\"/>"); },
          Values { 0.0f, elsewhere.baseFreq, 20.0f, elsewhere.levelDb } },
        { "Comment", [=]
          { return state_blocks::envelope (restoredDocument.replace ("<PARAM ", "<!-- --><PARAM ")); },
          {} },

        { "LengthBeyondTheBytes", [=]
          { return state_blocks::envelope (restoredDocument, restoredLength + 1000); },
          restoredValues },
        { "LargestLength", [=]
          { return state_blocks::envelope (restoredDocument, 0x7fffffff); },
          restoredValues },
        { "UnknownParamIsIgnored", [=]
          { return withParams ("<PARAM id=\"volume\" value=\"3\"/>" + restoredDocument.fromFirstOccurrenceOf ("<PARAMETERS>", false, false).upToLastOccurrenceOf ("</PARAMETERS>", false, false)); },
          restoredValues },
        { "ValuesOutOfRangeAreClamped", []
          { return withParams ("<PARAM id=\"preset\" value=\"7\"/><PARAM id=\"baseFreq\" value=\"1000\"/>"
                               "<PARAM id=\"binauralFreq\" value=\"-3\"/><PARAM id=\"levelDb\" value=\"12\"/>"); },
          Values { 2.0f, 500.0f, 0.5f, 0.0f } },
        { "InfinitiesKeepThePresentValues", []
          { return withParams ("<PARAM id=\"preset\" value=\"-inf\"/><PARAM id=\"baseFreq\" value=\"inf\"/>"
                               "<PARAM id=\"binauralFreq\" value=\"1e999\"/><PARAM id=\"levelDb\" value=\"-1e999\"/>"); },
          {} },
        { "ValuesThatAreNotNumbersKeepThePresentValues", []
          { return withParams ("<PARAM id=\"preset\" value=\"two\"/><PARAM id=\"baseFreq\" value=\"loud\"/>"
                               "<PARAM id=\"binauralFreq\" value=\"\"/><PARAM id=\"levelDb\" value=\"abc\"/>"); },
          {} },
        { "NumbersWithSpacesOrAPlusSign", []
          { return withParams ("<PARAM id=\"preset\" value=\" 1 \"/><PARAM id=\"baseFreq\" value=\"+333\"/>"
                               "<PARAM id=\"binauralFreq\" value=\" 7.5\"/><PARAM id=\"levelDb\" value=\"-12.5 \"/>"); },
          Values { 1.0f, 333.0f, 7.5f, -12.5f } },
        { "ValuesSnapToTheirSteps", []
          { return withParams ("<PARAM id=\"preset\" value=\"1.7\"/><PARAM id=\"baseFreq\" value=\"333.4\"/>"
                               "<PARAM id=\"binauralFreq\" value=\"12.34\"/><PARAM id=\"levelDb\" value=\"-12.34\"/>"); },
          Values { 2.0f, 333.0f, 12.3f, -12.3f } },
        { "MissingParamsTakeTheirDefaults", []
          { return withParams ("<PARAM id=\"baseFreq\" value=\"333\"/><PARAM id=\"levelDb\"/>"); },
          Values { 0.0f, 333.0f, 20.0f, -24.0f } },
        { "LastEntryForAParameterWins", []
          { return withParams ("<PARAM id=\"levelDb\" value=\"-3\"/><PARAM id=\"baseFreq\" value=\"333\"/><PARAM id=\"levelDb\" value=\"-50\"/>"); },
          Values { 0.0f, 333.0f, 20.0f, -50.0f } },
        { "OnlyParamEntriesAreRead", []
          { return withParams ("<PARAM id=\"baseFreq\" value=\"333\"/><OTHER id=\"levelDb\" value=\"-3\"/>"); },
          Values { 0.0f, 333.0f, 20.0f, -24.0f } },
        { "NoParamsAtAllMeansDefaults", []
          { return state_blocks::envelope ("<PARAMETERS/>"); },
          state_blocks::defaults },
    };

    // Size 8 is the whole front of the envelope with no text behind it; anything shorter cuts into
    // the magic or the length. Each lambda copies its own size.
    for (size_t size = 1; size <= 8; ++size)
        blocks.push_back ({ "FirstBytes" + std::to_string (size), [=]
                            { return firstBytes (size); },
                            {} });

    return blocks;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OddBlock; without it a failure would print the parameter as raw bytes.
void PrintTo (const OddBlock& block, std::ostream* out) { *out << block.name; }

class OddBlocks : public testing::TestWithParam<OddBlock>
{
};

TEST_P (OddBlocks, LeaveTheValuesValueTreeStateRulesGive)
{
    ProcessorDriver driver;
    setAll (driver, elsewhere);
    // Read back, not copied from elsewhere, since expectIdentical leaves no room for rounding by
    // the parameters.
    const auto before = valuesOf (driver);

    restore (driver, GetParam().make());

    if (GetParam().result.has_value())
        expectValues (valuesOf (driver), *GetParam().result);
    else
        expectIdentical (valuesOf (driver), before);

    // Parameters that read back well do not show whether a bad number reached the sound, so the
    // samples are checked too.
    expectPlaysFiniteAudio (driver);

    // The next save holds the four parameters and nothing else from the block.
    const auto saved = save (driver);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // Four children together with a match for each of the four ids mean that each parameter is
    // there exactly once.
    EXPECT_EQ (xml->getNumChildElements(), 4);

    for (const auto* id : Values::ids)
        EXPECT_NE (xml->getChildByAttribute ("id", id), nullptr) << id;

    ProcessorDriver next;
    restore (next, saved);
    expectIdentical (valuesOf (next), valuesOf (driver));
}

INSTANTIATE_TEST_SUITE_P (State,
                          OddBlocks,
                          testing::ValuesIn (oddBlocks()),
                          [] (const testing::TestParamInfo<OddBlock>& test)
                          { return test.param.name; });

//==============================================================================
TEST (State, ValuesThatHoldNoFiniteNumberKeepThePlayingValue)
{
    // Some of these begin with a readable number: a parser that stopped at the first odd character
    // would take 12 from "12abc", -3 from "-3 dB" and 1 from "1,5". 1e999 is beyond the largest
    // double, about 1.8e308, so a parser that accepts it ends up with an infinity.
    const char* damagedValues[] = { "abc", "", "inf", "-inf", "+inf", "1e999", "-1e999", "nan", "12abc", "x12", "-3 dB", "1,5", "--3", "+-3" };
    const Values playing { 2.0f, 321.0f, 7.5f, -12.3f };

    for (size_t parameter = 0; parameter < Values::ids.size(); ++parameter)
    {
        for (const auto* value : damagedValues)
        {
            SCOPED_TRACE (juce::String (Values::ids[parameter]) + "=\"" + value + "\"");
            ProcessorDriver driver;
            setAll (driver, playing);
            // 9600 frames are 200 ms at 48 kHz, well past the 2400-frame level ramp, so the peak
            // is measured on a steady tone.
            driver.render (9600);
            const auto peakBefore = driver.block (4800).getMagnitude (0, 4800);

            // The block names only the parameter under test, so the other three fall back to their
            // defaults, and only the damaged one is compared afterwards.
            restore (driver, state_blocks::envelope (juce::String ("<PARAMETERS><PARAM id=\"") + Values::ids[parameter] + "\" value=\"" + value + "\"/></PARAMETERS>"));

            EXPECT_FLOAT_EQ (driver.get (Values::ids[parameter]), playing[parameter]);
            driver.render (9600);
            // An upper bound, not equality: when another parameter is the damaged one, levelDb is
            // missing from the block and drops from -12.3 to its default of -24 dB. When levelDb
            // is damaged the level stays but the frequencies change, so the sampled peak may fall
            // slightly higher; the factor allows for that.
            EXPECT_LE (driver.block (4800).getMagnitude (0, 4800), peakBefore * 1.0001f);
        }
    }
}

//==============================================================================
TEST (State, RestoreBetweenPlayedBlocksChangesTheToneAtTheNextBlock)
{
    ProcessorDriver driver;
    driver.render (1000, { 1000 });

    // The level is the one already playing, so no ramp blurs the comparison; only the frequencies
    // change.
    restore (driver, savedWith ({ 0.0f, 300.0f, 10.0f, -24.0f }));
    const auto next = driver.render (48000, { 48000 });

    const auto gain = std::pow (10.0, -1.2);
    // 200 Hz for 1000 frames at 48 kHz is 4.1667 turns, so the left channel starts the new tone a
    // sixth of a turn in, where the old one left off.
    const auto leftPhase = twoPi * 200.0 * 1000.0 / 48000.0;
    const auto rightPhase = twoPi * 220.0 * 1000.0 / 48000.0;

    // The first samples show that the phase carries on and the new frequency holds from frame 0;
    // the measurements after the loop cover the whole second, and a failed one counts as 0 Hz.
    for (size_t n = 0; n < 4; ++n)
    {
        EXPECT_NEAR (next[0][n], gain * std::sin (leftPhase + twoPi * 300.0 * (double) n / 48000.0), 1.0e-6) << n;
        EXPECT_NEAR (next[1][n], gain * std::sin (rightPhase + twoPi * 310.0 * (double) n / 48000.0), 1.0e-6) << n;
    }

    EXPECT_NEAR (tone_analysis::measureFrequency (next[0].data(), next[0].size(), 48000.0).value_or (0.0), 300.0, 0.001);
    EXPECT_NEAR (tone_analysis::measureFrequency (next[1].data(), next[1].size(), 48000.0).value_or (0.0), 310.0, 0.001);
}

//==============================================================================
/** What happens between the first played stretch and the next: the order of stops, restores
    and level changes that decides whether the next played block glides.
*/
struct LevelScenario
{
    const char* name;
    std::function<void (ProcessorDriver&)> inBetween;
    // True if the level has to ramp from the gain held so far, false if it has to be at its new
    // value from the first sample.
    bool glides;
};

void PrintTo (const LevelScenario& scenario, std::ostream* out) { *out << scenario.name; }

// Tone and beat equal the defaults, so only the level changes and the phase the test expects stays
// that of a 200 Hz tone. At 0 dB the gain aimed for is 1.
const auto savedAtZeroDb = []
{ return savedWith ({ 0.0f, 200.0f, 20.0f, 0.0f }); };

class RestoredLevel : public testing::TestWithParam<LevelScenario>
{
};

// Generator.ResumedPlaybackGlidesFromTheHeldGain covers a level set by automation while stopped.
TEST_P (RestoredLevel, NextPlayedBlockStartsAtTheSavedLevelOnlyWhenRestoredWhileSilent)
{
    ProcessorDriver driver;
    const auto played = 512;
    driver.render (played);

    GetParam().inBetween (driver);
    driver.playHead.playing = true;
    const auto left = driver.render (4800, { 4800 })[0];

    const auto held = std::pow (10.0, -1.2);
    // The ramp lasts 2400 frames, 50 ms at 48 kHz: from about 0.063 to 1 in steps of about
    // 0.00039.
    const auto step = (1.0 - held) / 2400.0;

    for (size_t n = 0; n < left.size(); ++n)
    {
        // Counts on from frame 512 whatever came in between, so the test also fails if silent
        // blocks move the phase.
        const auto sine = std::sin (twoPi * 200.0 * (double) (played + (int) n) / 48000.0);
        // The first frame is already one step above the held gain, and frame 2399 reaches 1.
        const auto expected = GetParam().glides ? std::min (1.0, held + step * (double) (n + 1)) : 1.0;

        // Near a zero crossing the division by the sine would magnify rounding errors, so those
        // samples are left out.
        if (std::abs (sine) > 0.2)
        {
            ASSERT_NEAR ((double) left[n] / sine, expected, 1.0e-4) << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (State,
                          RestoredLevel,
                          testing::Values (LevelScenario { "RestoredWhileStopped",
                                                           [] (ProcessorDriver& d)
                                                           {
                                                               d.playHead.playing = false;
                                                               // This silent block lets the processor see that
                                                               // playback has stopped; the next scenario leaves it
                                                               // out and expects a glide.
                                                               d.block (512);
                                                               restore (d, savedAtZeroDb());
                                                               d.block (512);
                                                           },
                                                           false },
                                           // With no silent block between the stop and the restore, the processor
                                           // cannot tell this restore from one during playback.
                                           LevelScenario { "RestoredAfterAStopBeforeAnySilentBlock",
                                                           [] (ProcessorDriver& d)
                                                           {
                                                               d.playHead.playing = false;
                                                               restore (d, savedAtZeroDb());
                                                           },
                                                           true },
                                           LevelScenario { "RestoredWithoutAPlayHead",
                                                           [] (ProcessorDriver& d)
                                                           {
                                                               d.processor.setPlayHead (nullptr);
                                                               d.block (512);
                                                               restore (d, savedAtZeroDb());
                                                               // Put back because the test restarts playback
                                                               // through this play head, which has no effect while
                                                               // it is detached.
                                                               d.processor.setPlayHead (&d.playHead);
                                                           },
                                                           false },
                                           LevelScenario { "RestoredWhilePlaying",
                                                           [] (ProcessorDriver& d)
                                                           { restore (d, savedAtZeroDb()); },
                                                           true },
                                           LevelScenario { "SetWhileStoppedWithAFailedRestore",
                                                           [] (ProcessorDriver& d)
                                                           {
                                                               d.playHead.playing = false;
                                                               d.block (512);
                                                               // The level changes while stopped, but the restore
                                                               // that follows is refused for its root element, so
                                                               // it must not count as one: the change glides from
                                                               // the held gain.
                                                               d.set ("levelDb", 0.0f);
                                                               restore (d, state_blocks::envelope ("<STATE/>"));
                                                           },
                                                           true },
                                           LevelScenario { "RestoredWhileStoppedThenSetWhilePlaying",
                                                           [] (ProcessorDriver& d)
                                                           {
                                                               d.playHead.playing = false;
                                                               restore (d, savedWith (state_blocks::defaults));
                                                               d.block (512);
                                                               d.playHead.playing = true;
                                                               // A played block without frames comes first after
                                                               // the restore. The level set after it is an ordinary
                                                               // change during playback and has to glide; if the
                                                               // restore's jump outlasted the empty block, the
                                                               // level would leap to 0 dB at once.
                                                               d.block (0);
                                                               d.set ("levelDb", 0.0f);
                                                           },
                                                           true }),
                          [] (const testing::TestParamInfo<LevelScenario>& test)
                          { return std::string (test.param.name); });
} // namespace
