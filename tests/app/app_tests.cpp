// The stand-alone app end to end: the built kestrova-app runs on a JACK server of the test's own
// (dummy driver) under the X display, and a JACK client records what it plays.

#include "app_test_support.h"
#include "tone_analysis.h"
#include "x11_screen.h"

#include <gtest/gtest.h>

#include <iostream>

#include <unistd.h>

namespace
{
constexpr double launchSeconds = 30.0;
constexpr double quitSeconds = 20.0;
const juce::Point<int> testWindowPosition { 700, 300 };
const auto levelGain = juce::Decibels::decibelsToGain (-24.0f);

class App : public AppOnJack
{
protected:
    App() : AppOnJack (60.0) {}

    static void expectDefaultBeat (const Measurement& heard)
    {
        EXPECT_NEAR (heard.leftHz, 200.0, 0.01);
        EXPECT_NEAR (heard.rightHz, 220.0, 0.01);
        EXPECT_NEAR (heard.leftPeakDb, -24.0, 0.1);
        EXPECT_NEAR (heard.rightPeakDb, -24.0, 0.1);
    }
};

TEST_F (App, PlaysTheBeatAtLaunchAndFadesToSilenceWhenTheSleepTimerEnds)
{
    home.writeSettings (recorderName, testWindowPosition);
    std::unique_ptr<ChildProcess> app;
    const auto onset = launchAndHear (app, { "--play", "--stop-after", "6" }, 8.0);
    ASSERT_TRUE (onset.has_value()) << app->standardError();

    // A timer of 6 s plays at full level for 3 s, fades over its last 3 s and then stops.
    expectDefaultBeat (measure (*recorder, *onset + framesIn (0.2), framesIn (1.0)));

    const auto fullPeak = peakOf (*recorder, *onset + framesIn (0.2), framesIn (2.0));
    const auto halfWayPeak = peakOf (*recorder, *onset + framesIn (4.45), framesIn (0.1));
    const auto lastPeak = peakOf (*recorder, *onset + framesIn (5.85), framesIn (0.1));
    EXPECT_NEAR (halfWayPeak / fullPeak, 0.5, 0.05);
    EXPECT_LT (lastPeak / fullPeak, 0.06);
    EXPECT_EQ (peakOf (*recorder, *onset + framesIn (6.05), framesIn (1.9)), 0.0f) << "still sounding after the sleep timer";

    quit (*app);
}

TEST_F (App, StartsStoppedAndRemembersChangedSettingsAtTheNextLaunch)
{
    home.writeSettings (recorderName, testWindowPosition);

    {
        const auto app = home.launchApp ({ "--set", "levelDb=-30", "--set", "binauralFreq=6" });
        const auto start = connectToRecorder (*app);
        ASSERT_TRUE (recorder->waitForFrames (start + framesIn (1.0), 30.0));
        EXPECT_EQ (peakOf (*recorder, start, framesIn (1.0)), 0.0f) << "sounds before Play";
        quit (*app);
    }

    std::unique_ptr<ChildProcess> app;
    const auto onset = launchAndHear (app, { "--play" }, 1.2);
    ASSERT_TRUE (onset.has_value()) << app->standardError();

    const auto heard = measure (*recorder, *onset + framesIn (0.2), framesIn (1.0));
    EXPECT_NEAR (heard.leftHz, 200.0, 0.01);
    EXPECT_NEAR (heard.rightHz, 206.0, 0.01);
    EXPECT_NEAR (heard.leftPeakDb, -30.0, 0.1);
    EXPECT_NEAR (heard.rightPeakDb, -30.0, 0.1);
    quit (*app);

    const auto settings = home.settingsFile().loadFileAsString();
    EXPECT_TRUE (settings.contains ("\"700 300 ")) << "the window's place: " << settings;
    EXPECT_TRUE (settings.contains (recorderName)) << settings;
}

//==============================================================================
// Tests that look at the window or click in it: the window's strips as the app lays them out,
// placed where no other test's window reaches (these tests run one after another, in one
// process). The status line at the window's foot shows a warning colour while something is wrong.
class AppScreen : public App
{
};

// High enough on the tests' 1280 x 800 screen for the whole window to show.
const juce::Point<int> statusTestWindowPosition { 0, 200 };
const juce::Rectangle<int> transportBarArea { 0, statusTestWindowPosition.y + 330, 540, 48 };
const juce::Rectangle<int> statusLineArea { 0, statusTestWindowPosition.y + 482, 540, 24 };
const juce::Colour problemColour (0xff9e3a2e);

bool statusLineShowsAProblem()
{
    return hasColour (x11_screen::grab (statusLineArea), 3, 12, problemColour);
}

bool waitForStatusLine (bool problem)
{
    return pollUntil (launchSeconds, [problem]
                      { return statusLineShowsAProblem() == problem; });
}

bool waitForError (ChildProcess& app, const juce::String& text)
{
    return pollUntil (launchSeconds, [&]
                      { return app.standardError().contains (text); });
}

TEST_F (AppScreen, SaysWhenTheJackServerStopsAndPlaysAgainWhenItIsBack)
{
    x11_screen::installErrorHandler();
    home.writeSettings (recorderName, statusTestWindowPosition);
    const auto app = home.launchApp ({ "--play" });
    ASSERT_TRUE (waitForSound (*recorder, launchSeconds).has_value()) << app->standardError();
    EXPECT_TRUE (waitForStatusLine (false));

    // The recorder leaves first, as a client should; the app is left to find the server gone.
    recorder = nullptr;
    server->stop();
    EXPECT_TRUE (waitForError (*app, "Lost the audio output " + recorderName + " (JACK). Reconnecting...")) << app->standardError();
    EXPECT_TRUE (waitForStatusLine (true));
    ASSERT_TRUE (app->isRunning()) << app->standardError();

    ASSERT_TRUE (server->start());
    recorder = std::make_unique<JackRecorder> (recorderName, 60.0);
    ASSERT_TRUE (recorder->isOpen());
    const auto onset = waitForSound (*recorder, launchSeconds, connectToRecorder (*app));
    ASSERT_TRUE (onset.has_value()) << "the transport did not play on: " << app->standardError();
    EXPECT_TRUE (waitForStatusLine (false));
    EXPECT_TRUE (app->standardError().fromLastOccurrenceOf ("Reconnecting...", false, false).contains ("kestrova-app: Output: ")) << app->standardError();
    quit (*app);
}

/** Clicks at a point of the screen as a user would, through the X server's test extension. */
void clickAt (juce::Point<int> point)
{
    ChildProcess xdotool (juce::File ("/usr/bin/xdotool"), { "mousemove", juce::String (point.x), juce::String (point.y), "click", "1" });
    ASSERT_EQ (xdotool.waitForExit (launchSeconds), std::optional<int> (0)) << xdotool.standardError();
}

/** Keeps the pointer off the window, so that no button shows the pointer over it. */
void movePointerAway()
{
    if (juce::File ("/usr/bin/xdotool").existsAsFile())
        ChildProcess (juce::File ("/usr/bin/xdotool"), { "mousemove", "1279", "0" }).waitForExit (launchSeconds);
}

/** The largest step between two samples of one input in a stretch. */
float largestStep (const JackRecorder& recorder, int input, juce::int64 startFrame, juce::int64 numFrames)
{
    const auto samples = recorder.read (input, startFrame, numFrames);
    auto largest = 0.0f;

    for (size_t i = 1; i < samples.size(); ++i)
        largest = std::max (largest, std::abs (samples[i] - samples[i - 1]));

    return largest;
}

/** The largest step a sine of this level and frequency makes between two samples. */
float largestToneStep (float level, double hz)
{
    return level * static_cast<float> (juce::MathConstants<double>::twoPi * hz / JackServer::sampleRate);
}

TEST_F (AppScreen, PlayAfterStopAndTheHeadphoneCheckStartWithoutAClick)
{
    if (! juce::File ("/usr/bin/xdotool").existsAsFile())
        GTEST_SKIP() << "xdotool is not installed (scripts/install-deps.sh installs it)";

    home.writeSettings (recorderName, statusTestWindowPosition);
    const auto app = home.launchApp ({});
    connectToRecorder (*app);
    ASSERT_TRUE (waitForAppWindow()) << app->standardError();
    const auto playButton = transportBarArea.getTopLeft() + juce::Point<int> (45, 24);
    const auto stopButton = transportBarArea.getTopLeft() + juce::Point<int> (104, 24);
    const auto headphoneButton = transportBarArea.getTopLeft() + juce::Point<int> (254, 24);
    const auto measured = framesIn (0.3);

    // Play, Stop, Play, Stop, then the headphone check from stopped: each start is measured from
    // a little before its first sound.
    for (const auto& [button, name] : { std::pair { playButton, "first Play" }, std::pair { playButton, "Play after Stop" }, std::pair { headphoneButton, "headphone check" } })
    {
        SCOPED_TRACE (name);
        const auto onset = hear ([&]
                                 { clickAt (button); },
                                 0.5);
        ASSERT_TRUE (onset.has_value()) << app->standardError();
        const auto start = *onset - 64;

        EXPECT_LE (largestStep (*recorder, 0, start, measured), largestToneStep (levelGain, 200.0));
        EXPECT_LE (largestStep (*recorder, 1, start, measured), largestToneStep (levelGain, 220.0));

        if (button == headphoneButton)
        {
            EXPECT_EQ (tone_analysis::peakLevel (recorder->read (1, start, framesIn (0.4)).data(), (size_t) framesIn (0.4)), 0.0f) << "a check starts in the left ear alone";
        }

        clickAt (stopButton);
        EXPECT_TRUE (pollUntil (launchSeconds, [&]
                                {
                                    const auto recorded = recorder->framesRecorded();
                                    return peakOf (*recorder, recorded - framesIn (0.3), framesIn (0.3)) == 0.0f; }))
            << "Stop did not stop";
    }

    quit (*app);
}

TEST_F (AppScreen, WithoutAnOutputSaysSoInTheWindowAndOnStderrAndDoesNotShowPlaying)
{
    if (juce::File ("/dev/snd").exists())
        GTEST_SKIP() << "this machine has sound cards: ALSA would give the app an output";

    x11_screen::installErrorHandler();
    home.writeSettings (recorderName, statusTestWindowPosition);
    movePointerAway();
    juce::StringPairArray noJackServer;
    noJackServer.set ("JACK_DEFAULT_SERVER", "kestrova-no-server-" + juce::String ((int) getpid()));

    // The transport bar as it looks stopped, to compare with a launch asked to play.
    juce::Image stopped;
    {
        const auto app = home.launchApp ({}, noJackServer);
        ASSERT_TRUE (waitForStatusLine (true)) << app->standardError();
        stopped = x11_screen::grab (transportBarArea);
        EXPECT_EQ (app->terminate (quitSeconds), std::optional<int> (0));
    }

    const auto app = home.launchApp ({ "--play" }, noJackServer);
    ASSERT_TRUE (waitForStatusLine (true)) << app->standardError();
    EXPECT_TRUE (waitForError (*app, "kestrova-app: cannot play without an audio output")) << app->standardError();
    EXPECT_TRUE (app->standardError().contains ("kestrova-app: No audio output: neither a JACK server nor an ALSA device was found")) << app->standardError();

    // Play is not shown as playing: a second later the bar is still the stopped one.
    juce::Thread::sleep (1000);
    const auto bar = x11_screen::grab (transportBarArea);
    auto differingPixels = 0;

    for (int y = 0; y < bar.getHeight(); ++y)
        for (int x = 0; x < bar.getWidth(); ++x)
            differingPixels += bar.getPixelAt (x, y) != stopped.getPixelAt (x, y) ? 1 : 0;

    EXPECT_EQ (differingPixels, 0);
    EXPECT_EQ (app->terminate (quitSeconds), std::optional<int> (0)) << app->standardError();
}

TEST (AppStartUp, WithoutADisplayExitsWithAMessageAndNoCrash)
{
    // A display number that no server has a socket for.
    auto deadDisplay = 900;

    while (juce::File ("/tmp/.X11-unix/X" + juce::String (deadDisplay)).exists())
        ++deadDisplay;

    struct Case
    {
        juce::String display;
        juce::StringArray arguments;
        const char* message;
    };

    const Case cases[] = {
        { {}, {}, "no display to open the window on: DISPLAY is not set" },
        { {}, { "--play" }, "no display to open the window on: DISPLAY is not set" },
        { ":" + juce::String (deadDisplay), { "--play" }, "cannot open the display ':" },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.display + " " + testCase.arguments.joinIntoString (" "));
        TemporaryHome home;
        juce::StringPairArray environment;
        environment.set ("DISPLAY", testCase.display);
        const auto app = home.launchApp (testCase.arguments, environment);

        ASSERT_EQ (app->waitForExit (launchSeconds), std::optional<int> (1)) << app->standardError();
        EXPECT_TRUE (app->standardError().contains (testCase.message)) << app->standardError();
    }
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

