#include "main_window.h"

MainWindow::MainWindow (AppSettings& settingsToUse)
    : DocumentWindow ("Kestrova", juce::Colour (0xff1e1e23), juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton),
      settings (settingsToUse)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&content, true);
    setResizable (false, false);

    // The window keeps its remembered place; its size is always the content's.
    const auto contentSize = content.getLocalBounds();

    if (restoreWindowStateFromString (settings.windowState()))
        setContentComponentSize (contentSize.getWidth(), contentSize.getHeight());
    else
        centreWithSize (getWidth(), getHeight());

    setVisible (true);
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
