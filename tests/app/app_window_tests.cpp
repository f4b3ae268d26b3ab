// The app's window and settings file without an audio server: what the command line sets shows
// in the window's state, and the window keeps every control at any size it is given.

#include "app_test_support.h"
#include "x11_screen.h"

#include <gtest/gtest.h>

namespace
{
constexpr double launchSeconds = 30.0;

/** Launches the app, which finds no audio output here, and waits until its window reports that. */
std::unique_ptr<ChildProcess> launchWithoutOutput (const TemporaryHome& home, const juce::StringArray& arguments)
{
    auto app = home.launchApp (arguments);
    pollUntil (launchSeconds, [&]
               { return app->standardError().contains ("kestrova-app: ") || ! app->isRunning(); });
    return app;
}

/** A parameter's value in the plug-in state the settings file keeps. */
std::optional<double> savedParameter (const TemporaryHome& home, const juce::String& id)
{
    const auto settings = juce::parseXML (home.settingsFile());
    const auto* entry = settings != nullptr ? settings->getChildByAttribute ("name", "pluginState") : nullptr;
    juce::MemoryBlock state;

    // The plug-in keeps its state as JUCE's binary XML: 8 bytes of header, then the text.
    if (entry == nullptr || ! state.fromBase64Encoding (entry->getStringAttribute ("val")) || state.getSize() <= 8)
        return std::nullopt;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 8));
    const auto* parameter = xml != nullptr ? xml->getChildByAttribute ("id", id) : nullptr;
    return parameter != nullptr ? std::optional (parameter->getDoubleAttribute ("value")) : std::nullopt;
}

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

/** The app's window: its X id, and its place and size on the screen (no window manager frames it). */
struct AppWindow
{
    juce::String id;

    juce::Rectangle<int> bounds() const
    {
        int x = 0, y = 0, width = 0, height = 0;

        for (const auto& line : juce::StringArray::fromLines (xdotool ({ "getwindowgeometry", "--shell", id })))
        {
            const auto value = line.fromFirstOccurrenceOf ("=", false, false).getIntValue();
            line.startsWith ("X=") ? x = value : line.startsWith ("Y=")    ? y = value
                                             : line.startsWith ("WIDTH=")  ? width = value
                                             : line.startsWith ("HEIGHT=") ? height = value
                                                                           : 0;
        }

        return { x, y, width, height };
    }

    /** Resizes the window as a window manager does. */
    void resizeTo (int width, int height) const
    {
        xdotool ({ "windowsize", "--sync", id, juce::String (width), juce::String (height) });
    }

    /** The plug-in's controls at the top of the window, as the screen shows them. */
    juce::Image controls() const
    {
        return x11_screen::grab (bounds().withHeight (330));
    }

    juce::Image whole() const
    {
        return x11_screen::grab (bounds());
    }

    /** The volume and the noise bed under the transport. */
    juce::Image soundBar() const
    {
        return x11_screen::grab (bounds().withTrimmedTop (378).withHeight (40));
    }

    /** A part of the window once the app has drawn it: two looks a moment apart agree. */
    juce::Image drawn (juce::Image (AppWindow::*part)() const = &AppWindow::controls) const
    {
        auto image = (this->*part)();
        pollUntil (launchSeconds, [&]
                   {
                       juce::Thread::sleep (300);
                       const auto earlier = std::exchange (image, (this->*part)());
                       return samePixels (earlier, image); });
        return image;
    }

    juce::Image drawnControls() const { return drawn(); }

    /** Whether the screen shows these controls, once the app has drawn them. */
    bool shows (const juce::Image& expected) const
    {
        return pollUntil (launchSeconds, [&]
                          { return samePixels (controls(), expected); });
    }
};

std::optional<AppWindow> findAppWindow()
{
    std::optional<AppWindow> found;
    pollUntil (launchSeconds, [&]
               {
                   ChildProcess tool (juce::File ("/usr/bin/xdotool"), { "search", "--onlyvisible", "--name", "^Kestrova$" });
                   const auto ids = juce::StringArray::fromLines (tool.waitForExit (20.0) == std::optional<int> (0) ? tool.standardOutput().trim() : juce::String());
                   if (ids.size() == 1 && ids[0].isNotEmpty())
                       found = AppWindow { ids[0] };
                   return found.has_value(); });
    return found;
}

