// The app as a listener uses it, end to end on a JACK server of the test's own: the keys (space
// after using a box, pause and resume, Ctrl+O, Esc, Ctrl+Q) through synthetic X key events, a
// session by name, and what the settings keep after a session.

#include "app_test_support.h"

#include <gtest/gtest.h>

namespace
{
constexpr double launchSeconds = 30.0;
const juce::Point<int> windowPosition { 700, 300 };
// The key tests run alone (they need the focus), in a place no other test's window takes.
const juce::Point<int> keysWindowPosition { 60, 200 };

double beatOf (const JackRecorder& recorder, juce::int64 start, double seconds)
{
    const auto heard = measure (recorder, start, framesIn (seconds));
    return heard.rightHz - heard.leftHz;
}

/** Waits until the last second recorded has a beat within 0.01 Hz of the one expected: a change
    made in the window reaches the audio at a time the test cannot see, later on a busy machine.
    Returns the beat heard last.
*/
double waitForBeat (const JackRecorder& recorder, double expectedHz, double timeoutSeconds)
{
    double heard = 0.0;
    pollUntil (timeoutSeconds, [&]
               {
                   const auto now = recorder.framesRecorded();
                   heard = now > framesIn (1.0) ? beatOf (recorder, now - framesIn (1.0), 1.0) : 0.0;
                   return std::abs (heard - expectedHz) <= 0.01; });
    return heard;
}

/** The RMS level in dB of one input over a stretch. */
double rmsDb (const JackRecorder& recorder, int input, juce::int64 startFrame, juce::int64 numFrames)
{
    auto sumOfSquares = 0.0;

    for (const auto sample : recorder.read (input, startFrame, numFrames))
        sumOfSquares += (double) sample * (double) sample;

    return juce::Decibels::gainToDecibels (std::sqrt (sumOfSquares / (double) numFrames), -200.0);
}

/** The first frame from a frame on that starts a run of exact silence of a given length. */
std::optional<juce::int64> waitForSilence (const JackRecorder& recorder, juce::int64 fromFrame, double runSeconds, double timeoutSeconds)
{
    const auto run = framesIn (runSeconds);
    auto runStart = fromFrame;
    std::optional<juce::int64> found;

    pollUntil (timeoutSeconds, [&]
               {
                   for (auto sound = recorder.findSound (runStart); ! found; sound = recorder.findSound (runStart))
                   {
                       const auto runEnd = sound.value_or (recorder.framesRecorded());

                       if (runEnd - runStart >= run)
                           found = runStart;
                       else if (! sound.has_value())
                           break;
                       else
                           runStart = *sound + 1;
                   }

                   return found.has_value(); });

    return found;
}

class AppListening : public AppOnJack
{
protected:
    explicit AppListening (juce::Point<int> windowPlace = windowPosition)
        : AppOnJack (90.0), windowAt (windowPlace)
    {
    }

    void SetUp() override
    {
        AppOnJack::SetUp();

        if (! IsSkipped() && ! HasFatalFailure())
            home.writeSettings (recorderName, windowAt);
    }

