#include "main_window.h"

#include "app_icon.h"

namespace
{
constexpr int largestSide = 16384;
} // namespace

MainWindow::MainWindow (AppSettings& settingsToUse)
    : ResizableNativeWindow ("Kestrova", juce::Colour (0xff1e1e23), juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton),
      settings (settingsToUse)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&content, true);
    // When the desktop gives the window the focus, it goes on to the content: Tab moves on from
    // there, where the window itself has no controls to move to.
    setWantsKeyboardFocus (false);

    // Every control shows at the content's own size: the window grows from it but never shrinks
    // below it, whether the window manager or a saved size asks for less.
    setResizable (true, false);
    setResizeLimits (getWidth(), getHeight(), largestSide, largestSide);

    if (! restoreWindowStateFromString (settings.windowState()))
        centreWithSize (getWidth(), getHeight());

    setVisible (true);

    // The native title bar and the desktop's task list take the icon from the window's peer.
    if (auto* peer = getPeer())
        peer->setIcon (appIcon());

    content.grabKeyboardFocus();
    keepWindowState();
}

MainWindow::~MainWindow()
{
    keepWindowState();
    clearContentComponent();
}

void MainWindow::keepWindowState()
{
    settings.setWindowState (getWindowStateAsString());
}

void MainWindow::moved()
{
    DocumentWindow::moved();

    if (isVisible())
        keepWindowState();
}

void MainWindow::resized()
{
    DocumentWindow::resized();

    if (isVisible())
        keepWindowState();
}

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