/** The smallest size the window declares to the window manager, as xprop reads it once the
    app has declared one (a window manager follows a change of it as well).
*/
juce::String declaredMinimumSize (const AppWindow& window)
{
    juce::String size;
    pollUntil (launchSeconds, [&]
               {
                   ChildProcess tool (juce::File ("/usr/bin/xprop"), { "-id", window.id, "WM_NORMAL_HINTS" });
                   tool.waitForExit (20.0);

                   for (const auto& line : juce::StringArray::fromLines (tool.standardOutput()))
                       if (line.contains ("minimum size:"))
                           size = line.fromFirstOccurrenceOf ("minimum size:", false, false).trim();

                   return size.isNotEmpty(); });
    return size;
}
} // namespace

TEST (AppSettingsFile, APresetFromTheCommandLineSetsThePresetAndALaterBeatStays)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    struct Case
    {
        juce::StringArray arguments;
        double preset, beatHz;
    };

    for (const auto& c : { Case { { "--set", "preset=meditation" }, 2.0, 6.0 },
                           Case { { "--set", "preset=meditation", "--set", "binauralFreq=8" }, 2.0, 8.0 },
                           Case { { "--set", "binauralFreq=8", "--set", "preset=1" }, 1.0, 10.0 } })
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        TemporaryHome home;
        const auto app = launchWithoutOutput (home, c.arguments);
        EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
        EXPECT_EQ (savedParameter (home, "preset"), std::optional (c.preset)) << "the preset box shows it";
        EXPECT_EQ (savedParameter (home, "binauralFreq"), std::optional (c.beatHz));
    }
}

// A session that stands still shows in the controls the values it plays where it stands, its
// noise bed too, exactly as the same values given on the command line show.
TEST (AppWindowValues, TheControlsShowWhatASessionPlaysWhereItsTransportStands)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    x11_screen::installErrorHandler();

    const auto look = [] (const juce::StringArray& arguments)
    {
        TemporaryHome home;
        const auto app = launchWithoutOutput (home, arguments);
        const auto window = findAppWindow();
        std::pair<juce::Image, juce::Image> seen;

        if (window.has_value())
            seen = { window->drawn (&AppWindow::controls), window->drawn (&AppWindow::soundBar) };

        EXPECT_TRUE (window.has_value()) << app->standardError();
        EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
        return seen;
    };

    // meditation.kses starts at beat 10, tone 200, level -26, pink noise at -48 dB.
    const auto session = look ({ "--session", "meditation" });
    const auto sameValues = look ({ "--set", "binauralFreq=10", "--set", "baseFreq=200", "--set", "levelDb=-26", "--noise", "pink", "--noise-db", "-48" });
    const auto listenersOwn = look ({});

    EXPECT_TRUE (samePixels (session.first, sameValues.first)) << "the sliders show the session's start";
    EXPECT_TRUE (samePixels (session.second, sameValues.second)) << "the noise controls show the session's noise";
    EXPECT_FALSE (samePixels (session.first, listenersOwn.first)) << "the look tells the values apart";
    EXPECT_FALSE (samePixels (session.second, listenersOwn.second)) << "the look tells the noise beds apart";
}

/** Where the ring that shows the keyboard focus lies in a picture of the window, if it shows. */
std::optional<juce::Rectangle<int>> focusRingIn (const juce::Image& window)
{
    const juce::Colour ring (0xfff2c94c);
    std::optional<juce::Rectangle<int>> found;

    for (int y = 0; y < window.getHeight(); ++y)
        for (int x = 0; x < window.getWidth(); ++x)
            if (window.getPixelAt (x, y) == ring)
                found = found.has_value() ? found->getUnion ({ x, y, 1, 1 }) : juce::Rectangle<int> (x, y, 1, 1);

    return found;
}

std::optional<double> savedValue (const TemporaryHome& home, const juce::String& name)
{
    const auto settings = juce::parseXML (home.settingsFile());
    const auto* entry = settings != nullptr ? settings->getChildByAttribute ("name", name) : nullptr;
    return entry != nullptr ? std::optional (entry->getDoubleAttribute ("val")) : std::nullopt;
}

