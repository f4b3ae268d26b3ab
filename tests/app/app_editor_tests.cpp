// The session editor driven as a user drives it, with the mouse and keys of the X server
// (xdotool): points added, dragged, made to jump, removed, undone and redone, and the session
// saved as the text that says just that; then a drawn session played on JACK, whose recorded
// beat follows the line drawn; and a session exported from the editor, byte for byte the file
// kestrova-render writes with the settings the export dialog states. The window's picture goes to docs/ for the README
// (scripts/screenshot.sh; KESTROVA_SCREENSHOT names a file).

#include "../render/render_fixture.h"
#include "app_test_support.h"
#include "plot.h"
#include "tone_analysis.h"
#include "x11_screen.h"

#include <gtest/gtest.h>

namespace
{
constexpr double launchSeconds = 30.0;

/** Where the beat lane's times and beats are on the screen, found from the band stripes drawn. */
struct BeatLane
{
    juce::Rectangle<int> area; // 0 Hz at the bottom, the plot's top beat at the top
    double visibleSeconds;

    juce::String x (double seconds) const { return juce::String (juce::roundToInt (area.getX() + seconds / visibleSeconds * area.getWidth())); }
    juce::String y (double beatHz) const { return juce::String (juce::roundToInt (area.getBottom() - beatHz / render::plot::maximumBeatHz * area.getHeight())); }
};

/** The editor's window with this file, once it is on the screen: its X id. */
juce::String findEditorWindow (const juce::String& fileName)
{
    juce::String id;
    pollUntil (launchSeconds, [&]
               {
                   ChildProcess tool (juce::File ("/usr/bin/xdotool"), { "search", "--onlyvisible", "--name", fileName + " - Kestrova session editor" });
                   id = tool.waitForExit (20.0) == std::optional<int> (0) ? tool.standardOutput().trim() : juce::String();
                   return id.isNotEmpty() && ! id.containsChar ('\n'); });
    return id;
}

juce::Rectangle<int> boundsOf (const juce::String& windowId)
{
    int x = 0, y = 0, width = 0, height = 0;

    for (const auto& line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", windowId })))
    {
        const auto value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
        line.startsWith ("X=") ? x = value : line.startsWith ("Y=")    ? y = value
                                         : line.startsWith ("WIDTH=")  ? width = value
                                         : line.startsWith ("HEIGHT=") ? height = value
                                                                       : 0;
    }

    return { x, y, width, height };
}

/** The area between the top of the highest band's stripe and the bottom of the lowest, as drawn. */
std::optional<juce::Rectangle<int>> beatArea (juce::Rectangle<int> window)
{
    const auto image = x11_screen::grab (window);
    const auto& bands = plugin_facts::bands;
    std::optional<juce::Rectangle<int>> top, bottom;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto extend = [&] (std::optional<juce::Rectangle<int>>& area)
            { area = area ? area->getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1); };

            if (hasColour (image, x, y, render::plot::bandColour (bands.size() - 1)))
                extend (top);
            else if (hasColour (image, x, y, render::plot::bandColour (0)))
                extend (bottom);
        }

    if (! top || ! bottom)
        return std::nullopt;

    return top->getUnion (*bottom) + window.getPosition();
}

void click (const BeatLane& lane, double seconds, double beatHz)
{
    xdotool ({ "mousemove", lane.x (seconds), lane.y (beatHz), "click", "1" });
}

void drag (const BeatLane& lane, double fromSeconds, double fromHz, double toSeconds, double toHz)
{
    xdotool ({ "mousemove", lane.x (fromSeconds), lane.y (fromHz), "mousedown", "1" });

    for (const auto step : { 0.25, 0.5, 0.75, 1.0 })
        xdotool ({ "mousemove", lane.x (fromSeconds + (toSeconds - fromSeconds) * step), lane.y (fromHz + (toHz - fromHz) * step) });

    xdotool ({ "mouseup", "1" });
}

