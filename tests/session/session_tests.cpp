// The session model: reading session files and their errors, times, and the value of every
// setting and of the noise bed at any time (glides, jumps, holds, defaults, fixed settings).

#include "session.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// A failed parse is recorded as a test failure but does not stop the test: the caller then gets a
// default-constructed session, because the empty result must not be dereferenced. The checks that
// follow may therefore fail too, and the first message, with the parser's error, is the one to
// read.
session::Session parsed (const std::string& text)
{
    auto result = session::parse (text, "test.kses");
    EXPECT_TRUE (result) << result.error;
    return result ? *result.session : session::Session();
}

// One row of a value table. Rows are written as bare braces, so the order of the fields matters: {
// 30.0, 13.0, 225.0, -25.0 } means that at 30 s the beat is 13 Hz, the tone 225 Hz and the level
// -25 dB.
struct Expected
{
    double seconds, beatHz, toneHz, levelDb;
};

// Samples the session at each row's time and compares all three settings, so a row also proves
// that the settings a test does not change stay put. The tolerance of 1e-9 leaves room for
// rounding in the glides' arithmetic and for nothing audible. The noise bed is not compared here.
void expectValues (const session::Session& s, const std::vector<Expected>& table)
{
    for (const auto& row : table)
    {
        const auto values = s.valuesAt (row.seconds);
        EXPECT_NEAR (values.beatHz, row.beatHz, 1e-9) << "at " << row.seconds << " s";
        EXPECT_NEAR (values.toneHz, row.toneHz, 1e-9) << "at " << row.seconds << " s";
        EXPECT_NEAR (values.levelDb, row.levelDb, 1e-9) << "at " << row.seconds << " s";
    }
}
} // namespace

//==============================================================================
TEST (SessionTime, ReadsSecondsMinutesAndHours)
{
    // The leading part may pass 59, the parts after a colon may not: 75:00 is 75 * 60 = 4500 s,
    // and 1:05:00 is 3600 + 5 * 60 = 3900 s. A fraction is taken on the seconds, as in 2:00:30.5 =
    // 7200 + 30.5.
    const std::vector<std::pair<std::string, double>> good {
        { "0", 0.0 },
        { "90", 90.0 },
        { "12.5", 12.5 },
        { "1:30", 90.0 },
        { "0:07.25", 7.25 },
        { "75:00", 4500.0 },
        { "1:05:00", 3900.0 },
        { "2:00:30.5", 7230.5 },
    };

    for (const auto& [text, seconds] : good)
    {
        const auto time = session::parseTime (text);
        // Stops the test at the first text that gives no time, since the next line dereferences
        // the result.
        ASSERT_TRUE (time.has_value()) << text;
        EXPECT_DOUBLE_EQ (*time, seconds) << text;
    }

    // Each text breaks one rule of the time format: a part after a colon has two digits and stays
    // below 60, only the seconds take a fraction, there are at most three parts and none is empty,
    // and signs, exponents, nan, inf and trailing letters are refused.
    for (const auto* bad : { "", "-5", "1:3", "1:60", "1:5:00", "1:00:60", "1.5:00", "1:2:3:4", "abc", "1:", ":30", "1e3", "nan", "inf", "1:30x" })
        EXPECT_FALSE (session::parseTime (bad).has_value()) << bad;
}

TEST (SessionTime, FormatsForPeople)
{
    EXPECT_EQ (session::formatTime (0.0), "0:00");
    EXPECT_EQ (session::formatTime (90.0), "1:30");
    EXPECT_EQ (session::formatTime (3900.0), "1:05:00");
    EXPECT_EQ (session::formatTime (7.5), "0:07.5");

    // What is formatted must parse back to the same number of seconds. The list covers both sides
    // of the change from minutes to hours (3599 and 3600) and fractions that a double holds
    // exactly.
    for (const auto seconds : { 0.0, 59.0, 61.25, 3599.0, 3600.0, 36000.5 })
        EXPECT_DOUBLE_EQ (*session::parseTime (session::formatTime (seconds)), seconds);
}

