#pragma once

#include "child_process.h"
#include "jack_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

/** The JACK client that records what the app plays, and the output the tests' settings name. */
inline const juce::String recorderName ("kestrova-recorder");

/** A home folder of its own for one run of the app, so that no test reads or writes the user's
    settings, and the app's settings file in it.
*/
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    const juce::File& getFolder() const { return folder; }
    juce::File settingsFile() const;

    /** Writes a settings file that plays through a JACK client (the recorder) and puts the window
        at a place on the screen.
    */
    void writeSettings (const juce::String& jackOutput, juce::Point<int> windowPosition) const;

    /** The built app, run with this folder as HOME and any other environment given. */
    std::unique_ptr<ChildProcess> launchApp (const juce::StringArray& arguments, juce::StringPairArray environment = {}) const;

private:
    juce::File folder;
};

/** A test of the app end to end: a JACK server of its own (dummy driver), a client on it that
    records, and a home folder of its own. Skipped without an X display.

    A server on a busy machine drops cycles, and a recording of it then no longer follows the
    app's samples. Wherever a test measures sound, it makes the app sound through hear(), which
    holds the server in freewheel while the sound it measures is recorded: every cycle reaches
    the recording, and each measurement is placed by its frame in the recording.
*/
class AppOnJack : public testing::Test
{
protected:
    /** The recorder keeps up to this much sound (silence takes no room). */
    explicit AppOnJack (double recorderSeconds) : recordSeconds (recorderSeconds) {}

    void SetUp() override;
    void TearDown() override;

    /** Does what makes the app sound (a click, a key) while the server freewheels, and returns
        the first frame of the sound once that and the given seconds after it are recorded; then
        the server runs in real time again. The app must be on the server already. Empty, with
        the reason added to the test's failures, when nothing sounded.
    */
    std::optional<juce::int64> hear (const std::function<void()>& makeSound, double seconds);

    /** Runs a step (a key or a click, and the wait for what it does to the sound) while the
        server freewheels. The app must be on the server already.
    */
    void freewheeling (const std::function<void()>& step);

    /** Launches the app with arguments that make it play, and returns the first frame of its
        sound once that and the given seconds after it are recorded. The app joins the server in
        real time, and the server freewheels from its first sound on; when JACK reports a cycle
        missed before then, the app quits and is launched again, a few times at most.
    */
    std::optional<juce::int64> launchAndHear (std::unique_ptr<ChildProcess>& app, const juce::StringArray& arguments, double seconds);

    /** Waits until the app's outputs feed the recorder (connecting them if the app plays to
        another output), then returns the first frame recorded after that.
    */
    juce::int64 connectToRecorder (ChildProcess& app);

    /** Asks the app to quit and expects it to exit cleanly, then waits until JACK has let go of
        its ports, so that the next launch gets the client name "Kestrova" again rather than a
        numbered one.
    */
    void quit (ChildProcess& app);

    /** A session file in the home folder. */
    juce::File writeSession (const juce::String& name, const juce::String& text) const;

private:
    /** Waits for the first sound from a frame on and for the seconds after it, then ends freewheel. */
    std::optional<juce::int64> recordSound (juce::int64 from, double seconds);

protected:
    const double recordSeconds;
    std::unique_ptr<JackServer> server;
    std::unique_ptr<JackRecorder> recorder;
    TemporaryHome home;
};

/** Runs xdotool (synthetic X input, as a user's keys and clicks) and returns its output. */
juce::String xdotool (const juce::StringArray& arguments);

/** Whether a window with a title matching this pattern is on the screen. */
bool windowExists (const juce::String& titlePattern);

/** Waits until the app's window is on the screen, so that clicks and keys reach it. */
bool waitForAppWindow();

/** Whether a pixel has a colour, give or take the rounding of the X server's colour depth. */
bool hasColour (const juce::Image& image, int x, int y, juce::Colour expected);

/** What the recorder heard in a stretch of frames. */
struct Measurement
{
    double leftHz = 0.0, rightHz = 0.0;
    double leftPeakDb = -200.0, rightPeakDb = -200.0;
};

Measurement measure (const JackRecorder& recorder, juce::int64 startFrame, juce::int64 numFrames);

/** The largest magnitude on either input in a stretch of frames. */
float peakOf (const JackRecorder& recorder, juce::int64 startFrame, juce::int64 numFrames);

/** The first frame, from a frame on, at which either input is not exactly zero, once there is one. */
std::optional<juce::int64> waitForSound (const JackRecorder& recorder, double timeoutSeconds, juce::int64 fromFrame = 0);

juce::int64 framesIn (double seconds);
