// The built bundle's window, opened through JUCE's LV2 hosting in a real window on the X display,
// as an LV2 host opens it.

#include "lv2_bundle.h"
#include "message_loop.h"
#include "x11_screen.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

/** The windows inside the host's window that are big enough to show anything. The host's own
    windows around the plug-in's are containers, and the helper windows JUCE adds are 1 x 1: the
    plug-in's window is the one left.
*/
std::vector<x11_screen::WindowInfo> visibleInnermostWindows (juce::Component& hostWindow)
{
    auto windows = x11_screen::innermostWindows ((unsigned long) hostWindow.getPeer()->getNativeHandle());
    windows.erase (std::remove_if (windows.begin(), windows.end(), [] (const auto& w)
                                   { return w.width <= 1 && w.height <= 1; }),
                   windows.end());
    return windows;
}

// JUCE 7.0.5's LV2 hosting embeds the plug-in's X window in a window of its own, itself embedded
// in the host's; the middle window sometimes misses the plug-in's size and stays 1 x 1, so the
// X server's pixels are not always the plug-in's (on a screen the host's window stays black).
// The test checks the sizes that the plug-in sets: the host's window, which the plug-in asks for,
// and the plug-in's own X window.
TEST (Lv2Window, OpensAt540By330)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    ASSERT_TRUE (x11_screen::isAvailable()) << "cannot open the X display";
    x11_screen::installErrorHandler();

    juce::String error;
    auto plugin = lv2_bundle::load (sampleRate, blockSize, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // Away from where the VST3 window tests, running at the same time, put theirs.
    editor->setTopLeftPosition (700, 420);
    editor->addToDesktop (0);
    editor->setVisible (true);
    ASSERT_NE (editor->getPeer(), nullptr);

    const auto isUp = [&]
    {
        const auto windows = visibleInnermostWindows (*editor);
        return editor->getWidth() == 540 && windows.size() == 1 && windows[0].viewable;
    };

    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (! isUp() && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (20);

    EXPECT_EQ (editor->getWidth(), 540);
    EXPECT_EQ (editor->getHeight(), 330);

    const auto windows = visibleInnermostWindows (*editor);
    ASSERT_EQ (windows.size(), 1u) << "the plug-in's X window is not inside the host's";
    EXPECT_EQ (windows[0].width, 540);
    EXPECT_EQ (windows[0].height, 330);
    EXPECT_TRUE (windows[0].viewable);

    editor.reset();
    pumpMessages();
    plugin->releaseResources();
    EXPECT_EQ (x11_screen::errorsOtherThanBadAtom(), 0);
}
} // namespace
