#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Direct access to the X server that the window tests run on. Kept apart from the tests so
    that Xlib's macros stay out of JUCE's and GoogleTest's way.
*/
namespace x11_screen
{
/** True when an X display can be opened. */
bool isAvailable();

/** Reports X errors instead of letting Xlib end the process. A console program that opens
    windows gets no handler from JUCE, and a bare X server without a window manager answers
    some of JUCE's requests with errors.
*/
void installErrorHandler();

/** The number of X errors other than BadAtom reported since the handler was installed. */
int errorsOtherThanBadAtom();

/** A window as the X server holds it: its size, and whether it and all windows around it are
    mapped.
*/
struct WindowInfo
{
    unsigned long id;
    int width, height;
    bool viewable;
};

/** The windows at any depth inside a window that hold no windows themselves. */
std::vector<WindowInfo> innermostWindows (unsigned long window);

/** The pixels of an area of the screen, as the X server holds them. */
juce::Image grab (juce::Rectangle<int> area);
} // namespace x11_screen
