/*
 * Asks the X server directly about windows and screen pixels, and counts the X errors that reach
 * the process. Each query opens its own connection and closes it on return, so it shares none with
 * JUCE. Without a display the queries give an empty list or a black image instead of failing. The
 * error handler is global to Xlib, so once installed it also sees errors from JUCE's connection.
 */
#include "x11_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>

namespace x11_screen
{
namespace
{
// Atomic because Xlib calls the handler on whichever thread is reading from a connection.
std::atomic<int> errors { 0 };

int countError (Display*, XErrorEvent* error)
{
    // Without a window manager, the properties JUCE sets with the manager's atoms are refused.
    if (error->error_code != BadAtom)
        ++errors;

    return 0;
}

struct DisplayConnection
{
    // A null name makes Xlib take the display from the DISPLAY environment variable.
    DisplayConnection() : display (XOpenDisplay (nullptr)) {}
    ~DisplayConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display;
};

/** Spreads a pixel field selected by mask over 0 to 255. */
juce::uint8 channel (unsigned long pixel, unsigned long mask)
{
    // Without this, the loop below would look for a set bit that does not exist.
    if (mask == 0)
        return 0;

    auto shift = 0;

    while (((mask >> shift) & 1) == 0)
        ++shift;

    // With mask 0xF800 the shift is 11 and the maximum 31, so pixel 0x8000 has field 16 and gives
    // 16 * 255 / 31 = 131.
    const auto maximum = mask >> shift;
    return (juce::uint8) (((pixel & mask) >> shift) * 255 / maximum);
}
} // namespace

bool isAvailable()
{
    return DisplayConnection().display != nullptr;
}

void installErrorHandler()
{
    XSetErrorHandler (countError);
}

int errorsOtherThanBadAtom()
{
    return errors.load();
}

static void collectInnermost (Display* display, ::Window window, std::vector<WindowInfo>& found)
{
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    // Zero means that the query failed, for example because the window has gone since its parent
    // was listed; it is then left out.
    if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
        return;

    if (numChildren == 0)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, window, &attributes) != 0)
            found.push_back ({ window, attributes.width, attributes.height, attributes.map_state == IsViewable });
    }

    for (unsigned int i = 0; i < numChildren; ++i)
        collectInnermost (display, children[i], found);

    // Xlib allocated the list, so it goes back through XFree, and only after the recursion has
    // read it.
    if (children != nullptr)
        XFree (children);
}

std::vector<WindowInfo> innermostWindows (unsigned long window)
{
    std::vector<WindowInfo> found;
    DisplayConnection connection;

    // A window without children is itself the innermost one, so the result then holds just that
    // window.
    if (connection.display != nullptr)
        collectInnermost (connection.display, (::Window) window, found);

    return found;
}

juce::Image grab (juce::Rectangle<int> area)
{
    // The last argument clears the image to black, which is what callers get when a step below
    // fails.
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    DisplayConnection connection;

    if (connection.display == nullptr)
        return image;

    auto* display = connection.display;
    // The area is in root window coordinates and must lie within the screen, or the server answers
    // with BadMatch and there is no image.
    auto* pixels = XGetImage (display,
                              DefaultRootWindow (display),
                              area.getX(),
                              area.getY(),
                              (unsigned int) area.getWidth(),
                              (unsigned int) area.getHeight(),
                              AllPlanes,
                              ZPixmap);

    if (pixels == nullptr)
        return image;

    for (int y = 0; y < area.getHeight(); ++y)
    {
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (pixels, x, y);
            // The masks come with the image, so the same code reads 16-bit and 24-bit screens.
            image.setPixelAt (x, y, juce::Colour (channel (pixel, pixels->red_mask), channel (pixel, pixels->green_mask), channel (pixel, pixels->blue_mask)));
        }
    }

    XDestroyImage (pixels);
    return image;
}
} // namespace x11_screen
