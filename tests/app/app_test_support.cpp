/*
 * Gives each app test a throwaway home folder, a JACK server and a recording client, and turns
 * what was recorded into frequencies, peaks and onsets. A test normally writes settings that name
 * the recorder as the output, then launches the app, which is given that folder as HOME. Sound is
 * located by frame number: a position is noted before the app is made to sound, the onset is
 * searched for from there, and later measurements are offsets from that onset. The waits here are
 * polls with a timeout, so a dead app or a silent output ends in a test failure and not a hang.
 */
#include "app_test_support.h"

#include "temporary_folder.h"
#include "tone_analysis.h"

#include <iostream>

TemporaryHome::TemporaryHome() : folder (makeTemporaryFolder ("kestrova-app-home"))
{
}

TemporaryHome::~TemporaryHome()
{
    folder.deleteRecursively();
}

juce::File TemporaryHome::settingsFile() const
{
    return folder.getChildFile (".config/Kestrova/Kestrova.settings");
}

void TemporaryHome::writeSettings (const juce::String& jackOutput, juce::Point<int> windowPosition) const
{
    juce::XmlElement device ("DEVICESETUP");
    device.setAttribute ("deviceType", "JACK");
    device.setAttribute ("audioOutputDeviceName", jackOutput);
    device.setAttribute ("audioInputDeviceName", "");

    juce::XmlElement properties ("PROPERTIES");
    auto* deviceValue = properties.createNewChildElement ("VALUE");
    deviceValue->setAttribute ("name", "audioDevice");
    // The parent element takes ownership of its children and deletes them, so it gets a heap copy
    // and not the local object.
    deviceValue->addChildElement (new juce::XmlElement (device));
    auto* windowValue = properties.createNewChildElement ("VALUE");
    windowValue->setAttribute ("name", "window");
    // Position, then width and height: a position of 700, 300 is stored as "700 300 540 506". The
    // screen tests look for pixels at places that assume this size.
    windowValue->setAttribute ("val", juce::String (windowPosition.x) + " " + juce::String (windowPosition.y) + " 540 506");

    settingsFile().getParentDirectory().createDirectory();
    properties.writeTo (settingsFile());
}

std::unique_ptr<ChildProcess> TemporaryHome::launchApp (const juce::StringArray& arguments, juce::StringPairArray environment) const
{
    // Set last, on this function's own copy, so it replaces any HOME the caller passed and leaves
    // the caller's array unchanged.
    environment.set ("HOME", folder.getFullPathName());
    return std::make_unique<ChildProcess> (juce::File (KESTROVA_APP_PATH), arguments, environment);
}

//==============================================================================
void AppOnJack::SetUp()
{
    // A skip here returns before anything is created. TearDown still runs, and then only clears
    // null pointers.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    server = std::make_unique<JackServer>();
    ASSERT_TRUE (server->isRunning()) << "jackd did not start (server " << server->getName() << ")";
    recorder = std::make_unique<JackRecorder> (recorderName, recordSeconds);
    ASSERT_TRUE (recorder->isOpen());
}

void AppOnJack::TearDown()
{
    // The client goes before the server it is connected to, the reverse of the order in SetUp.
    recorder = nullptr;
    server = nullptr;
}

namespace
{
constexpr double soundSeconds = 30.0;
constexpr double recordingTimeoutSeconds = 60.0;
} // namespace

std::optional<juce::int64> AppOnJack::hear (const std::function<void()>& makeSound, double seconds)
{
    // Noted before the sound is made, so the search can neither miss its first frame nor find an
    // earlier sound.
    const auto from = recorder->framesRecorded();
    EXPECT_TRUE (recorder->setFreewheel (true)) << "the server did not freewheel";
    makeSound();
    return recordSound (from, seconds);
}

void AppOnJack::freewheeling (const std::function<void()>& step)
{
    EXPECT_TRUE (recorder->setFreewheel (true)) << "the server did not freewheel";
    step();
    recorder->setFreewheel (false);
}

std::optional<juce::int64> AppOnJack::recordSound (juce::int64 from, double seconds)
{
    const auto onset = waitForSound (*recorder, soundSeconds, from);
    // At 48000 Hz, an onset at frame 1000 with 0.5 s wanted gives an end of 25000. Without an
    // onset the wait below is skipped.
    const auto end = onset.has_value() ? *onset + framesIn (seconds) : from;
    const auto recorded = onset.has_value() && recorder->waitForFrames (end, recordingTimeoutSeconds);
    // Ends freewheel on the failing paths too, before any failure is reported, so later steps run
    // in real time again.
    recorder->setFreewheel (false);

    if (! onset.has_value())
        ADD_FAILURE() << "no sound within " << soundSeconds << " s";
    else if (! recorded)
        ADD_FAILURE() << (recorder->isFull() ? "the recorder is full" : "the recording stalled") << " before " << seconds << " s of the sound";

    return recorded ? onset : std::nullopt;
}

std::optional<juce::int64> AppOnJack::launchAndHear (std::unique_ptr<ChildProcess>& app, const juce::StringArray& arguments, double seconds)
{
    constexpr int launches = 3;

    for (int launch = 1; launch <= launches; ++launch)
    {
        // Read again for each launch, so that a retry does not find the sound of the launch before
        // it.
        const auto from = recorder->framesRecorded();
        // Armed before the app exists, so the first sound cannot come too early to trigger it.
        recorder->freewheelAtFirstSound();
        app = home.launchApp (arguments);
        connectToRecorder (*app);
        const auto onset = recordSound (from, seconds);

        // Only a missed cycle is worth another launch. Silence or a stalled recording has already
        // been added as a failure by recordSound, and the app stays in the caller's pointer so
        // that its error output can be read.
        if (! onset.has_value())
            return std::nullopt;

        if (! recorder->hadXrunNear (*onset, *onset + framesIn (seconds)))
            return onset;

        std::cout << "JACK reported a missed cycle before the server freewheeled, launch " << launch << " of " << launches << std::endl;

        // The old process must be gone and its ports released before the next one starts. After
        // the last launch the app is left to the caller.
        if (launch < launches)
            quit (*app);
    }

    ADD_FAILURE() << "JACK reported a missed cycle in each of " << launches << " launches, before the server freewheeled: the machine is too busy to play in real time";
    return std::nullopt;
}