    const juce::Point<int> windowAt;
};

class AppKeys : public AppListening
{
protected:
    AppKeys()
        : AppListening (keysWindowPosition)
    {
    }
};

//==============================================================================
/** Focuses the app's window and returns its id. */
juce::String focusAppWindow()
{
    EXPECT_TRUE (waitForAppWindow());
    const auto window = xdotool ({ "search", "--onlyvisible", "--name", "^Kestrova$" });
    xdotool ({ "windowfocus", "--sync", window });
    return window;
}

/** Clicks a combo box and picks the entry under the current one with the popup's keys. */
void pickNextEntry (juce::Point<int> box)
{
    xdotool ({ "mousemove", "--sync", juce::String (box.x), juce::String (box.y), "click", "1" });
    juce::Thread::sleep (500);
    xdotool ({ "key", "Down", "Return" });
    juce::Thread::sleep (500);
}

TEST_F (AppKeys, PlayPauseAndResumeAfterABoxWasUsedAndOpenAndCloseTheFileDialog)
{
    {
        const auto app = home.launchApp ({});
        connectToRecorder (*app);
        const auto window = focusAppWindow();

        ChildProcess xprop (juce::File ("/usr/bin/xprop"), { "-id", window, "_NET_WM_ICON" });
        ASSERT_EQ (xprop.waitForExit (20.0), std::optional<int> (0));
        EXPECT_TRUE (xprop.standardOutput().contains ("Icon (64 x 64)")) << "the window's icon";

        // After a click in the window, Tab moves the focus from control to control, and space
        // plays or pauses wherever it is, a box or a slider too; no setting changes: play,
        // pause and play leave it playing 200 and 220 Hz. Each press is heard before the next:
        // on a busy machine the app takes the keys later, and the tone is measured only once
        // all three have reached the audio.
        const auto sessionStrip = windowAt + juce::Point<int> (300, 448);
        xdotool ({ "mousemove", "--sync", juce::String (sessionStrip.x), juce::String (sessionStrip.y), "click", "1" });

        const auto pressTabSpace = []
        { xdotool ({ "key", "Tab", "space" }); };
        const auto onset = hear (pressTabSpace, 0.2);
        ASSERT_TRUE (onset.has_value()) << "space did not play: " << app->standardError();
        std::optional<juce::int64> paused;
        freewheeling ([&]
                      {
                          pressTabSpace();
                          paused = waitForSilence (*recorder, *onset, 0.3, 10.0); });
        ASSERT_TRUE (paused.has_value()) << "the second space did not pause";
        const auto resumed = hear (pressTabSpace, 1.2);
        ASSERT_TRUE (resumed.has_value()) << "the third space did not play";

        const auto heard = measure (*recorder, *resumed + framesIn (0.2), framesIn (1.0));
        EXPECT_NEAR (heard.leftHz, 200.0, 0.01);
        EXPECT_NEAR (heard.rightHz, 220.0, 0.01);

        pickNextEntry (windowAt + juce::Point<int> (320, 81));
        freewheeling ([&]
                      {
                          const auto pickedAt = recorder->framesRecorded();
                          EXPECT_NEAR (waitForBeat (*recorder, 10.0, 5.0), 10.0, 0.01) << "the Preset box picked Relaxation";
                          xdotool ({ "key", "space" });
                          EXPECT_TRUE (waitForSilence (*recorder, pickedAt, 1.0, 10.0).has_value()) << "space after the Preset box did not pause"; });

        // Ctrl+O opens the file dialog, Esc closes it, Ctrl+Q quits.
        xdotool ({ "key", "ctrl+o" });
        EXPECT_TRUE (pollUntil (10.0, []
                                { return windowExists ("^Open a session$"); }));
        xdotool ({ "key", "Escape" });
        EXPECT_TRUE (pollUntil (10.0, []
                                { return ! windowExists ("^Open a session$"); }));

        xdotool ({ "windowfocus", "--sync", window });
        xdotool ({ "key", "ctrl+q" });
        EXPECT_EQ (app->waitForExit (20.0), std::optional<int> (0)) << app->standardError();
        ASSERT_TRUE (pollUntil (20.0, [this]
                                { return ! server->hasPort ("Kestrova:out_1"); }));
    }

    // A glide of 16 Hz over an hour tells where in the session the transport stands.
    constexpr double glideHzPerSecond = 16.0 / 3600.0;
    const auto session = writeSession ("glide.kses", "0 beat 20 tone 200 level -24\n1:00:00 beat 4\n1:00:00 end\n");
    const auto app = home.launchApp ({ "--session", session.getFullPathName() });
    connectToRecorder (*app);
    focusAppWindow();

    // Space after picking the sleep timer's next entry plays.
    pickNextEntry (windowAt + juce::Point<int> (420, 354));
    const auto pressSpace = []
    { xdotool ({ "key", "space" }); };
    const auto onset = hear (pressSpace, 60.0);
    ASSERT_TRUE (onset.has_value()) << "space after using the sleep box did not play: " << app->standardError();

    // Pause after a minute of the session (0.27 Hz into the glide), and resume: the glide goes
    // on from where it paused. The transport stands where the fade-out ended, and the beat moves
    // by the glide's rate over the transport's time between the stretches measured.
    std::optional<juce::int64> paused;
    freewheeling ([&]
                  {
                      pressSpace();
                      paused = waitForSilence (*recorder, *onset + framesIn (60.0), 1.0, 10.0); });
    ASSERT_TRUE (paused.has_value()) << "space did not pause";
    const auto resumed = hear (pressSpace, 0.7);
    ASSERT_TRUE (resumed.has_value()) << "space did not resume";

    const auto window = framesIn (0.5);
    const auto before = *paused - framesIn (0.6);
    const auto after = *resumed + framesIn (0.1);
    const auto transportSeconds = static_cast<double> ((*paused - (before + window / 2)) + (after + window / 2 - *resumed)) / JackServer::sampleRate;
    const auto beatBefore = beatOf (*recorder, before, 0.5);
    EXPECT_NEAR (beatOf (*recorder, after, 0.5), beatBefore - glideHzPerSecond * transportSeconds, 0.08);
    EXPECT_LT (beatBefore, 19.8) << "paused a minute into the glide";

    // The Sessions menu's last entry goes back to the window's own settings: the Relaxation
    // preset picked in the first launch, remembered.
    const auto sessionsButton = windowAt + juce::Point<int> (58, 446);
    xdotool ({ "mousemove", "--sync", juce::String (sessionsButton.x), juce::String (sessionsButton.y), "click", "1" });
    juce::Thread::sleep (500);
    xdotool ({ "key", "Up", "Return" });
    freewheeling ([&]
                  { EXPECT_NEAR (waitForBeat (*recorder, 10.0, 5.0), 10.0, 0.01) << "back to the window's settings"; });
    quit (*app);
}

TEST_F (AppListening, ASessionByNamePlaysItsLine)
{
    // relaxation.kses starts at 12 Hz on a 180 Hz tone at -28 dB and glides down over 3 minutes.
    std::unique_ptr<ChildProcess> app;
    const auto onset = launchAndHear (app, { "--session", "relaxation", "--play" }, 1.2);
    ASSERT_TRUE (onset.has_value()) << app->standardError();

    const auto heard = measure (*recorder, *onset + framesIn (0.2), framesIn (1.0));
    EXPECT_NEAR (heard.leftHz, 180.0, 0.01);
    EXPECT_NEAR (heard.rightHz - heard.leftHz, 12.0, 0.05);
    EXPECT_NEAR (heard.leftPeakDb, -28.0, 0.1);
    quit (*app);
}

TEST_F (AppListening, TheNoiseBedPlaysAtItsAskedLevelAndIsRemembered)
{
    // The beat at -60 dB adds 0.002 dB to a noise bed at -30 dB.
    std::unique_ptr<ChildProcess> app;
    const auto onset = launchAndHear (app, { "--noise", "pink", "--noise-db", "-30", "--set", "levelDb=-60", "--play" }, 2.5);
    ASSERT_TRUE (onset.has_value()) << app->standardError();

    for (int input = 0; input < 2; ++input)
        EXPECT_NEAR (rmsDb (*recorder, input, *onset + framesIn (0.3), framesIn (2.0)), -30.0, 0.3) << "input " << input;

    quit (*app);
    const auto saved = home.settingsFile().loadFileAsString();
    EXPECT_TRUE (saved.contains ("name=\"noiseColour\" val=\"pink\"")) << saved;
}

TEST_F (AppListening, ABuiltInSessionsNoiseBedPlaysAtItsLevelAndNoiseDbHoldsOverIt)
{
    struct Case
    {
        juce::StringArray extraArguments;
        double noiseDb;
    };

    // meditation.kses lays pink noise at -48 dB under its beat; the beat at -60 dB (-63 dB RMS)
    // is added to it.
    for (const auto& c : { Case { {}, -48.0 }, Case { { "--noise-db", "-30" }, -30.0 } })
    {
        auto arguments = c.extraArguments;
        arguments.addArray ({ "--session", "meditation", "--set", "levelDb=-60", "--play" });
        std::unique_ptr<ChildProcess> app;
        const auto onset = launchAndHear (app, arguments, 2.5);
        ASSERT_TRUE (onset.has_value()) << app->standardError();

        const auto expectedDb = juce::Decibels::gainToDecibels (std::sqrt (std::pow (10.0, c.noiseDb / 10.0) + std::pow (10.0, -6.3)));

        for (int input = 0; input < 2; ++input)
            EXPECT_NEAR (rmsDb (*recorder, input, *onset + framesIn (0.3), framesIn (2.0)), expectedDb, 0.3) << arguments.joinIntoString (" ") << ", input " << input;

        quit (*app);
    }

    // The session's noise is not the listener's: the listener's colour (none) and --noise-db
    // are kept.
    const auto saved = home.settingsFile().loadFileAsString();
    EXPECT_TRUE (saved.contains ("name=\"noiseColour\" val=\"off\"")) << saved;
    EXPECT_TRUE (saved.contains ("name=\"noiseDb\" val=\"-30")) << saved;
}

TEST_F (AppListening, ASessionPlayedToItsEndLeavesTheListenersOwnSettings)
{
    // --set is the listener's own (remembered) and holds through the session; the session's own
    // values, its noise bed and --stop-after are not saved.
    const auto session = writeSession ("short.kses", "0 beat 7 tone 300 level -30\n2 beat 5 noise brown -50 dB\n3 end\n");

    {
        std::unique_ptr<ChildProcess> app;
        const auto onset = launchAndHear (app, { "--set", "baseFreq=250", "--session", session.getFullPathName(), "--play", "--stop-after", "60" }, 4.0);
        ASSERT_TRUE (onset.has_value()) << app->standardError();

        const auto during = measure (*recorder, *onset + framesIn (0.2), framesIn (0.5));
        EXPECT_NEAR (during.leftHz, 250.0, 0.05) << "--set holds over the session's tone";
        EXPECT_NEAR (during.leftPeakDb, -30.0, 0.2);
        EXPECT_EQ (peakOf (*recorder, *onset + framesIn (3.1), framesIn (0.8)), 0.0f) << "the session's end stops";
        quit (*app);
    }

    const auto saved = home.settingsFile().loadFileAsString();
    EXPECT_FALSE (saved.contains ("sleepTimerSeconds")) << saved;
    EXPECT_FALSE (saved.contains ("noise")) << saved;

    std::unique_ptr<ChildProcess> app;
    const auto onset = launchAndHear (app, { "--play" }, 1.2);
    ASSERT_TRUE (onset.has_value()) << app->standardError();

    const auto heard = measure (*recorder, *onset + framesIn (0.2), framesIn (1.0));
    EXPECT_NEAR (heard.leftHz, 250.0, 0.01);
    EXPECT_NEAR (heard.rightHz, 270.0, 0.01) << "the default beat, not the session's";
    EXPECT_NEAR (heard.leftPeakDb, -24.0, 0.1);
    quit (*app);
}

TEST_F (AppListening, ASecondCopyWithTheSameSettingsSaysSoAndEnds)
{
    const auto first = home.launchApp ({});
    ASSERT_TRUE (pollUntil (launchSeconds, [&]
                            { return server->hasPort ("Kestrova:out_2") || ! first->isRunning(); }))
        << first->standardError();

    const auto second = home.launchApp ({ "--play" });
    EXPECT_EQ (second->waitForExit (launchSeconds), std::optional<int> (1));
    EXPECT_TRUE (second->standardError().contains ("already running")) << second->standardError();
    EXPECT_TRUE (first->isRunning());
    quit (*first);
}

TEST (AppSettingsFile, DamagedFilesAreKeptAsideAFolderIsReportedAndTheWindowKeepsItsSize)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    TemporaryHome home;

