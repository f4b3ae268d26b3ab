#pragma once

#include <clap/ext/gui.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

/** A host's window on screen (an X11 window, or a Win32 one in the Windows build) that a
    plug-in's window is embedded in, as CLAP hosts embed it.
*/
class ParentWindow
{
public:
    /** Opens the window at a place of the screen and shows it. */
    explicit ParentWindow (juce::Rectangle<int> bounds);
    ~ParentWindow();

    /** False when the window could not be created (no display). */
    bool isOpen() const;

    /** The window as a CLAP plug-in's gui extension takes it. */
    clap_window clapWindow() const;

    /** A window inside the host's: its size, and whether it is shown. */
    struct Child
    {
        int width, height;
        bool shown;
    };

    /** The windows that the plug-in put inside the host's window, leaving out helper windows of
        a single pixel.
    */
    std::vector<Child> children() const;

    /** The pixels of the window's area as the screen shows them; an empty image where the
        platform's screen cannot be read.
    */
    juce::Image grab() const;

    ParentWindow (const ParentWindow&) = delete;
    ParentWindow& operator= (const ParentWindow&) = delete;

private:
    struct Native;
    std::unique_ptr<Native> native;
    juce::Rectangle<int> bounds;
};