// Tab walks through every control of the window with a ring around the one it reached, and the
// arrow keys change the control the ring is on; space still plays wherever the ring is.
TEST (AppKeyboard, TabShowsWhereTheKeysGoAndReachesEveryControl)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    x11_screen::installErrorHandler();
    TemporaryHome home;
    const auto app = launchWithoutOutput (home, {});
    const auto window = findAppWindow();
    ASSERT_TRUE (window.has_value()) << app->standardError();
    xdotool ({ "windowfocus", "--sync", window->id });
    const auto whole = [&]
    { return window->drawn (&AppWindow::whole); };

    // A turn through the window, with Down on each control: the noise box's Down turns the noise
    // on, and so the noise level's slider after it can take the keys as well. The turn passes the
    // window itself, where no control has the focus.
    std::vector<juce::Rectangle<int>> rings;
    auto stopsWithoutARing = 0;

    for (int tab = 1; tab <= 40; ++tab)
    {
        xdotool ({ "key", "Tab" });
        const auto ring = focusRingIn (whole());

        if (! ring.has_value())
        {
            EXPECT_EQ (++stopsWithoutARing, 1) << "Tab " << tab << " shows no ring";
            continue;
        }

        if (! rings.empty() && *ring == rings.front())
            break;

        rings.push_back (*ring);
        xdotool ({ "key", "Down" });
    }

    struct Control
    {
        const char* name;
        juce::Point<int> centre;
    };

    for (const auto& control : { Control { "Preset", { 320, 81 } }, Control { "Play", { 42, 354 } }, Control { "Stop", { 104, 354 } }, Control { "Sleep", { 420, 354 } }, Control { "Audio", { 498, 354 } }, Control { "Volume", { 132, 398 } }, Control { "Mute", { 236, 398 } }, Control { "Noise", { 350, 398 } }, Control { "Noise level", { 460, 398 } }, Control { "Sessions", { 58, 446 } } })
        EXPECT_TRUE (std::any_of (rings.begin(), rings.end(), [&] (auto ring)
                                  { return ring.contains (control.centre); }))
            << control.name << " was never reached";

    EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
    EXPECT_EQ (savedValue (home, "volumeDb"), std::optional (-0.5));
    EXPECT_EQ (savedValue (home, "noiseDb"), std::optional (-40.5)) << "a step under the default level";
    EXPECT_GT (savedValue (home, "sleepTimerSeconds").value_or (0.0), 0.0);
    EXPECT_EQ (home.settingsFile().loadFileAsString().contains ("name=\"noiseColour\" val=\"white\""), true) << home.settingsFile().loadFileAsString();
    EXPECT_EQ (savedParameter (home, "preset"), std::optional (1.0)) << "Down on the preset box picks the next";
    EXPECT_NEAR (savedParameter (home, "levelDb").value_or (0.0), -24.1, 1e-5) << "Down on a slider lowers it by a step";
}

// The window where no other window covers its status line and its sound bar: the volume slider's
// track runs from x = 64 to 142 in the sound bar's middle, its value's box after it.
const juce::Point<int> saveTestWindowPosition { 0, 200 };
const juce::Rectangle<int> saveTestStatusLine { 0, saveTestWindowPosition.y + 482, 540, 24 };

/** Clicks the volume slider at a point along it, as the listener does. */
void clickVolumeAt (int x)
{
    xdotool ({ "mousemove", "--sync", juce::String (x), juce::String (saveTestWindowPosition.y + 398), "click", "1" });
}

std::optional<double> savedVolumeDb (const TemporaryHome& home)
{
    const auto settings = juce::parseXML (home.settingsFile());
    const auto* entry = settings != nullptr ? settings->getChildByAttribute ("name", "volumeDb") : nullptr;
    return entry != nullptr ? std::optional (entry->getDoubleAttribute ("val")) : std::nullopt;
}

bool statusLineShows (const juce::Image& expected)
{
    return pollUntil (launchSeconds, [&]
                      { return samePixels (x11_screen::grab (saveTestStatusLine), expected); });
}

