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
    editor->setTopLeftPosition (40, 30);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The plug-in's window reports its size to the host's once it is up.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;

    while (editor->getWidth() != 540 && juce::Time::getMillisecondCounter() < deadline)
        pumpMessages (20);

    pumpMessages (300);
    EXPECT_EQ (editor->getWidth(), 540);
    EXPECT_EQ (editor->getHeight(), 330);
    ASSERT_NE (editor->getPeer(), nullptr);

    // The plug-in draws into its own X window inside the host's: the X server's pixels show it.
    const auto screenBounds = editor->getScreenBounds();
    const auto picture = x11_screen::grab (screenBounds);
    const auto background = juce::Colour (0xff1e1e23);
    EXPECT_EQ (picture.getPixelAt (3, 3), background);
    EXPECT_EQ (picture.getPixelAt (536, 326), background);

    editor.reset();
    pumpMessages();
    plugin->releaseResources();
    EXPECT_EQ (x11_screen::errorsOtherThanBadAtom(), 0);
}
} // namespace
