// A session played in the app against the renderer's file of the same session, and the app's
// window on the X display with its transport (its picture is the README's screenshot when
// KESTROVA_SCREENSHOT names a file).

#include "app_test_support.h"
#include "module_path.h"
#include "tone_analysis.h"
#include "x11_screen.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace
{

// A glide, a hold and a jump at whole seconds, so that every measured second lies on one piece.
constexpr const char* sessionText = "# glide from focus to alpha, hold, then jump to theta\n"
                                    "0 beat 20 tone 200 level -24\n"
                                    "10 beat 12\n"
                                    "14 beat 6 jump\n"
                                    "18 end\n";
constexpr int sessionSeconds = 18;

juce::File renderer()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("KESTROVA_RENDER", KESTROVA_RENDER_PATH));
}

/** The beat (right minus left frequency) in each whole second of a stereo recording. */
std::vector<double> beatPerSecond (const float* left, const float* right, int seconds, double sampleRate)
{
    std::vector<double> beats;
    const auto frames = static_cast<size_t> (sampleRate);

    for (int second = 0; second < seconds; ++second)
    {
        const auto offset = static_cast<size_t> (second) * frames;
        const auto leftHz = tone_analysis::measureFrequency (left + offset, frames, sampleRate).value_or (0.0);
        const auto rightHz = tone_analysis::measureFrequency (right + offset, frames, sampleRate).value_or (0.0);
        beats.push_back (rightHz - leftHz);
    }

    return beats;
}

std::unique_ptr<juce::AudioBuffer<float>> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return nullptr;

    auto audio = std::make_unique<juce::AudioBuffer<float>> (2, (int) reader->lengthInSamples);
    reader->read (audio.get(), 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

class AppSession : public AppOnJack
{
protected:
    AppSession() : AppOnJack (sessionSeconds + 20.0) {}
};

TEST_F (AppSession, FollowsTheSameBeatCurveAsTheRenderersFile)
{
    const auto sessionFile = writeSession ("glide.kses", sessionText);

    // The renderer's file of the session, through the built module.
    const auto rendered = home.getFolder().getChildFile ("glide.wav");
    ChildProcess render (renderer(),
                         { "--plugin", builtModule().getFullPathName(), "--session", sessionFile.getFullPathName(), "--sample-rate", "48000", "--block-size", "512", "--quiet", rendered.getFullPathName() });
    ASSERT_EQ (render.waitForExit (120.0), std::optional<int> (0)) << render.standardError();
    const auto renderedAudio = readWav (rendered);
    ASSERT_NE (renderedAudio, nullptr);
    ASSERT_GE (renderedAudio->getNumSamples(), framesIn (sessionSeconds));

    // The same session played in the app, recorded from the moment it starts.
    home.writeSettings (recorderName, { 700, 300 });
    std::unique_ptr<ChildProcess> app;
    const auto onset = launchAndHear (app, { "--session", sessionFile.getFullPathName(), "--play" }, sessionSeconds + 1.0);
    ASSERT_TRUE (onset.has_value()) << app->standardError();

    // The first sample of a start is sin (0): the sound starts one frame before the first non-zero one.
    const auto start = *onset - 1;
    const auto left = recorder->read (0, start, framesIn (sessionSeconds));
    const auto right = recorder->read (1, start, framesIn (sessionSeconds));
    const auto appBeats = beatPerSecond (left.data(), right.data(), sessionSeconds, JackServer::sampleRate);
    const auto fileBeats = beatPerSecond (renderedAudio->getReadPointer (0), renderedAudio->getReadPointer (1), sessionSeconds, JackServer::sampleRate);

    for (int second = 0; second < sessionSeconds; ++second)
        EXPECT_NEAR (appBeats[(size_t) second], fileBeats[(size_t) second], 0.05) << "in second " << second;

    // Both follow the session, not merely each other: the glide's middle, the hold, the jump.
    EXPECT_NEAR (appBeats[2], 18.0, 0.1);
    EXPECT_NEAR (appBeats[12], 12.0, 0.1);
    EXPECT_NEAR (appBeats[15], 6.0, 0.1);

    // The session's end stops the transport.
    EXPECT_EQ (peakOf (*recorder, start + framesIn (sessionSeconds + 0.1), framesIn (0.8)), 0.0f);
    quit (*app);
}

//==============================================================================
const juce::Rectangle<int> windowArea { 40, 30, 540, 506 };

TEST (AppWindow, ShowsThePluginWindowWithTheTransportAndTheSessionPlaying)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    ASSERT_TRUE (x11_screen::isAvailable());
    x11_screen::installErrorHandler();

    JackServer server;
    ASSERT_TRUE (server.isRunning());
    JackRecorder recorder (recorderName, 60.0);
    TemporaryHome home;
    home.writeSettings (recorderName, windowArea.getPosition());
    const auto sessionFile = home.getFolder().getChildFile ("evening-wind-down.kses");
    sessionFile.replaceWithText ("0 beat 14 tone 180 level -24\n0:20 alpha\n1:00 theta\n1:30 end\n");
    const auto app = home.launchApp ({ "--session", sessionFile.getFullPathName(), "--play", "--noise", "pink", "--noise-db", "-42" });

    // The progress line has started when its first pixels turn to the accent colour.
    const juce::Colour editorBackground (0xff1e1e23), transportBar (0xff26262d), accent (0xff4fd1c5);
    juce::Image picture;
    const auto shown = pollUntil (30.0, [&]
                                  {
                                      picture = x11_screen::grab (windowArea);
                                      return hasColour (picture, 5, 5, editorBackground) && hasColour (picture, 3, 335, transportBar)
                                             && hasColour (picture, 14, 475, accent) && hasColour (picture, 22, 475, accent); });
    ASSERT_TRUE (shown) << app->standardError();

    if (const auto path = juce::SystemStats::getEnvironmentVariable ("KESTROVA_SCREENSHOT", {}); path.isNotEmpty())
    {
        const juce::File file (path);
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));
    }

    EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
}
} // namespace