//==============================================================================
TEST (SessionTimeline, GlidesBetweenPointsAndHoldsAfterTheLast)
{
    // The second line names only the beat, so tone and level have no point at 1:00 and glide
    // straight from 0 to 120 s. At 30 s the beat is half way to its point, 20 - 14 / 2 = 13, while
    // the tone is a quarter of the way, 200 + 100 / 4 = 225, and the level likewise, -30 + 20 / 4
    // = -25.
    const auto s = parsed ("0:00 beat 20 tone 200 level -30\n"
                           "1:00 beat 6 Hz\n"
                           "2:00 tone 300Hz level -10 dB\n");

    // With no end line, the length is the time of the last point.
    EXPECT_DOUBLE_EQ (s.lengthSeconds(), 120.0);
    EXPECT_FALSE (s.hasEnd());
    expectValues (s, { { 0.0, 20.0, 200.0, -30.0 }, { 30.0, 13.0, 225.0, -25.0 }, // each setting glides between its own points
                       { 60.0, 6.0, 250.0, -20.0 },
                       { 90.0, 6.0, 275.0, -15.0 },
                       { 120.0, 6.0, 300.0, -10.0 },
                       { 500.0, 6.0, 300.0, -10.0 } }); // held after the last point
}

TEST (SessionTimeline, JumpHoldsThenStepsAndEqualTimesStep)
{
    // A jump holds the earlier value right up to its time, so the beat is still 10 at 9.999 s and
    // 20 at 10 s. At 20 s two points share one time: the first ends the glide from 20 to 30, the
    // second steps to 4, and at exactly 20 s the later one counts. From there the glide to 8
    // passes 6 at 25 s.
    const auto s = parsed ("0 beat 10\n"
                           "10 jump beat 20\n"
                           "20 beat 30\n"
                           "20 jump beat 4\n"
                           "30 beat 8\n");

    expectValues (s, { { 9.999, 10.0, 200.0, -24.0 }, { 10.0, 20.0, 200.0, -24.0 }, { 15.0, 25.0, 200.0, -24.0 }, { 19.999, 29.999, 200.0, -24.0 }, { 20.0, 4.0, 200.0, -24.0 }, { 25.0, 6.0, 200.0, -24.0 } });
}

TEST (SessionTimeline, SettingsStartAtTheDefaultsAndGlideToTheirFirstPoint)
{
    // A setting without a point at 0 s starts from its default there, so the level glides from -24
    // to -12 and is at -18 after 30 s. The tone's only point is a jump, so it keeps its default of
    // 200 until 2:00 instead of gliding to 400. The beat has no point and stays at 20.
    const auto s = parsed ("# no point at 0:00\n"
                           "\n"
                           "   1:00   level -12   # a comment after a point\n"
                           "2:00 jump tone 400\n");

    expectValues (s, { { 0.0, 20.0, 200.0, -24.0 }, { 30.0, 20.0, 200.0, -18.0 }, { 60.0, 20.0, 200.0, -12.0 }, { 119.0, 20.0, 200.0, -12.0 }, { 120.0, 20.0, 400.0, -12.0 } });
}