        std::unique_ptr<ChildProcess> app;
        const auto onset = launchAndHear (app, { "--play" }, 1.2);
        ASSERT_TRUE (onset.has_value()) << app->standardError();
        expectDefaultBeat (measure (*recorder, *onset + framesIn (0.2), framesIn (1.0)));
        quit (*app);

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
    // The program as a user meets it; every option's mistakes are read in process by the
    // command-line tests. As for kestrova-render: 1 for a session file that cannot be read, 2
    // for a mistake in it.
    const juce::TemporaryFile mistaken (".kses");
    mistaken.getFile().replaceWithText ("0 beat 20\n1:00 beat 99\n");

    const CommandLineCase cases[] = {
        { { "--help" }, 0, "--stop-after S" },
        { { "--version" }, 0, "Kestrova " JucePlugin_VersionString },
        { { "--bogus" }, 2, "kestrova-app: unknown option --bogus (see --help)" },
        { { "--stop-after", "1.2.3" }, 2, "kestrova-app: --stop-after 1.2.3: not a number (see --help)" },
        { { "--session", "sleeep" }, 2, "kestrova-app: no session is named 'sleeep' (looked in " },
        { { "--session", "/nonexistent/night.kses" }, 1, "/nonexistent/night.kses: cannot read the file" },
        { { "--session", mistaken.getFile().getFullPathName() }, 2, ".kses:2: beat 99 is out of range" },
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