    for (const auto* damage : { "<PROPERTIES><VALUE name=\"a\" val=\"&am", "\x01\x02 not a settings file" })
    {
        home.settingsFile().getParentDirectory().createDirectory();
        home.settingsFile().replaceWithText (damage);
        const auto app = home.launchApp ({});
        EXPECT_TRUE (pollUntil (launchSeconds, [&]
                                { return app->standardError().contains ("damaged") || ! app->isRunning(); }))
            << app->standardError();
        EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
    }

    const auto copies = home.settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.damaged");
    EXPECT_EQ (copies.size(), 2) << "each damaged file is kept";
    EXPECT_TRUE (home.settingsFile().getSiblingFile ("Kestrova.settings.damaged").existsAsFile());
    EXPECT_TRUE (home.settingsFile().getSiblingFile ("Kestrova.settings (2).damaged").existsAsFile()) << "numbered as the README says";

    // A window saved too small for the transport and the session strip opens at its full size.
    home.writeSettings ("nowhere", { 100, 120 });
    home.settingsFile().replaceWithText (home.settingsFile().loadFileAsString().replace ("100 120 540 506", "100 120 400 300"));
    {
        // Its window is up once it reports the missing output; a window of that name may be
        // another test's, so the name alone does not say this copy is ready for a quit.
        const auto app = home.launchApp ({});
        ASSERT_TRUE (pollUntil (launchSeconds, [&]
                                { return app->standardError().contains ("kestrova-app: ") || ! app->isRunning(); }));
        EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
        EXPECT_TRUE (home.settingsFile().loadFileAsString().contains ("\"100 120 540 506\"")) << home.settingsFile().loadFileAsString();
    }

    home.settingsFile().deleteFile();
    home.settingsFile().createDirectory();
    const auto app = home.launchApp ({});
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return app->standardError().contains ("is a folder") || ! app->isRunning(); }))
        << app->standardError();
    EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
}
} // namespace
