// The built plug-in's window through CLAP's gui extension, embedded in a window of the tests'
// host on the display (X11 under Xvfb, or Wine's windows in the Windows build), as CLAP hosts
// open and close it.

#include "clap_fixture.h"
#include "parent_window.h"

#if ! JUCE_WINDOWS
#include "x11_screen.h"
#endif

namespace
{
using namespace clap_fixture;

#if JUCE_WINDOWS
const char* const windowApi = CLAP_WINDOW_API_WIN32;
#else
const char* const windowApi = CLAP_WINDOW_API_X11;
#endif

const auto windowBackground = juce::Colour (0xff1e1e23);

/** The pixels in an area that are not the window's background: something is drawn there. */
int drawnPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int drawn = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            drawn += image.getPixelAt (x, y) != windowBackground ? 1 : 0;

    return drawn;
}

bool shows540By330 (const ParentWindow& host)
{
    const auto children = host.children();
    return children.size() == 1 && children[0].width == 540 && children[0].height == 330 && children[0].shown;
}

TEST (ClapWindow, OpensInsideTheHostsWindowAndCloses)
{
#if ! JUCE_WINDOWS
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    x11_screen::installErrorHandler();
#endif

    Plugin clap;
    ASSERT_TRUE (clap.isReady());
    auto& instance = *clap.instance;
    const auto* gui = instance.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (instance.plugin, windowApi, false));

    // The other window tests, running at the same time, fill the screen but for a column between
    // their windows: the host's window stands there, and shows the left edge of the plug-in's.
    ParentWindow host ({ 586, 420, 108, 340 });
    ASSERT_TRUE (host.isOpen()) << "cannot open the host's window";

    ASSERT_TRUE (gui->create (instance.plugin, windowApi, false));
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (instance.plugin, &width, &height));
    EXPECT_EQ (width, 540u);
    EXPECT_EQ (height, 330u);

    const auto parent = host.clapWindow();
    ASSERT_TRUE (gui->set_parent (instance.plugin, &parent));
    ASSERT_TRUE (gui->show (instance.plugin));

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! shows540By330 (host) && juce::Time::getMillisecondCounter() < deadline)
        instance.pumpMainThread (20);

    ASSERT_TRUE (shows540By330 (host)) << "the plug-in's window is not shown inside the host's at 540 x 330";

    // The plug-in paints its window through the host's timer: the screen shows its background
    // and the Preset caption.
    if (! host.grab().isNull())
    {
        const juce::Rectangle<int> caption { 24, 66, 80, 30 };
        auto painted = false;

        while (! painted && juce::Time::getMillisecondCounter() < deadline)
        {
            instance.pumpMainThread (20);
            const auto picture = host.grab();
            painted = picture.getPixelAt (3, 3) == windowBackground && picture.getPixelAt (3, 326) == windowBackground
                      && drawnPixels (picture, caption) > 20;
        }

        EXPECT_TRUE (painted) << "the window was not painted";
    }

    gui->destroy (instance.plugin);
    instance.pumpMainThread (100);
    EXPECT_TRUE (host.children().empty()) << "the plug-in's window outlives its gui";
    EXPECT_TRUE (instance.logMessages.empty()) << instance.logMessages.front();

#if ! JUCE_WINDOWS
    EXPECT_EQ (x11_screen::errorsOtherThanBadAtom(), 0);
#endif
}
} // namespace
