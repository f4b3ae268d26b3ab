// The session model: reading session files and their errors, times, and the value of every
// setting at any time (glides, jumps, holds, defaults, fixed settings).

#include "session.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace
{
// On a parse error this records a failure with the parser's message and returns a default session,
// so the test goes on with valid data and its later checks report their own differences.
session::Session parsed (const std::string& text)
{
    auto result = session::parse (text, "test.kses");
    EXPECT_TRUE (result) << result.error;
    return result ? *result.session : session::Session();
}

// One row of a value table. The rows are written without field names, so the order of time, beat,
// tone and level must stay as it is.
struct Expected
{
    double seconds, beatHz, toneHz, levelDb;
};

// Checks all three settings at each row's time, including those a test never sets, which must stay
// at their defaults. The tolerance of 1e-9 absorbs the rounding of interpolated values.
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
    // Only the leading field may exceed 59: 75:00 is 75 * 60 = 4500 s, and 2:00:30.5 is 2 * 3600 +
    // 30.5 = 7230.5 s.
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
        ASSERT_TRUE (time.has_value()) << text;
        EXPECT_DOUBLE_EQ (*time, seconds) << text;
    }

    // After a colon a field needs two digits below 60, a fraction may stand only in the last
    // field, and there are at most three fields. 1e3, nan and inf are here because the usual
    // number readers of the standard library accept them.
    for (const auto* bad : { "", "-5", "1:3", "1:60", "1:5:00", "1:00:60", "1.5:00", "1:2:3:4", "abc", "1:", ":30", "1e3", "nan", "inf", "1:30x" })
        EXPECT_FALSE (session::parseTime (bad).has_value()) << bad;
}

TEST (SessionTime, FormatsForPeople)
{
    // The leading field is written without padding, the later ones with two digits, and a fraction
    // only when there is one.
    EXPECT_EQ (session::formatTime (0.0), "0:00");
    EXPECT_EQ (session::formatTime (90.0), "1:30");
    EXPECT_EQ (session::formatTime (3900.0), "1:05:00");
    EXPECT_EQ (session::formatTime (7.5), "0:07.5");

    // The reader must take back what the formatter writes without losing a fraction, on both sides
    // of one minute and one hour.
    for (const auto seconds : { 0.0, 59.0, 61.25, 3599.0, 3600.0, 36000.5 })
        EXPECT_DOUBLE_EQ (*session::parseTime (session::formatTime (seconds)), seconds);
}

//==============================================================================
TEST (SessionTimeline, GlidesBetweenPointsAndHoldsAfterTheLast)
{
    // Each setting has its own timeline. At 30 s the beat is halfway to its point at 60 s, so 13,
    // while tone and level are a quarter of the way to theirs at 120 s: 200 + 100 / 4 = 225 and
    // -30 + 20 / 4 = -25. Units may be joined to the number or stand apart.
    const auto s = parsed ("0:00 beat 20 tone 200 level -30\n"
                           "1:00 beat 6 Hz\n"
                           "2:00 tone 300Hz level -10 dB\n");

    // Without an end line the session is as long as the time of its last point.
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
    // A jump belongs to the point it leads to: the beat holds 10 until 10 s and is 20 from then
    // on. The two points at 20 s make a step without the word jump.
    const auto s = parsed ("0 beat 10\n"
                           "10 jump beat 20\n"
                           "20 beat 30\n"
                           "20 beat 4\n"
                           "30 beat 8\n");

    // At 19.999 s the glide from 20 to 30 has reached 29.999; at exactly 20 s the later of the two
    // points counts, so 4. Tone and level have no points here and stay at 200 and -24.
    expectValues (s, { { 9.999, 10.0, 200.0, -24.0 }, { 10.0, 20.0, 200.0, -24.0 }, { 15.0, 25.0, 200.0, -24.0 }, { 19.999, 29.999, 200.0, -24.0 }, { 20.0, 4.0, 200.0, -24.0 }, { 25.0, 6.0, 200.0, -24.0 } });
}

