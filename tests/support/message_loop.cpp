/*
 * Hands waiting X11 events to JUCE's own handler on Linux; elsewhere it does nothing.
 */
#include "message_loop.h"

#if JUCE_LINUX
// Must come before the include, which then exposes the X11 classes used below.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if __has_include(<juce_events/native/juce_EventLoopInternal_linux.h>)
#include <juce_events/native/juce_EventLoopInternal_linux.h>
#else
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

void deliverQueuedWindowEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();

    // JUCE's handler for the connection reads until Xlib's queue is empty.
    if (x11->xPending (display) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
}
#else
void deliverQueuedWindowEvents() {}
#endif