juce::int64 AppOnJack::connectToRecorder (ChildProcess& app)
{
    // An app that has exited also ends the poll, which saves waiting out the timeout; the check
    // below then tells that case from a real connection.
    const auto connected = pollUntil (soundSeconds, [&]
                                      { return (recorder->connectFrom ("Kestrova:out_1", 0) && recorder->connectFrom ("Kestrova:out_2", 1))
                                               || ! app.isRunning(); });
    EXPECT_TRUE (connected && app.isRunning()) << app.standardError();
    // Lies 0.1 s beyond what is recorded now (4800 frames at 48000 Hz), so a caller has to wait
    // for frames before reading from here.
    return recorder->framesRecorded() + framesIn (0.1);
}

void AppOnJack::quit (ChildProcess& app)
{
    constexpr double quitSeconds = 20.0;
    // A bad exit code does not stop the function, so the wait for the port to vanish still
    // happens.
    EXPECT_EQ (app.terminate (quitSeconds), std::optional<int> (0)) << app.standardError();
    EXPECT_TRUE (pollUntil (quitSeconds, [this]
                            { return ! server->hasPort ("Kestrova:out_1"); }));
}

juce::File AppOnJack::writeSession (const juce::String& name, const juce::String& text) const
{
    const auto file = home.getFolder().getChildFile (name);
    file.replaceWithText (text);
    return file;
}

juce::String xdotool (const juce::StringArray& arguments)
{
    ChildProcess tool (juce::File ("/usr/bin/xdotool"), arguments);
    EXPECT_EQ (tool.waitForExit (20.0), std::optional<int> (0)) << arguments.joinIntoString (" ") << ": " << tool.standardError();
    return tool.standardOutput().trim();
}

bool windowExists (const juce::String& titlePattern)
{
    ChildProcess tool (juce::File ("/usr/bin/xdotool"), { "search", "--onlyvisible", "--name", titlePattern });
    // A search that finds nothing is an ordinary false here and not a test failure, unlike in
    // xdotool(), so this can be polled while the window is still opening.
    return tool.waitForExit (20.0) == std::optional<int> (0) && tool.standardOutput().trim().isNotEmpty();
}

bool waitForAppWindow()
{
    return pollUntil (soundSeconds, []
                      { return windowExists ("^Kestrova$"); });
}

bool hasColour (const juce::Image& image, int x, int y, juce::Colour expected)
{
    const auto pixel = image.getPixelAt (x, y);
    // Each channel may differ by 2 either way: an expected red of 79 accepts 77 to 81. Alpha is
    // not compared.
    return std::abs (pixel.getRed() - expected.getRed()) <= 2 && std::abs (pixel.getGreen() - expected.getGreen()) <= 2
           && std::abs (pixel.getBlue() - expected.getBlue()) <= 2;
}

//==============================================================================
juce::int64 framesIn (double seconds)
{
    // The cast drops any fraction of a frame: 0.00001 s at 48000 Hz is 0.48 and becomes 0.
    return static_cast<juce::int64> (seconds * JackServer::sampleRate);
}

Measurement measure (const JackRecorder& recorder, juce::int64 startFrame, juce::int64 numFrames)
{
    const auto left = recorder.read (0, startFrame, numFrames);
    const auto right = recorder.read (1, startFrame, numFrames);

    Measurement result;
    // A stretch in which no frequency can be measured reports 0 Hz, so a comparison with an
    // expected tone fails instead of reading an empty value.
    result.leftHz = tone_analysis::measureFrequency (left.data(), left.size(), JackServer::sampleRate).value_or (0.0);
    result.rightHz = tone_analysis::measureFrequency (right.data(), right.size(), JackServer::sampleRate).value_or (0.0);
    // Silence has no finite decibel value and is reported as the floor of -200; a peak of 0.1
    // gives -20.
    result.leftPeakDb = juce::Decibels::gainToDecibels (tone_analysis::peakLevel (left.data(), left.size()), -200.0f);
    result.rightPeakDb = juce::Decibels::gainToDecibels (tone_analysis::peakLevel (right.data(), right.size()), -200.0f);
    return result;
}

float peakOf (const JackRecorder& recorder, juce::int64 startFrame, juce::int64 numFrames)
{
    // Stays exactly 0 when both inputs are digitally silent, which lets tests compare with 0.0f
    // without a tolerance.
    auto peak = 0.0f;

    for (int input = 0; input < 2; ++input)
    {
        const auto samples = recorder.read (input, startFrame, numFrames);
        peak = std::max (peak, tone_analysis::peakLevel (samples.data(), samples.size()));
    }

    return peak;
}

std::optional<juce::int64> waitForSound (const JackRecorder& recorder, double timeoutSeconds, juce::int64 fromFrame)
{
    std::optional<juce::int64> onset;
    // The poll's own result is not needed, because onset stays empty on a timeout. A full recorder
    // ends the wait early, as no later sound could be added.
    pollUntil (timeoutSeconds, [&]
               {
                   onset = recorder.findSound (fromFrame);
                   return onset.has_value() || recorder.isFull(); });
    return onset;
}
