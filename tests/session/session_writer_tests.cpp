// The session writer: the text it writes reads back to the same session, for every built-in
// session and for the corners of the grammar (steps at one time, the noise bed's parts, the
// defaults a file leaves out, the end, times and values that need every digit).

#include "session.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace
{
session::Session parsed (const std::string& text)
{
    auto result = session::parse (text, "test.kses");
    EXPECT_TRUE (result) << result.error << "\n"
                         << text;
    return result ? *result.session : session::Session();
}

void expectRoundTrip (const session::Session& s, const std::string& origin)
{
    const auto text = session::write (s);
    const auto readBack = session::parse (text, "written.kses");
    ASSERT_TRUE (readBack) << origin << ": " << readBack.error << "\n"
                           << text;
    EXPECT_TRUE (*readBack.session == s) << origin << " wrote:\n"
                                         << text;
}
} // namespace

TEST (SessionWriter, EveryBuiltInSessionReadsBackTheSame)
{
    int numSessions = 0;

    for (const auto& entry : std::filesystem::directory_iterator (KESTROVA_SESSIONS_DIR))
    {
        const auto result = session::parseFile (entry.path().string());
        ASSERT_TRUE (result) << result.error;
        expectRoundTrip (*result.session, entry.path().filename().string());
        ++numSessions;
    }

    EXPECT_GT (numSessions, 0) << "no session found in " << KESTROVA_SESSIONS_DIR;
}

TEST (SessionWriter, TheCornersOfTheGrammarReadBackTheSame)
{
    const char* const texts[] = {
        "0 beat 10",
        "10 beat 5", // the defaults start at 0 s
        "0 beat 10 jump", // a first point jumped to
        "0 beat 10\n60 beat 6\n60 beat 12 jump\n120 tone 300 jump", // a step at one time
        "0 beat 10 tone 150\n30 beat 8 level -30\n30 tone 180 beat 9 jump\n30 noise pink",
        "5 noise pink\n10 noise -30 dB\n10 noise -20 dB jump\n20 noise brown -50 dB jump",
        "0 noise off -90 dB\n1:00 noise white -18 dB\n2:00 end",
        "0 beat 0.5 tone 100 level -60\n24:00:00 beat 40 tone 500 level 0", // the ranges' edges
        "0 beat 7.123456789 level -0.000001\n0.0001 tone 123.456789012345\n59.99999 end",
        "1:05:00.25 theta\n1:05:00.25 end",
        "0 level -0",
    };

    for (const auto* text : texts)
        expectRoundTrip (parsed (text), text);
}

TEST (SessionWriter, WritesALinePerTimeWithUnitsAndTheEnd)
{
    const auto s = parsed ("0 beat 10 noise brown -44 dB\n10:00 theta tone 180\n30:00 beat 2 jump\n45:00 end");

    EXPECT_EQ (session::write (s),
               "0:00  beat 10 Hz  tone 200 Hz  level -24 dB  noise brown -44 dB\n"
               "10:00  beat 6 Hz  tone 180 Hz\n"
               "30:00  beat 2 Hz  jump\n"
               "45:00  end\n");
}

TEST (SessionWriter, SessionsDifferWhenAPointTheJumpOrTheEndDiffers)
{
    const auto base = parsed ("0 beat 10\n60 beat 6\n2:00 end");
    EXPECT_TRUE (base == parsed ("0 beat 10\n# a comment\n1:00 beat 6 Hz\n120 end"));

    for (const auto* other : { "0 beat 10\n60 beat 6.01\n2:00 end", "0 beat 10\n61 beat 6\n2:00 end", "0 beat 10\n60 beat 6 jump\n2:00 end", "0 beat 10\n60 beat 6\n2:01 end", "0 beat 10\n60 beat 6", "0 beat 10\n60 beat 6 noise pink\n2:00 end", "0 beat 10\n60 beat 6 tone 201\n2:00 end" })
        EXPECT_TRUE (base != parsed (other)) << other;
}