TEST (SessionTimeline, PresetAndBandWordsSetTheBeat)
{
    const auto beatOfLine = [] (std::string word)
    { return parsed ("0 " + word + "\n").valuesAt (0.0).beatHz; };

    // Going through the table itself means a preset added there is tested without a change here.
    // The upper-case copy shows that the words are read without regard to case.
    for (const auto& preset : plugin_facts::presetTable)
    {
        std::string shouted = preset.word;
        std::transform (shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
        EXPECT_DOUBLE_EQ (beatOfLine (preset.word), preset.beatHz) << preset.word;
        EXPECT_DOUBLE_EQ (beatOfLine (shouted), preset.beatHz) << shouted;
    }

    for (const auto& band : plugin_facts::bands)
    {
        EXPECT_DOUBLE_EQ (beatOfLine (band.word), band.typicalBeatHz) << band.word;
        // Compares addresses, not contents: bandOf must return a reference to the entry in the
        // table, and a band's typical beat must lie within that same band.
        EXPECT_EQ (&plugin_facts::bandOf (band.typicalBeatHz), &band) << band.word;
    }
}

TEST (SessionTimeline, EndSetsTheLengthAndValuesHoldUntilIt)
{
    // The last beat point is at 300 s, so only the end line can make the length 1800 s, and the 6
    // Hz of theta holds for the 25 minutes between. A time before the start gives the value at the
    // start.
    const auto s = parsed ("0 beat 20\n5:00 theta\n30:00 end\n");

    EXPECT_TRUE (s.hasEnd());
    EXPECT_DOUBLE_EQ (s.lengthSeconds(), 1800.0);
    EXPECT_DOUBLE_EQ (s.valuesAt (1799.0).beatHz, 6.0);
    EXPECT_DOUBLE_EQ (s.valuesAt (-1.0).beatHz, 20.0);
}

TEST (SessionTimeline, WindowsLineEndsAndRangeEdgesAreAccepted)
{
    // The carriage return before each line feed must not become part of the last word, here the
    // level's number. The values are the lowest and highest that each setting takes, so both
    // limits are inclusive.
    const auto s = parsed ("0 beat 0.5 tone 100 level -60\r\n10 beat 40 tone 500 level 0\r\n");
    expectValues (s, { { 0.0, 0.5, 100.0, -60.0 }, { 10.0, 40.0, 500.0, 0.0 } });
}

TEST (SessionTimeline, HoldingASettingKeepsTheSessionsLength)
{
    // The 600 s come from the beat's own last point, which the hold overrides, so the length has
    // to survive the loss of the point that set it. Without the hold the beat at 300 s would be
    // half way from 20 to 4, which is 12, not 7.
    auto s = parsed ("0 beat 20\n10:00 beat 4\n");
    EXPECT_FALSE (s.isHeld (session::Setting::beat));
    s.hold (session::Setting::beat, 7.0);
    EXPECT_DOUBLE_EQ (s.lengthSeconds(), 600.0);
    EXPECT_DOUBLE_EQ (s.valuesAt (300.0).beatHz, 7.0);
    EXPECT_TRUE (s.isHeld (session::Setting::beat));
    EXPECT_FALSE (s.isHeld (session::Setting::tone)); // at its default, not held by anything

    // With an end line the length is the end's 1200 s, not the last point's 600 s, and a hold
    // leaves that alone as well.
    auto withEnd = parsed ("0 beat 20\n10:00 beat 4\n20:00 end\n");
    withEnd.hold (session::Setting::beat, 7.0);
    EXPECT_DOUBLE_EQ (withEnd.lengthSeconds(), 1200.0);
}

TEST (SessionTimeline, FixedSessionHoldsItsValuesForever)
{
    // The values are given in the order beat, tone, level. A fixed session has a length of zero,
    // so a caller cannot take its playing time from it.
    const auto s = session::Session::fixed ({ 6.0, 180.0, -18.0 });
    EXPECT_DOUBLE_EQ (s.lengthSeconds(), 0.0);
    expectValues (s, { { 0.0, 6.0, 180.0, -18.0 }, { 3600.0, 6.0, 180.0, -18.0 } });

    auto changed = parsed ("0 beat 20\n60 beat 10\n");
    // Fixing replaces the setting's points by a single one: the glide from 20 to 10 would give 15
    // at 30 s, but the value is now 7 throughout.
    changed.fix (session::Setting::beat, 7.0);
    EXPECT_DOUBLE_EQ (changed.valuesAt (30.0).beatHz, 7.0);
    EXPECT_EQ (changed.pointsOf (session::Setting::beat).size(), 1u);
}

TEST (SessionTimeline, PointsAddedInCodeReplaceOnlyTheDefaultStart)
{
    // A new session already holds a default start point for each setting. The first point added at
    // 0 s takes that point's place; the second at 0 s is kept beside it as a step, which makes
    // three beat points with the one at 10 s. The step's later value, 12, is where the glide
    // starts, so 5 s gives (12 + 2) / 2 = 7.
    session::Session s;
    s.addPoint (session::Setting::beat, { 0.0, 10.0, false, 0 });
    s.addPoint (session::Setting::beat, { 0.0, 12.0, false, 0 });
    s.addPoint (session::Setting::beat, { 10.0, 2.0, false, 0 });
    s.setEnd (20.0);

    EXPECT_EQ (s.pointsOf (session::Setting::beat).size(), 3u);
    // The tone was given no point, so its default start point must still be there.
    EXPECT_EQ (s.pointsOf (session::Setting::tone).size(), 1u);
    EXPECT_DOUBLE_EQ (s.lengthSeconds(), 20.0);
    expectValues (s, { { 0.0, 12.0, 200.0, -24.0 }, { 5.0, 7.0, 200.0, -24.0 }, { 15.0, 2.0, 200.0, -24.0 } });
}

TEST (SessionTimeline, PointsRememberTheirLines)
{
    const auto s = parsed ("# header\n0 beat 10\n\n1:00 jump beat 12 tone 250\n");
    const auto& beat = s.pointsOf (session::Setting::beat);

    ASSERT_EQ (beat.size(), 2u);
    EXPECT_EQ (beat[0].line, 2);
    EXPECT_EQ (beat[1].line, 4);
    EXPECT_TRUE (beat[1].jump);
    EXPECT_EQ (s.pointsOf (session::Setting::tone).size(), 2u); // the default start point and line 4
}

//==============================================================================
TEST (SessionNoise, ColoursSwitchAtTheirPointsAndTheLevelGlides)
{
    using noise_and_fades::NoiseColour;
    // Passed to noiseAt as the noise to use for whatever part the session leaves open. Its colour
    // and level differ from the session's defaults, so a result shows which of the two it came
    // from.
    const session::Noise own { NoiseColour::pink, -33.0 };

    struct Case
    {
        std::string text;
        double seconds;
        NoiseColour colour;
        double levelDb;
    };

    // The colour cannot glide, so it changes only at its point, while the level moves on its own
    // from the default of -40 dB. With brown at -50 dB at 1:00, the level at 30 s is -45 dB and
    // the colour still white; at 59.9 s it is -40 - 10 * 59.9 / 60 = -49.98333. With brown at -20
    // dB at 30 s, the level at 29 s is -40 + 20 * 29 / 30 = -20.666667, though no noise plays yet.
    const std::vector<Case> cases {
        // No noise in the session: the listener's or the command line's plays.
        { "0 beat 10\n", 5.0, NoiseColour::pink, -33.0 },
        // A colour from 0 s; the level starts at its default and glides to its first point.
        { "0 beat 10 noise white\n1:00 noise brown -50 dB\n", 30.0, NoiseColour::white, -45.0 },
        { "0 beat 10 noise white\n1:00 noise brown -50 dB\n", 59.9, NoiseColour::white, -49.98333 },
        { "0 beat 10 noise white\n1:00 noise brown -50 dB\n", 60.0, NoiseColour::brown, -50.0 },
        { "0 beat 10 noise white\n1:00 noise brown -50 dB\n", 600.0, NoiseColour::brown, -50.0 },
        // A level alone keeps the listener's colour; the level alone glides, and jump steps.
        { "0 noise -30dB\n10 noise -50\n", 5.0, NoiseColour::pink, -40.0 },
        { "0 noise -30\n10 jump noise -50\n", 9.9, NoiseColour::pink, -30.0 },
        { "0 noise -30\n10 jump noise -50\n", 10.0, NoiseColour::pink, -50.0 },
        // No noise before the first colour, and off turns it off; words are not case-sensitive.
        { "0 beat 10\n30 NOISE Brown -20 DB\n1:00 noise off\n", 29.0, NoiseColour::none, -20.666667 },
        { "0 beat 10\n30 NOISE Brown -20 DB\n1:00 noise off\n", 30.0, NoiseColour::brown, -20.0 },
        { "0 beat 10\n30 NOISE Brown -20 DB\n1:00 noise off\n", 60.0, NoiseColour::none, -20.0 },
        // The range's edges.
        { "0 noise white -90\n1 noise -18 dB\n", 0.0, NoiseColour::white, -90.0 },
        { "0 noise white -90\n1 noise -18 dB\n", 1.0, NoiseColour::white, -18.0 },
    };

    for (const auto& c : cases)
    {
        const auto noise = parsed (c.text).noiseAt (c.seconds, own);
        EXPECT_EQ (noise.colour, c.colour) << c.text << " at " << c.seconds;
        // The tolerance is wider than for the other settings because some expected levels in the
        // table are rounded to a few decimals.
        EXPECT_NEAR (noise.levelDb, c.levelDb, 1.0e-4) << c.text << " at " << c.seconds;
    }

    EXPECT_DOUBLE_EQ (parsed ("0 beat 10\n30 noise pink\n1:00 noise off\n").lengthSeconds(), 60.0) << "noise points count in the length";
}

TEST (SessionNoise, HoldingAPartOfTheNoiseKeepsTheOtherAndTheLength)
{
    using noise_and_fades::NoiseColour;
    auto s = parsed ("0 beat 10 noise white -30\n1:00 noise brown -50\n");
    // An empty optional leaves that part of the noise as the session has it. Only the level is
    // held here, so the colour still changes from white to brown at 60 s, and the level at 30 s is
    // -20 dB instead of the glide's -40.
    s.holdNoise (std::nullopt, -20.0);

    EXPECT_DOUBLE_EQ (s.lengthSeconds(), 60.0);
    EXPECT_EQ (s.noiseAt (30.0).colour, NoiseColour::white);
    EXPECT_EQ (s.noiseAt (60.0).colour, NoiseColour::brown);
    EXPECT_DOUBLE_EQ (s.noiseAt (30.0).levelDb, -20.0);
    EXPECT_TRUE (s.isHeld (session::NoisePart::level));
    EXPECT_FALSE (s.isHeld (session::NoisePart::colour));

    // NoiseColour::none is a colour like the others here and holds the noise off; it is not the
    // same as the empty optional. The level's hold from before is left alone, and the colour's two
    // points become one.
    s.holdNoise (NoiseColour::none, std::nullopt);
    EXPECT_EQ (s.noiseAt (60.0).colour, NoiseColour::none);
    EXPECT_EQ (s.noisePointsOf (session::NoisePart::colour).size(), 1u);
}

//==============================================================================
TEST (SessionErrors, NameTheFileTheLineAndTheProblem)
{
    const std::vector<std::pair<std::string, std::string>> cases {
        { "0 beat 20\n0:30 beat 10\n0:20 beat 5\n", "s.kses:3: time 0:20 is earlier than the line before (0:30)" },
        { "0 beat 41\n", "s.kses:1: beat 41 is out of range: beat takes 0.5 to 40 Hz" },
        { "0 beat 0.4\n", "s.kses:1: beat 0.4 is out of range: beat takes 0.5 to 40 Hz" },
        { "0 tone 99\n", "s.kses:1: tone 99 is out of range: tone takes 100 to 500 Hz" },
        { "\n\n0 level 5\n", "s.kses:3: level 5 is out of range: level takes -60 to 0 dB" },
        { "0 level -61 dB\n", "s.kses:1: level -61 is out of range: level takes -60 to 0 dB" },
        { "0 beat 20 louder\n", "s.kses:1: unknown word \"louder\"" },
        { "soon beat 20\n", "s.kses:1: a line starts with a time (90, 1:30 or 1:05:00), not \"soon\"" },
        { "0 beat\n", "s.kses:1: beat needs a value in Hz" },
        { "0 beat fast\n", "s.kses:1: beat needs a number, not \"fast\"" },
        { "0 level -10Hz\n", "s.kses:1: level needs a number, not \"-10Hz\"" },
        { "0 beat 20 theta\n", "s.kses:1: theta sets the beat a second time on this line" },
        { "0 jump jump beat 3\n", "s.kses:1: jump given twice" },
        { "0:30\n", "s.kses:1: a time needs a setting, a preset, a band, noise or end after it" },
        { "5 jump\n", "s.kses:1: a time needs a setting, a preset, a band, noise or end after it" },
        { "0:30 beat 8\n0:30 beat 6\n0:30 beat 5\n", "s.kses:2: beat is given at 0:30 already (line 1): to step there from it, write jump on this line" },
        { "0 beat 10\n20 beat 30\n20 jump beat 4\n20 jump beat 5\n", "s.kses:4: beat is given at 0:20 already (lines 2 and 3)" },
        { "0 noise pink\n0:30 noise brown\n0:30 noise white\n", "s.kses:3: noise colour is given at 0:30 already (line 2)" },
        { "0 noise\n", "s.kses:1: noise needs a colour (off, white, pink or brown) or a level in dB" },
        { "0 beat 10 noise blue\n", "s.kses:1: noise needs a colour (off, white, pink or brown) or a level in dB, not \"blue\"" },
        { "0 noise beat 10\n", "s.kses:1: noise needs a colour (off, white, pink or brown) or a level in dB, not \"beat\"" },
        { "0 noise -1e1\n", "s.kses:1: noise needs a colour (off, white, pink or brown) or a level in dB, not \"-1e1\"" },
        { "0 beat 10\n1:00 noise pink -95 dB\n", "s.kses:2: noise -95 is out of range: noise takes -90 to -18 dB" },
        { "0 noise 0.5dB\n", "s.kses:1: noise 0.5 is out of range: noise takes -90 to -18 dB" },
        { "0 noise brown -10 dB\n", "s.kses:1: noise -10 is out of range: noise takes -90 to -18 dB" },
        { "0 noise pink -40 Hz\n", "s.kses:1: unknown word \"Hz\"" },
        { "0 noise pink purple\n", "s.kses:1: unknown word \"purple\"" },
        { "0 noise pink noise -30\n", "s.kses:1: noise given a second time on this line" },
        { "1:00 end beat 3\n", "s.kses:1: end stands alone on its line" },
        { "1:00 end\n2:00 beat 3\n", "s.kses:2: nothing may follow the end (line 1)" },
        { "1:00 beat 3\n0:30 end\n", "s.kses:2: time 0:30 is earlier than the line before (1:00)" },
        { "0 beat 20\n99999999999999999999 beat 10\n", "s.kses:2: time 99999999999999999999 is past 24:00:00: a session lasts at most 24 hours" },
        { "0 beat 20\n" + std::string (400, '9') + " beat 10\n", "s.kses:2: a line starts with a time (90, 1:30 or 1:05:00), not \"" + std::string (40, '9') + "...\"" },
        { "0 beat 20\n1000:00:00 end\n", "s.kses:2: time 1000:00:00 is past 24:00:00: a session lasts at most 24 hours" },
        { "0 beat 20\n24:00:00.5 end\n", "s.kses:2: time 24:00:00.5 is past 24:00:00: a session lasts at most 24 hours" },
        { "0x14 beat 20\n", "s.kses:1: a line starts with a time (90, 1:30 or 1:05:00), not \"0x14\"" },
        { "1.2.3 beat 20\n", "s.kses:1: a line starts with a time (90, 1:30 or 1:05:00), not \"1.2.3\"" },
        { "0 beat 0x14\n", "s.kses:1: beat needs a number, not \"0x14\"" },
        { "0 beat 1e1\n", "s.kses:1: beat needs a number, not \"1e1\"" },
        { "0 beat inf\n", "s.kses:1: beat needs a number, not \"inf\"" },
        { "0 beat 40.00001\n", "s.kses:1: beat 40.00001 is out of range: beat takes 0.5 to 40 Hz" },
        { "0 level -61.50dB\n", "s.kses:1: level -61.50 is out of range: level takes -60 to 0 dB" },
        { "0 beat 20 lou\x01"
          "d\xff\n",
          "s.kses:1: unknown word \"lou\\x01d\\xFF\"" },
        { "", "s.kses: the session has no point in time: give a time and a setting, for example 0:00 beat 10" },
        { "# only a comment\n\n   \n", "s.kses: the session has no point in time: give a time and a setting, for example 0:00 beat 10" },
        { "\n5:00 end\n", "s.kses:2: the session has no point before its end: give a time and a setting, for example 0:00 beat 10" },
    };

    for (const auto& [text, error] : cases)
    {
        const auto result = session::parse (text, "s.kses");
        EXPECT_FALSE (result) << text;
        // Compares the full text, so a change to any wording, range or quoting in the parser's
        // messages has to be made in the table as well. A session with no point at all has no line
        // to name, so its message carries the file name alone.
        EXPECT_EQ (result.error, error) << text;
    }
}

TEST (SessionErrors, AFileThatCannotBeReadIsNamedAndToldApartFromAMistake)
{
    // One path does not exist and the other is a folder. A folder can often be opened like a file
    // and fails only when it is read, so checking that the file opened would not be enough.
    for (const auto* path : { "/nonexistent/folder/x.kses", "/tmp" })
    {
        const auto result = session::parseFile (path);
        EXPECT_FALSE (result);
        EXPECT_TRUE (result.unreadable) << path;
        EXPECT_EQ (result.error, std::string (path) + ": cannot read the file");
    }

    // The text was read and is merely wrong, so the flag stays false; callers can tell the two
    // failures apart by it without looking at the message.
    EXPECT_FALSE (session::parse ("0 beat 99\n", "s.kses").unreadable);
}

TEST (SessionText, AByteOrderMarkIsIgnored)
{
    // The literal is split after the mark because a hex escape takes every hex digit that follows:
    // joined up, the 0 of the time would become part of \xBF.
    const auto result = session::parse ("\xEF\xBB\xBF"
                                        "0 beat 7\n",
                                        "s.kses");
    ASSERT_TRUE (result) << result.error;
    EXPECT_DOUBLE_EQ (result.session->valuesAt (0.0).beatHz, 7.0);
}

TEST (SessionText, NumbersAreDecimalsAndNothingElse)
{
    // A number is an optional sign, digits, and optionally a point with digits on both sides.
    // Spaces, hexadecimal, exponents, inf and nan, which the standard library's conversions would
    // accept in part or in full, give no value.
    const std::vector<std::pair<std::string, std::optional<double>>> cases {
        { "7", 7.0 },
        { "-18", -18.0 },
        { "+3", 3.0 },
        { "0.5", 0.5 },
        { "007.250", 7.25 },
        { "", std::nullopt },
        { "-", std::nullopt },
        { ".5", std::nullopt },
        { "5.", std::nullopt },
        { "1.2.3", std::nullopt },
        { "5-3", std::nullopt },
        { "--5", std::nullopt },
        { " 5", std::nullopt },
        { "5 ", std::nullopt },
        { "0x14", std::nullopt },
        { "1e3", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { std::string (400, '9'), std::nullopt }, // too large for a double
    };

    // Compares the optionals themselves, so an empty result equals only an expected empty one and
    // can never pass for zero.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (session::parseNumber (text), expected) << text;
}

TEST (SessionText, PrintableEscapesControlAndBrokenBytesAndKeepsUtf8)
{
    EXPECT_EQ (session::printable ("plain text"), "plain text");
    // The two-byte letters pass through whole. The literal is split before the e, which would
    // otherwise be read as one more digit of \x9F.
    EXPECT_EQ (session::printable ("gr\xC3\xB6\xC3\x9F"
                                   "e"),
               "gr\xC3\xB6\xC3\x9F"
               "e"); // UTF-8 stays
    // Control bytes become \x and two upper-case hex digits, so a session's text cannot send
    // escape sequences to a terminal through an error message. The final \xC3 starts a two-byte
    // character that never comes, so it is escaped too.
    EXPECT_EQ (session::printable ("a\tb\x1b[31m\xC3"), "a\\x09b\\x1B[31m\\xC3");
    // Long text is cut to 40 characters and marked with three dots.
    EXPECT_EQ (session::printable (std::string (100, 'x')), std::string (40, 'x') + "...");
}

//==============================================================================
TEST (SessionParameters, FixedSettingsByParameterId)
{
    struct Case
    {
        std::string id, value;
        // Empty where the parameter must be refused; the expected value then goes unused and only
        // the error counts.
        std::optional<session::Setting> setting;
        double expected;
        std::optional<std::size_t> preset; // a preset sets "preset" too
        std::string error;
    };

    // A preset is given by its index or its word and turns into a beat, with the index kept beside
    // it: 2 gives 6 Hz and preset 2, relaxation gives 10 Hz and preset 1. With three presets, 3 is
    // the first index past the end. The messages name the parameter by its id, not by the word
    // used in session files.
    const std::vector<Case> cases {
        { "binauralFreq", "6", session::Setting::beat, 6.0, {}, "" },
        { "baseFreq", "180.5", session::Setting::tone, 180.5, {}, "" },
        { "levelDb", "-60", session::Setting::level, -60.0, {}, "" },
        { "preset", "2", session::Setting::beat, 6.0, 2, "" },
        { "preset", "relaxation", session::Setting::beat, 10.0, 1, "" },
        { "levelDb", "5", {}, 0.0, {}, "levelDb=5 is out of range: levelDb takes -60 to 0 dB" },
        { "binauralFreq", "0", {}, 0.0, {}, "binauralFreq=0 is out of range: binauralFreq takes 0.5 to 40 Hz" },
        { "baseFreq", "501", {}, 0.0, {}, "baseFreq=501 is out of range: baseFreq takes 100 to 500 Hz" },
        { "baseFreq", "loud", {}, 0.0, {}, "baseFreq=loud is not a number" },
        { "preset", "3", {}, 0.0, {}, "preset=3 is not a preset: preset takes 0-2 or focus, relaxation, meditation" },
        { "volume", "3", {}, 0.0, {}, "unknown parameter \"volume\": the parameters are preset, baseFreq, binauralFreq, levelDb" },
    };

    for (const auto& c : cases)
    {
        std::string error;
        const auto result = session::parseParameter (c.id, c.value, error);
        EXPECT_EQ (result.has_value(), c.setting.has_value()) << c.id << "=" << c.value;
        // Checked on success as well, where the error must have stayed empty.
        EXPECT_EQ (error, c.error) << c.id << "=" << c.value;

        // The check above does not stop the test on a mismatch, so both optionals are tested
        // before they are dereferenced.
        if (result && c.setting)
        {
            EXPECT_EQ (result->setting, *c.setting);
            EXPECT_DOUBLE_EQ (result->value, c.expected);
            EXPECT_EQ (result->preset, c.preset) << c.id << "=" << c.value;
        }
    }
}

TEST (SessionBands, EachEdgeBelongsToTheBandAboveIt)
{
    // A band includes its lower edge and excludes its upper one. std::nextafter towards zero gives
    // the largest double below the upper edge, the last value that must still belong to the band.
    for (const auto& band : plugin_facts::bands)
    {
        EXPECT_STREQ (plugin_facts::bandOf (band.lowerHz).name, band.name);
        EXPECT_STREQ (plugin_facts::bandOf (std::nextafter (band.upperHz, 0.0)).name, band.name);
    }

    // The ends of the beat's range must fall in the first and last entries, which also ties the
    // table to ascending order.
    EXPECT_STREQ (plugin_facts::bandOf (plugin_facts::beat.minimum).name, plugin_facts::bands.front().name);
    EXPECT_STREQ (plugin_facts::bandOf (plugin_facts::beat.maximum).name, plugin_facts::bands.back().name);
}