juce::String titleOf (const juce::String& windowId) { return xdotool ({ "getwindowname", windowId }); }

bool hasDisplay() { return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty(); }
} // namespace

TEST (AppEditor, PointsAddedDraggedMadeToJumpRemovedUndoneAndRedoneAreSavedAsSessionText)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    x11_screen::installErrorHandler();
    TemporaryHome home;
    const auto file = home.getFolder().getChildFile ("evening.kses");
    file.replaceWithText ("0 beat 10 tone 200 level -30\n1:40 end\n"); // the view shows 110 s
    const auto app = home.launchApp ({ "--edit", file.getFullPathName() });

    const auto window = findEditorWindow ("evening.kses");
    ASSERT_TRUE (window.isNotEmpty()) << app->standardError();
    std::optional<juce::Rectangle<int>> area;
    ASSERT_TRUE (pollUntil (launchSeconds, [&]
                            { return (area = beatArea (boundsOf (window))).has_value(); }))
        << "no band stripes on the screen";
    const BeatLane lane { *area, 110.0 };

    xdotool ({ "windowfocus", "--sync", window });
    click (lane, 30.0, 20.4); // snaps to the focus preset's 20 Hz
    click (lane, 60.0, 6.3); // and to meditation's 6 Hz
    drag (lane, 60.0, 6.0, 70.2, 4.3); // to the edge of theta, at a whole second
    click (lane, 80.0, 30.4); // a point at the edge of gamma...
    xdotool ({ "key", "Delete" }); // ...removed,
    xdotool ({ "key", "ctrl+z" }); // back,
    xdotool ({ "key", "ctrl+shift+z" }); // and removed again
    click (lane, 30.0, 20.0); // selects the point at 30 s...
    xdotool ({ "key", "j" }); // ...which now jumps,
    xdotool ({ "key", "ctrl+z" }); // glides,
    xdotool ({ "key", "ctrl+shift+z" }); // and jumps again

    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return titleOf (window).startsWith ("*evening.kses"); }))
        << "the unsaved mark: " << titleOf (window);
    xdotool ({ "key", "ctrl+s" });

    const juce::String expected = "# Made with Kestrova's session editor\n"
                                  "0:00  beat 10 Hz  tone 200 Hz  level -30 dB\n"
                                  "0:30  beat 20 Hz  jump\n"
                                  "1:10  beat 4 Hz\n"
                                  "1:40  end\n";
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return file.loadFileAsString() == expected; }))
        << file.loadFileAsString();
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return titleOf (window).startsWith ("evening.kses"); }))
        << titleOf (window);

    if (const auto path = juce::SystemStats::getEnvironmentVariable ("KESTROVA_SCREENSHOT", {}); path.isNotEmpty())
    {
        click (lane, 70.0, 4.0); // a point selected shows its time and value
        juce::Thread::sleep (500);
        const juce::File picture (path);
        picture.deleteFile();
        juce::FileOutputStream stream (picture);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (x11_screen::grab (boundsOf (window)), stream));
    }

    EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
}

