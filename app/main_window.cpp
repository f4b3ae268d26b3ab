#include "main_window.h"

MainWindow::MainWindow (AppSettings& settingsToUse)
    : DocumentWindow ("Kestrova", juce::Colour (0xff1e1e23), juce::DocumentWindow::closeButton | juce::DocumentWindow::minimiseButton),
      settings (settingsToUse)
{
    setUsingNativeTitleBar (true);
    setContentNonOwned (&content, true);
    setResizable (false, false);

    if (! restoreWindowStateFromString (settings.windowState()))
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