TEST (SessionTimeline, SettingsStartAtTheDefaultsAndGlideToTheirFirstPoint)
{
    // The level glides from its default of -24 at 0:00 to -12 at 1:00, so it is -18 at 30 s. The
    // tone's first point is a jump, so the default of 200 holds right up to 2:00.
    const auto s = parsed ("# no point at 0:00\n"
                           "\n"
                           "   1:00   level -12   # a comment after a point\n"
                           "2:00 jump tone 400\n");

    expectValues (s, { { 0.0, 20.0, 200.0, -24.0 }, { 30.0, 20.0, 200.0, -18.0 }, { 60.0, 20.0, 200.0, -12.0 }, { 119.0, 20.0, 200.0, -12.0 }, { 120.0, 20.0, 400.0, -12.0 } });
}

TEST (SessionTimeline, PresetAndBandWordsSetTheBeat)
{
    // Uses the word as the only setting of a line at time 0, so the beat read there is the one the
    // word sets.
    const auto beatOfLine = [] (std::string word)
    { return parsed ("0 " + word + "\n").valuesAt (0.0).beatHz; };

    // Runs over the plug-in's own table, so a preset added there is tested here too. The
    // upper-case copy shows that words are read without regard to case.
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
        // Compares addresses, so bandOf must return a reference to the table's own entry, not a
        // copy. It also requires each typical beat to lie inside its own band.
        EXPECT_EQ (&plugin_facts::bandOf (band.typicalBeatHz), &band) << band.word;
    }
}

TEST (SessionTimeline, EndSetsTheLengthAndValuesHoldUntilIt)
{
    // The end line sets the length, 30 * 60 = 1800 s, without adding a point, so the beat stays at
    // theta's 6 from 5:00 on. A time before 0 gives the starting value.
    const auto s = parsed ("0 beat 20\n5:00 theta\n30:00 end\n");

    EXPECT_TRUE (s.hasEnd());
    EXPECT_DOUBLE_EQ (s.lengthSeconds(), 1800.0);
    EXPECT_DOUBLE_EQ (s.valuesAt (1799.0).beatHz, 6.0);
    EXPECT_DOUBLE_EQ (s.valuesAt (-1.0).beatHz, 20.0);
}

TEST (SessionTimeline, WindowsLineEndsAndRangeEdgesAreAccepted)
{
    // The carriage return must not become part of the line's last number. The values are the
    // limits of each range, which are themselves allowed.
    const auto s = parsed ("0 beat 0.5 tone 100 level -60\r\n10 beat 40 tone 500 level 0\r\n");
    expectValues (s, { { 0.0, 0.5, 100.0, -60.0 }, { 10.0, 40.0, 500.0, 0.0 } });
}

TEST (SessionTimeline, FixedSessionHoldsItsValuesForever)
{
    // The values are given in the order beat, tone, level. The length is 0, yet the values hold at
    // any later time.
    const auto s = session::Session::fixed ({ 6.0, 180.0, -18.0 });
    EXPECT_DOUBLE_EQ (s.lengthSeconds(), 0.0);
    expectValues (s, { { 0.0, 6.0, 180.0, -18.0 }, { 3600.0, 6.0, 180.0, -18.0 } });

    // Fixing a setting discards its whole timeline: the glide would give 15 at 30 s, but one point
    // with 7 is left.
    auto changed = parsed ("0 beat 20\n60 beat 10\n");
    changed.fix (session::Setting::beat, 7.0);
    EXPECT_DOUBLE_EQ (changed.valuesAt (30.0).beatHz, 7.0);
    EXPECT_EQ (changed.pointsOf (session::Setting::beat).size(), 1u);
}

TEST (SessionTimeline, PointsAddedInCodeReplaceOnlyTheDefaultStart)
{
    // A new session holds one default point for each setting. The first beat point replaces that
    // default, while the second, also at 0 s, is kept as a step, which leaves three points.
    session::Session s;
    s.addPoint (session::Setting::beat, { 0.0, 10.0, false, 0 });
    s.addPoint (session::Setting::beat, { 0.0, 12.0, false, 0 });
    s.addPoint (session::Setting::beat, { 10.0, 2.0, false, 0 });
    s.setEnd (20.0);

    EXPECT_EQ (s.pointsOf (session::Setting::beat).size(), 3u);
    EXPECT_EQ (s.pointsOf (session::Setting::tone).size(), 1u);
    EXPECT_DOUBLE_EQ (s.lengthSeconds(), 20.0);
    // At 0 s the later point, 12, counts. Halfway to 2 at 10 s the beat is 7, and it holds 2 up to
    // the end at 20 s.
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
TEST (SessionErrors, NameTheFileTheLineAndTheProblem)
{
    // The messages are compared in full, so a change of wording in the parser must be made here as
    // well. Line numbers count blank lines, and a band word such as theta counts as setting the
    // beat.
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
        { "0:30\n", "s.kses:1: a time needs a setting, a preset, a band or end after it" },
        { "1:00 end beat 3\n", "s.kses:1: end stands alone on its line" },
        { "1:00 end\n2:00 beat 3\n", "s.kses:2: nothing may follow the end (line 1)" },
        { "1:00 beat 3\n0:30 end\n", "s.kses:2: time 0:30 is earlier than the line before (1:00)" },
    };

    for (const auto& [text, error] : cases)
    {
        const auto result = session::parse (text, "s.kses");
        EXPECT_FALSE (result) << text;
        EXPECT_EQ (result.error, error) << text;
    }
}

