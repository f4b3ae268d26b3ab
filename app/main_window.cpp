#include "main_window.h"

#include "app_icon.h"

MainWindow::MainWindow (AppSettings& settingsToUse)
    : DocumentWindow ("Kestrova", juce::Colour (0xff1e1e23), juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton),
      settings (settingsToUse)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&content, true);
    setResizable (false, false);

    // Only the window's place is restored: its size is the content's, whatever the file says.
    const auto fittedWidth = getWidth(), fittedHeight = getHeight();

    if (! restoreWindowStateFromString (settings.windowState()))
        centreWithSize (getWidth(), getHeight());

    setSize (fittedWidth, fittedHeight);

    setVisible (true);

    // The native title bar and the desktop's task list take the icon from the window's peer.
    if (auto* peer = getPeer())
        peer->setIcon (appIcon());

    content.grabKeyboardFocus();
}

MainWindow::~MainWindow()
{
    settings.setWindowState (getWindowStateAsString());
    clearContentComponent();
}

void MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}
