// The session editor driven as a user drives it, with the mouse and keys of the X server
// (xdotool): points added, dragged, made to jump, removed, undone and redone, and the session
// saved as the text that says just that; keys that act in a window just opened; a built-in
// session, read-only, whose end is dragged and which is saved under a new name; a point's time
// and value typed and undone by the button; then a drawn session played on JACK, whose
// recorded beat follows the line drawn; and a session exported from the editor, byte for byte
// the file kestrova-render writes with the settings the export dialog states. The window's picture goes to docs/ for the README (scripts/screenshot.sh;
// KESTROVA_SCREENSHOT names a file).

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

/** The one window with a title on the screen, or empty. */
juce::String windowNamed (const juce::String& titlePattern)
{
    ChildProcess search (juce::File ("/usr/bin/xdotool"), { "search", "--onlyvisible", "--name", titlePattern });
    const auto id = search.waitForExit (20.0) == std::optional<int> (0) ? search.standardOutput().trim() : juce::String();
    return id.containsChar ('\n') ? juce::String() : id;
}

/** The window with a title, given the keyboard focus once it is on the screen; empty when none
    came. JUCE may replace a window just shown by another as it settles, so the window counts
    once it has taken the focus and is still the one there.
*/
juce::String focusWindowNamed (const juce::String& titlePattern)
{
    juce::String id;
    pollUntil (launchSeconds, [&]
               {
                   id = windowNamed (titlePattern);

                   if (id.isEmpty())
                       return false;

                   ChildProcess focus (juce::File ("/usr/bin/xdotool"), { "windowfocus", "--sync", id });
                   return focus.waitForExit (20.0) == std::optional<int> (0) && windowNamed (titlePattern) == id; });
    return id;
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

// A user's first keys in a window just opened reach the editor: no click into it first.
TEST (AppEditor, KeysActRightAfterTheWindowOpens)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    struct Case
    {
        const char* keys;
        const char* windowTitle; // of what the keys open
    };

    for (const auto& [keys, windowTitle] : { Case { "ctrl+shift+e", "^Export evening.kses$" },
                                             Case { "ctrl+shift+s", "^Save the session as$" },
                                             Case { "ctrl+o", "^Open a session to edit$" },
                                             Case { "ctrl+n", "^Untitled session - Kestrova session editor$" } })
    {
        SCOPED_TRACE (keys);
        TemporaryHome home;
        const auto file = home.getFolder().getChildFile ("evening.kses");
        file.replaceWithText ("0 beat 10 tone 200 level -30\n0:40 end\n");
        const auto app = home.launchApp ({ "--edit", file.getFullPathName() });

        const auto window = findEditorWindow ("evening.kses");
        ASSERT_TRUE (window.isNotEmpty()) << app->standardError();
        xdotool ({ "windowfocus", "--sync", window }); // as a window manager gives a new window the focus
        xdotool ({ "key", keys });
        EXPECT_TRUE (pollUntil (launchSeconds, [&]
                                { return windowExists (windowTitle); }))
            << "nothing came of " << keys;
        EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
    }
}

// A built-in session opens read-only; its end is dragged by the handle (one undoable step, so
// one Ctrl+Z leaves nothing unsaved) and Save asks for a name of the listener's own, asks again
// before it replaces a session of that name, and leaves the built-in file as it was.
TEST (AppEditor, ABuiltInSessionsEndIsDraggedAndItIsSavedUnderANewName)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    x11_screen::installErrorHandler();
    TemporaryHome home;
    const auto dataHome = home.getFolder().getChildFile (".local/share");
    juce::StringPairArray environment;
    environment.set ("XDG_DATA_HOME", dataHome.getFullPathName());
    const juce::File builtIn (KESTROVA_SOURCE_SESSIONS "/relaxation.kses"); // 10:00 long: the view shows 660 s
    const auto builtInText = builtIn.loadFileAsString();
    const auto app = home.launchApp ({ "--edit", "relaxation" }, environment);

    const auto window = findEditorWindow ("relaxation.kses \\(read-only\\)");
    ASSERT_TRUE (window.isNotEmpty()) << app->standardError();
    std::optional<juce::Rectangle<int>> area;
    ASSERT_TRUE (pollUntil (launchSeconds, [&]
                            { return (area = beatArea (boundsOf (window))).has_value(); }));
    const BeatLane lane { *area, 660.0 };
    xdotool ({ "windowfocus", "--sync", window });

    // The end's handle is the triangle above the beat lane.
    const auto handleY = juce::String (area->getY() - 10);
    xdotool ({ "mousemove", lane.x (600.0), handleY, "mousedown", "1" });

    for (const auto seconds : { 610.0, 620.0, 630.0 })
        xdotool ({ "mousemove", lane.x (seconds), handleY });

    xdotool ({ "mouseup", "1" });
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return titleOf (window).startsWith ("*relaxation.kses (read-only)"); }))
        << titleOf (window);
    xdotool ({ "key", "ctrl+z" });
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return titleOf (window).startsWith ("relaxation.kses (read-only)"); }))
        << "one Ctrl+Z did not undo the whole drag: " << titleOf (window);
    xdotool ({ "key", "ctrl+shift+z" });

    // The listener has a session of that name already: typed without its extension, the
    // dialog's own warning does not see it.
    const auto saved = dataHome.getChildFile ("kestrova/sessions/my-relaxation.kses");
    ASSERT_TRUE (saved.getParentDirectory().createDirectory());
    ASSERT_TRUE (saved.replaceWithText ("0 beat 7\n"));
    const auto listenersText = saved.loadFileAsString();

    xdotool ({ "key", "ctrl+s" });
    const auto dialog = focusWindowNamed ("^Save the session as$");
    ASSERT_TRUE (dialog.isNotEmpty()) << "Save did not ask for a name";

    // JUCE's own file dialog (without zenity or kdialog) gives its name box no focus: a click
    // there, at the dialog's foot, as a user does, then the name typed over the one offered.
    const auto dialogBounds = boundsOf (dialog);
    xdotool ({ "mousemove", juce::String (dialogBounds.getX() + 200), juce::String (dialogBounds.getBottom() - 63), "click", "1" });
    xdotool ({ "key", "ctrl+a" });
    xdotool ({ "type", "my-relaxation" });
    xdotool ({ "key", "Return" });

    ASSERT_TRUE (focusWindowNamed ("^Replace the session\\?$").isNotEmpty()) << "no question before my-relaxation.kses was replaced";
    EXPECT_EQ (saved.loadFileAsString(), listenersText);
    xdotool ({ "key", "Return" });
    ASSERT_TRUE (pollUntil (launchSeconds, [&]
                            { return saved.loadFileAsString().contains ("end"); }))
        << app->standardError();
    const auto read = session::parseFile (saved.getFullPathName().toStdString());
    ASSERT_TRUE (read) << read.error;
    EXPECT_NEAR (read.session->lengthSeconds(), 630.0, 1.0);
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return titleOf (window).startsWith ("my-relaxation.kses - "); }))
        << titleOf (window);
    EXPECT_EQ (builtIn.loadFileAsString(), builtInText);

    EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
}

