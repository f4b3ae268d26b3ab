/*
 * Implements the host window with Xlib, on a display connection that each object opens for itself.
 * The constructor leaves the window mapped on the server, clapWindow() passes its id to the
 * plug-in, and children() and grab() look at the result through the x11_screen helpers.
 */
#include "parent_window.h"
#include "x11_screen.h"

#include <X11/Xlib.h>

struct ParentWindow::Native
{
    Display* display = nullptr;
    ::Window window = 0;
};

ParentWindow::ParentWindow (juce::Rectangle<int> area) : native (std::make_unique<Native>()), bounds (area)
{
    native->display = XOpenDisplay (nullptr);

    // The window id stays 0 here, which is how isOpen() reports the failure.
    if (native->display == nullptr)
        return;

    auto* display = native->display;
    native->window = XCreateSimpleWindow (display,
                                          DefaultRootWindow (display),
                                          area.getX(),
                                          area.getY(),
                                          (unsigned int) area.getWidth(),
                                          (unsigned int) area.getHeight(),
                                          0,
                                          BlackPixel (display, DefaultScreen (display)),
                                          BlackPixel (display, DefaultScreen (display)));
    XMapWindow (display, native->window);
    // Xlib buffers requests; waiting for the server here makes the window exist before its id is
    // used over another connection. False keeps queued events.
    XSync (display, False);
}

ParentWindow::~ParentWindow()
{
    if (native->display == nullptr)
        return;

    // The window goes first, because the request needs the open connection.
    XDestroyWindow (native->display, native->window);
    XCloseDisplay (native->display);
}

bool ParentWindow::isOpen() const
{
    return native->window != 0;
}

clap_window ParentWindow::clapWindow() const
{
    clap_window window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = native->window;
    return window;
}

std::vector<ParentWindow::Child> ParentWindow::children() const
{
    std::vector<Child> found;

    // Without windows inside, the host's window itself is the innermost one.
    for (const auto& window : x11_screen::innermostWindows (native->window))
        if (window.id != native->window && (window.width > 1 || window.height > 1))
            found.push_back ({ window.width, window.height, window.viewable });

    return found;
}

juce::Image ParentWindow::grab() const
{
    // Reads the rectangle given to the constructor, so the result would not follow a window that
    // had moved.
    return x11_screen::grab (bounds);
}
