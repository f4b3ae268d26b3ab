#pragma once

#include "main_component.h"
#include "resizable_native_window.h"

//==============================================================================
/** The app's one window, placed and sized as it was when the app last closed, never smaller
    than its content's own size.
*/
class MainWindow : public ResizableNativeWindow
{
public:
    explicit MainWindow (AppSettings& settingsToUse);
    ~MainWindow() override;

    MainComponent& getContent() { return content; }

    void closeButtonPressed() override;
    void moved() override;
    void resized() override;

private:
    void keepWindowState();

    AppSettings& settings;
    MainComponent content { settings };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
};