// A double-click on a point asks for its exact time and value, typed at once; the change is
// undone by the Undo button, which the change made active.
TEST (AppEditor, APointsTimeAndValueAreTypedAndUndoneByTheButton)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    x11_screen::installErrorHandler();
    TemporaryHome home;
    const auto file = home.getFolder().getChildFile ("evening.kses");
    file.replaceWithText ("0 beat 10 tone 200 level -30\n1:00 beat 6\n1:40 end\n"); // the view shows 110 s
    const auto app = home.launchApp ({ "--edit", file.getFullPathName() });

    const auto window = findEditorWindow ("evening.kses");
    ASSERT_TRUE (window.isNotEmpty()) << app->standardError();
    std::optional<juce::Rectangle<int>> area;
    ASSERT_TRUE (pollUntil (launchSeconds, [&]
                            { return (area = beatArea (boundsOf (window))).has_value(); }));
    const BeatLane lane { *area, 110.0 };
    xdotool ({ "windowfocus", "--sync", window });

    xdotool ({ "mousemove", lane.x (60.0), lane.y (6.0), "click", "--repeat", "2", "--delay", "80", "1" });
    ASSERT_TRUE (focusWindowNamed ("^Point$").isNotEmpty()) << "a double-click on a point asked for nothing";
    xdotool ({ "type", "1:10" });
    xdotool ({ "key", "Tab" });
    xdotool ({ "type", "7.5" });
    xdotool ({ "key", "Return" });

    xdotool ({ "windowfocus", "--sync", window });
    xdotool ({ "key", "ctrl+s" });
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return file.loadFileAsString().contains ("1:10  beat 7.5 Hz"); }))
        << file.loadFileAsString();
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return titleOf (window).startsWith ("evening.kses"); }))
        << titleOf (window);

    xdotool ({ "mousemove", "--window", window, "330", "17", "click", "1" }); // Undo, fifth in the top row
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return titleOf (window).startsWith ("*evening.kses"); }))
        << "the Undo button undid nothing: " << titleOf (window);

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

// The render ends on the message thread (the hosted plug-in is deleted there): a dialog closed,
// or the app quit, while a long export runs must neither wait for it there nor leave its file.
TEST (AppEditor, AnExportCancelledByClosingItsDialogOrByQuittingLeavesNoFileAndTheAppAnswers)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    TemporaryHome home;
    const auto music = home.getFolder().getChildFile ("Music");
    ASSERT_TRUE (music.createDirectory());
    const auto file = home.getFolder().getChildFile ("night.kses");
    file.replaceWithText ("0 beat 10 tone 200 level -30\n1:00:00 beat 3\n2:00:00 end\n");
    const auto app = home.launchApp ({ "--edit", file.getFullPathName() });
    const auto window = findEditorWindow ("night.kses");
    ASSERT_TRUE (window.isNotEmpty()) << app->standardError();

    const auto filesInMusic = [&]
    { return music.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"); };
    const auto startExport = [&]
    {
        xdotool ({ "windowfocus", "--sync", window });
        xdotool ({ "mousemove", "--window", window, "517", "17", "click", "1" }); // Export...
        ASSERT_TRUE (pollUntil (launchSeconds, []
                                { return windowExists ("^Export night.kses$"); }))
            << "no export dialog";
        xdotool ({ "search", "--onlyvisible", "--name", "^Export night.kses$", "windowfocus", "--sync", "key", "Return" });
        ASSERT_TRUE (pollUntil (120.0, [&]
                                { return filesInMusic() == 1; }))
            << "the export did not start: " << app->standardError();
    };

    startExport();
    // The key goes to the focused window: the dialog is gone before the key's release.
    xdotool ({ "search", "--onlyvisible", "--name", "^Export night.kses$", "windowfocus", "--sync" });
    xdotool ({ "key", "Escape" });
    EXPECT_TRUE (pollUntil (launchSeconds, [&]
                            { return ! windowExists ("^Export night.kses$") && filesInMusic() == 0; }))
        << "the dialog closed mid-export is still on the screen (the app hangs?), or its file";

    startExport();
    EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
    EXPECT_EQ (filesInMusic(), 0) << "a partial export was left behind";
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
