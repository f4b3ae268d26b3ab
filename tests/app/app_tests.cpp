// The stand-alone app end to end: the built kestrova-app runs on a JACK server of the test's own
// (dummy driver) under the X display, and a JACK client records what it plays.

#include "app_test_support.h"

#include <gtest/gtest.h>

namespace
{
constexpr double launchSeconds = 30.0;
constexpr double quitSeconds = 20.0;
const juce::String recorderName ("kestrova-recorder");
const juce::Point<int> testWindowPosition { 700, 300 };
const auto levelGain = juce::Decibels::decibelsToGain (-24.0f);

class App : public testing::Test
{
protected:
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

        server = std::make_unique<JackServer>();
        ASSERT_TRUE (server->isRunning()) << "jackd did not start (server " << server->getName() << ")";
        recorder = std::make_unique<JackRecorder> (recorderName, 60.0);
        ASSERT_TRUE (recorder->isOpen());
    }

    void TearDown() override
    {
        recorder = nullptr;
        server = nullptr;
    }

    /** Waits until the app's outputs exist and feed the recorder (connecting them if the app
        plays to another output), then returns the first frame recorded after that.
    */
    juce::int64 waitUntilRecorded (ChildProcess& app)
    {
        const auto ready = pollUntil (launchSeconds, [&]
                                      { return server->hasPort ("Kestrova:out_2") || ! app.isRunning(); });
        EXPECT_TRUE (ready && app.isRunning()) << app.standardError();
        recorder->connectFrom ("Kestrova:out_1", 0);
        recorder->connectFrom ("Kestrova:out_2", 1);
        return recorder->framesRecorded() + framesIn (0.1);
    }

    /** Also waits until JACK has let go of the app's ports, so that the next launch gets the
        client name "Kestrova" again rather than a numbered one.
    */
    void expectQuitsCleanly (ChildProcess& app)
    {
        EXPECT_EQ (app.terminate (quitSeconds), std::optional<int> (0)) << app.standardError();
        EXPECT_TRUE (pollUntil (quitSeconds, [this]
                                { return ! server->hasPort ("Kestrova:out_1"); }));
    }

    static void expectDefaultBeat (const Measurement& heard)
    {
        EXPECT_NEAR (heard.leftHz, 200.0, 0.01);
        EXPECT_NEAR (heard.rightHz, 220.0, 0.01);
        EXPECT_NEAR (heard.leftPeakDb, -24.0, 0.1);
        EXPECT_NEAR (heard.rightPeakDb, -24.0, 0.1);
    }

    std::unique_ptr<JackServer> server;
    std::unique_ptr<JackRecorder> recorder;
    TemporaryHome home;
};

TEST_F (App, PlaysTheBeatAtLaunchAndFadesToSilenceWhenTheSleepTimerEnds)
{
    home.writeSettings (recorderName, testWindowPosition);
    const auto app = home.launchApp ({ "--play", "--stop-after", "6" });

    const auto onset = waitForSound (*recorder, launchSeconds);
    ASSERT_TRUE (onset.has_value()) << "nothing played: " << app->standardError();
    ASSERT_TRUE (recorder->waitForFrames (*onset + framesIn (8.0), 30.0));

    // A timer of 6 s plays at full level for 3 s, fades over its last 3 s and then stops.
    const auto clean = waitForIntactStretch (*recorder, *onset + framesIn (0.2), framesIn (1.0), levelGain, 10.0);
    ASSERT_TRUE (clean.has_value() && *clean < *onset + framesIn (1.9)) << recorder->xrunCount() << " xruns";
    expectDefaultBeat (measure (*recorder, *clean, framesIn (1.0)));

    const auto fullPeak = peakOf (*recorder, *onset + framesIn (0.2), framesIn (2.0));
    const auto halfWayPeak = peakOf (*recorder, *onset + framesIn (4.45), framesIn (0.1));
    const auto lastPeak = peakOf (*recorder, *onset + framesIn (5.85), framesIn (0.1));
    EXPECT_NEAR (halfWayPeak / fullPeak, 0.5, 0.05);
    EXPECT_LT (lastPeak / fullPeak, 0.06);
    EXPECT_EQ (peakOf (*recorder, *onset + framesIn (6.05), framesIn (1.9)), 0.0f) << "still sounding after the sleep timer";

    expectQuitsCleanly (*app);
}

