#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** A window with the desktop's own title bar and borders that the user resizes within the
    window's limits. JUCE 8 tells the desktop that a window is resizable only where JUCE draws
    the borders itself (Windows, macOS): on Linux the window manager was given a fixed size, and
    no minimum. JUCE 7 tells it for every native title bar, so this changes nothing there.
*/
class ResizableNativeWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    int getDesktopWindowStyleFlags() const override
    {
        auto styleFlags = juce::DocumentWindow::getDesktopWindowStyleFlags();

        if (isResizable())
            styleFlags |= juce::ComponentPeer::windowIsResizable;

        return styleFlags;
    }
};