TEST (SessionErrors, UnreadableFileIsNamed)
{
    // No line was read, so the message names only the file and has no line number.
    const auto result = session::parseFile ("/nonexistent/folder/x.kses");
    EXPECT_FALSE (result);
    EXPECT_EQ (result.error, "/nonexistent/folder/x.kses: cannot read the file");
}

//==============================================================================
TEST (SessionParameters, FixedSettingsByParameterId)
{
    // A case with no setting is one that must be refused: its expected value is then not looked
    // at, and its error is the complete message.
    struct Case
    {
        std::string id, value;
        std::optional<session::Setting> setting;
        double expected;
        std::string error;
    };

    // A preset may be given by index or by word, and both become a beat value: index 2 gives 6 and
    // relaxation gives 10. The refused numbers lie just outside their ranges.
    const std::vector<Case> cases {
        { "binauralFreq", "6", session::Setting::beat, 6.0, "" },
        { "baseFreq", "180.5", session::Setting::tone, 180.5, "" },
        { "levelDb", "-60", session::Setting::level, -60.0, "" },
        { "preset", "2", session::Setting::beat, 6.0, "" },
        { "preset", "relaxation", session::Setting::beat, 10.0, "" },
        { "levelDb", "5", {}, 0.0, "levelDb=5 is out of range: levelDb takes -60 to 0 dB" },
        { "binauralFreq", "0", {}, 0.0, "binauralFreq=0 is out of range: binauralFreq takes 0.5 to 40 Hz" },
        { "baseFreq", "501", {}, 0.0, "baseFreq=501 is out of range: baseFreq takes 100 to 500 Hz" },
        { "baseFreq", "loud", {}, 0.0, "baseFreq=loud is not a number" },
        { "preset", "3", {}, 0.0, "preset=3 is not a preset: preset takes 0-2 or focus, relaxation, meditation" },
        { "volume", "3", {}, 0.0, "unknown parameter \"volume\": the parameters are preset, baseFreq, binauralFreq, levelDb" },
    };

    for (const auto& c : cases)
    {
        std::string error;
        const auto result = session::parseParameter (c.id, c.value, error);
        EXPECT_EQ (result.has_value(), c.setting.has_value()) << c.id << "=" << c.value;
        EXPECT_EQ (error, c.error) << c.id << "=" << c.value;

        // The checks above have already reported a wrong acceptance or refusal; this guard keeps
        // the test from reading an empty optional.
        if (result && c.setting)
        {
            EXPECT_EQ (result->setting, *c.setting);
            EXPECT_DOUBLE_EQ (result->value, c.expected);
        }
    }
}

TEST (SessionBands, EachEdgeBelongsToTheBandAboveIt)
{
    // A band includes its lower edge but not its upper one. nextafter gives the largest double
    // below the upper edge, the last value that still belongs to the band.
    for (const auto& band : plugin_facts::bands)
    {
        EXPECT_STREQ (plugin_facts::bandOf (band.lowerHz).name, band.name);
        EXPECT_STREQ (plugin_facts::bandOf (std::nextafter (band.upperHz, 0.0)).name, band.name);
    }

    // The ends of the beat's range must fall into the first and last bands, so the table has to be
    // ordered from low to high.
    EXPECT_STREQ (plugin_facts::bandOf (plugin_facts::beat.minimum).name, plugin_facts::bands.front().name);
    EXPECT_STREQ (plugin_facts::bandOf (plugin_facts::beat.maximum).name, plugin_facts::bands.back().name);
}