// The app exports on a thread of its own; kestrova-render renders on its message thread. The
// file is the same, byte for byte.
TEST (AppEditor, ExportWritesTheRenderersFileWithTheSettingsTheDialogStates)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    TemporaryHome home;
    const auto music = home.getFolder().getChildFile ("Music");
    ASSERT_TRUE (music.createDirectory());
    const auto file = home.getFolder().getChildFile ("evening.kses");
    file.replaceWithText ("0 beat 10 tone 200 level -30\n0:20 beat 6\n0:40 end\n");
    const auto app = home.launchApp ({ "--edit", file.getFullPathName() });

    const auto window = findEditorWindow ("evening.kses");
    ASSERT_TRUE (window.isNotEmpty()) << app->standardError();
    xdotool ({ "windowfocus", "--sync", window });
    xdotool ({ "mousemove", "--window", window, "517", "17", "click", "1" }); // the Export... button, eighth in the top row
    ASSERT_TRUE (pollUntil (launchSeconds, []
                            { return windowExists ("^Export evening.kses$"); }))
        << "no export dialog";

    // The dialog's defaults: FLAC 24-bit at 48 kHz into the music folder, the session's own
    // noise, 5 s fades; Return exports.
    const auto exported = music.getChildFile ("evening.flac");
    xdotool ({ "search", "--onlyvisible", "--name", "^Export evening.kses$", "windowfocus", "--sync", "key", "Return" });
    ASSERT_TRUE (pollUntil (120.0, [&]
                            { return exported.existsAsFile(); }))
        << app->standardError();

    RenderFolder folder;
    const auto run = folder.run ({ "--session", file.getFullPathName(), "--format", "flac24", "--sample-rate", "48000", "--fade-in", "5", "--fade-out", "5", "--quiet", "evening.flac" });
    ASSERT_EQ (run.exitCode, 0) << run.err;
    juce::MemoryBlock expected, actual;
    ASSERT_TRUE (folder.file ("evening.flac").loadFileAsData (expected));
    ASSERT_TRUE (exported.loadFileAsData (actual));
    EXPECT_GT (actual.getSize(), 100000u);
    EXPECT_TRUE (actual == expected) << "the exported file differs from kestrova-render's (" << (int) actual.getSize() << " and " << (int) expected.getSize() << " bytes)";
    EXPECT_EQ (music.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "a file beside the export";

    EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
}

//==============================================================================
class AppEditorOnJack : public AppOnJack
{
protected:
    AppEditorOnJack() : AppOnJack (60.0) {}
};

TEST_F (AppEditorOnJack, TheRecordedBeatFollowsTheDrawnLine)
{
    const auto file = writeSession ("drawn.kses", "0 beat 10 tone 200 level -24\n40 end\n"); // the view shows 60 s
    home.writeSettings (recorderName, { 0, 0 });
    const auto app = home.launchApp ({ "--edit", file.getFullPathName() });
    connectToRecorder (*app);

    const auto window = findEditorWindow ("drawn.kses");
    ASSERT_TRUE (window.isNotEmpty()) << app->standardError();
    std::optional<juce::Rectangle<int>> area;
    ASSERT_TRUE (pollUntil (launchSeconds, [&]
                            { return (area = beatArea (boundsOf (window))).has_value(); }));
    const BeatLane lane { *area, 60.0 };

    // A glide up to focus, held, then a jump down to theta's edge, drawn and saved.
    xdotool ({ "windowfocus", "--sync", window });
    click (lane, 12.0, 20.3);
    click (lane, 25.0, 8.2);
    drag (lane, 25.0, 8.0, 28.0, 8.0);
    xdotool ({ "key", "j" });
    xdotool ({ "key", "ctrl+s" });
    ASSERT_TRUE (pollUntil (launchSeconds, [&]
                            { return file.loadFileAsString().contains ("0:28  beat 8 Hz  jump"); }))
        << file.loadFileAsString();
    const auto drawn = session::parseFile (file.getFullPathName().toStdString());
    ASSERT_TRUE (drawn) << drawn.error;

    constexpr int seconds = 36;
    const auto onset = hear ([&]
                             { xdotool ({ "key", "space" }); },
                             seconds + 0.5);
    ASSERT_TRUE (onset.has_value()) << app->standardError();

    // The first sample of a start is sin (0): the sound starts one frame before the first non-zero one.
    const auto start = *onset - 1;

    for (int second = 1; second < seconds; ++second)
    {
        const auto heard = measure (*recorder, start + framesIn (second), framesIn (1.0));
        const auto expected = drawn.session->valuesAt (second + 0.5).beatHz; // a glide's mean over the second
        EXPECT_NEAR (heard.rightHz - heard.leftHz, expected, 0.1) << "in second " << second;
    }

    quit (*app);
}