TEST_F (App, StartsStoppedAndRemembersChangedSettingsAtTheNextLaunch)
{
    home.writeSettings (recorderName, testWindowPosition);

    {
        const auto app = home.launchApp ({ "--set", "levelDb=-30", "--set", "binauralFreq=6" });
        const auto start = waitUntilRecorded (*app);
        ASSERT_TRUE (recorder->waitForFrames (start + framesIn (1.0), 30.0));
        EXPECT_EQ (peakOf (*recorder, start, framesIn (1.0)), 0.0f) << "sounds before Play";
        expectQuitsCleanly (*app);
    }

    const auto app = home.launchApp ({ "--play" });
    const auto onset = waitForSound (*recorder, launchSeconds);
    ASSERT_TRUE (onset.has_value()) << app->standardError();
    const auto clean = waitForIntactStretch (*recorder, *onset + framesIn (0.2), framesIn (1.0), juce::Decibels::decibelsToGain (-30.0f), 30.0);
    ASSERT_TRUE (clean.has_value());

    const auto heard = measure (*recorder, *clean, framesIn (1.0));
    EXPECT_NEAR (heard.leftHz, 200.0, 0.01);
    EXPECT_NEAR (heard.rightHz, 206.0, 0.01);
    EXPECT_NEAR (heard.leftPeakDb, -30.0, 0.1);
    EXPECT_NEAR (heard.rightPeakDb, -30.0, 0.1);
    expectQuitsCleanly (*app);

    const auto settings = home.settingsFile().loadFileAsString();
    EXPECT_TRUE (settings.contains ("\"700 300 540 482\"")) << "the window's place: " << settings;
    EXPECT_TRUE (settings.contains (recorderName)) << settings;
}

//==============================================================================
struct DamagedSettings
{
    const char* name;
    std::function<void (const juce::File&)> write;
};

void writeText (const juce::File& file, const juce::String& text)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
}

const DamagedSettings damagedSettingsFiles[] = {
    { "random bytes", [] (const juce::File& file)
      {
          juce::Random random (7);
          juce::MemoryBlock bytes (4096);

          for (size_t i = 0; i < bytes.getSize(); ++i)
              bytes[i] = (char) random.nextInt (256);

          file.getParentDirectory().createDirectory();
          file.replaceWithData (bytes.getData(), bytes.getSize());
      } },
    { "cut short", [] (const juce::File& file)
      { writeText (file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"pluginState\" val=\"215.VMjLg3L"); } },
    { "entity cut short", [] (const juce::File& file)
      { writeText (file, "<PROPERTIES><VALUE name=\"window\" val=\"1 2 &am"); } },
    { "instruction before text", [] (const juce::File& file)
      { writeText (file, "<PROPERTIES><VALUE name=\"a\"><?x y?>text</VALUE></PROPERTIES>"); } },
    { "damaged values in a sound file", [] (const juce::File& file)
      {
          writeText (file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                           "  <VALUE name=\"pluginState\" val=\"not a state block at all\"/>\n"
                           "  <VALUE name=\"audioDevice\" val=\"&lt;DEVICESETUP deviceType=&quot;\"/>\n"
                           "  <VALUE name=\"window\" val=\"-99999 nonsense\"/>\n"
                           "  <VALUE name=\"sleepTimerSeconds\" val=\"-5\"/>\n"
                           "</PROPERTIES>\n");
      } },
};

TEST_F (App, DamagedSettingsFilesAreIgnoredAndTheDefaultsPlay)
{
    for (const auto& damaged : damagedSettingsFiles)
    {
        SCOPED_TRACE (damaged.name);
        damaged.write (home.settingsFile());

        const auto app = home.launchApp ({ "--play" });
        const auto onset = waitForSound (*recorder, launchSeconds, waitUntilRecorded (*app));
        ASSERT_TRUE (onset.has_value()) << app->standardError();
        const auto clean = waitForIntactStretch (*recorder, *onset + framesIn (0.1), framesIn (1.0), levelGain, 30.0);
        ASSERT_TRUE (clean.has_value());
        expectDefaultBeat (measure (*recorder, *clean, framesIn (1.0)));
        expectQuitsCleanly (*app);

        EXPECT_TRUE (juce::parseXML (home.settingsFile()) != nullptr) << "the next save replaces the damaged file";
    }
}

//==============================================================================
struct CommandLineCase
{
    juce::StringArray arguments;
    int exitCode;
    const char* expectedOutput; // in stdout for exit code 0, else in stderr
};

TEST (AppCommandLine, HelpAndErrorsExitWithTheirCodesAndOneLine)
{
    const CommandLineCase cases[] = {
        { { "--help" }, 0, "--stop-after S" },
        { { "--version" }, 0, "Kestrova 1.0.0" },
        { { "--bogus" }, 2, "unknown option '--bogus'" },
        { { "--stop-after" }, 2, "--stop-after needs a value" },
        { { "--stop-after", "0" }, 2, "above 0, not '0'" },
        { { "--stop-after", "ten" }, 2, "not 'ten'" },
        { { "--set", "levelDb=5" }, 2, "-60 to 0 dB" },
        { { "--set", "volume=3" }, 2, "volume" },
        { { "--session", "/nonexistent/night.kses" }, 1, "/nonexistent/night.kses" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.arguments.joinIntoString (" "));
        TemporaryHome home;
        const auto app = home.launchApp (testCase.arguments);

        ASSERT_EQ (app->waitForExit (launchSeconds), std::optional<int> (testCase.exitCode)) << app->standardError();
        const auto output = testCase.exitCode == 0 ? app->standardOutput() : app->standardError();
        EXPECT_TRUE (output.contains (testCase.expectedOutput)) << output;

        if (testCase.exitCode != 0)
        {
            EXPECT_EQ (juce::StringArray::fromLines (output.trim()).size(), 1) << output;
        }
    }
}
} // namespace