TEST (AppSettingsFile, AChangeIsSavedWithinSecondsAndAFailedSaveShowsUntilTheNextOneSucceeds)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    TemporaryHome home;
    home.writeSettings ("nowhere", saveTestWindowPosition);
    const auto app = launchWithoutOutput (home, {});
    ASSERT_TRUE (findAppWindow().has_value()) << app->standardError();
    const auto path = home.settingsFile().getFullPathName();

    // The first save writes the plug-in's state, which the written settings lacked.
    ASSERT_TRUE (pollUntil (10.0, [&]
                            { return home.settingsFile().loadFileAsString().contains ("pluginState"); }));
    juce::Image statusWithoutFailure;
    pollUntil (launchSeconds, [&]
               {
                   juce::Thread::sleep (300);
                   const auto earlier = std::exchange (statusWithoutFailure, x11_screen::grab (saveTestStatusLine));
                   return samePixels (earlier, statusWithoutFailure); });

    clickVolumeAt (80);
    EXPECT_TRUE (pollUntil (5.0, [&]
                            { return savedVolumeDb (home).value_or (0.0) < -6.0; }))
        << "saved without quitting: " << home.settingsFile().loadFileAsString();
    EXPECT_TRUE (home.settingsFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty())
        << "no temporary file is left behind";

    // A folder in the file's place cannot be replaced, even by root (who writes in a read-only folder).
    const auto savedBeforeFailure = savedVolumeDb (home);
    ASSERT_TRUE (home.settingsFile().deleteFile() && home.settingsFile().createDirectory());

    for (const auto x : { 130, 110 })
    {
        clickVolumeAt (x);
        ASSERT_TRUE (pollUntil (5.0, [&]
                                { return app->standardError().contains ("Settings not saved (Is a directory): " + path); }))
            << app->standardError();
    }

    juce::Thread::sleep (2000);
    const auto stderrLines = juce::StringArray::fromLines (app->standardError());
    EXPECT_EQ (std::count_if (stderrLines.begin(), stderrLines.end(), [] (const juce::String& line)
                              { return line.contains ("Settings not saved"); }),
               1)
        << "said once: " << app->standardError();
    EXPECT_FALSE (samePixels (x11_screen::grab (saveTestStatusLine), statusWithoutFailure)) << "the status line says it";
    EXPECT_TRUE (hasColour (x11_screen::grab (saveTestStatusLine), 3, 12, juce::Colour (0xff9e3a2e)));
    EXPECT_TRUE (home.settingsFile().getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false, ".*").isEmpty());

    // The next save that succeeds clears the status line.
    ASSERT_TRUE (home.settingsFile().deleteRecursively());
    clickVolumeAt (95);
    EXPECT_TRUE (pollUntil (5.0, [&]
                            { return savedVolumeDb (home).has_value() && savedVolumeDb (home) != savedBeforeFailure; }));
    EXPECT_TRUE (statusLineShows (statusWithoutFailure));

    // A change that cannot be saved by the time the app quits makes the exit code say so.
    ASSERT_TRUE (home.settingsFile().deleteFile() && home.settingsFile().createDirectory());
    clickVolumeAt (135);
    EXPECT_EQ (app->terminate (20.0), std::optional<int> (1)) << app->standardError();
    EXPECT_TRUE (app->standardError().contains ("Settings not saved (Is a directory): " + path)) << app->standardError();
}

TEST (AppWindowSize, EveryControlShowsAfterAShrinkAndASavedTinySizeOpensAtTheSmallestFullOne)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    x11_screen::installErrorHandler();
    TemporaryHome home;
    juce::Image allControls;
    {
        const auto app = launchWithoutOutput (home, {});
        const auto window = findAppWindow();
        ASSERT_TRUE (window.has_value()) << app->standardError();
        EXPECT_EQ (window->bounds().getWidth(), 540);
        EXPECT_EQ (window->bounds().getHeight(), 506);
        EXPECT_EQ (declaredMinimumSize (*window), "540 by 506");
        allControls = window->drawnControls();

        window->resizeTo (540, 250);
        window->resizeTo (540, 506);
        EXPECT_TRUE (window->shows (allControls)) << "a shrink and a grow show every control again";

        window->resizeTo (700, 600);
        EXPECT_EQ (window->bounds().getWidth(), 700);
        window->resizeTo (300, 100); // as a quit while small leaves it without a window manager
        EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
    }

    for (const auto* saved : { "300 100", "10 10" })
    {
        SCOPED_TRACE (saved);
        const auto file = home.settingsFile().loadFileAsString();
        const auto windowValue = file.fromFirstOccurrenceOf ("name=\"window\" val=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        ASSERT_TRUE (windowValue.isNotEmpty()) << file;
        home.settingsFile().replaceWithText (file.replace (windowValue, "100 120 " + juce::String (saved)));

        const auto app = launchWithoutOutput (home, {});
        const auto window = findAppWindow();
        ASSERT_TRUE (window.has_value()) << app->standardError();
        EXPECT_EQ (window->bounds(), juce::Rectangle<int> (100, 120, 540, 506));
        EXPECT_TRUE (window->shows (allControls)) << "every control shows";
        EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
    }
}
