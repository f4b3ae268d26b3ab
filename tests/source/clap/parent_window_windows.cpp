/*
 * Implements the host window with Win32. The constructor creates the window and keeps its handle,
 * which clapWindow() hands to the plug-in as the parent to embed in. Once the plug-in has done so,
 * children() finds its window by walking down from the same handle.
 */
#include "parent_window.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

struct ParentWindow::Native
{
    HWND window = nullptr;
};

ParentWindow::ParentWindow (juce::Rectangle<int> area) : native (std::make_unique<Native>()), bounds (area)
{
    // A plain top-level window of the system's static class: the host's frame, without a
    // window procedure of the test's own.
    native->window = CreateWindowExW (0,
                                      L"STATIC",
                                      L"Kestrova's CLAP test host",
                                      WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                      area.getX(),
                                      area.getY(),
                                      area.getWidth(),
                                      area.getHeight(),
                                      nullptr,
                                      nullptr,
                                      GetModuleHandleW (nullptr),
                                      nullptr);
}

ParentWindow::~ParentWindow()
{
    // The handle is null if creation failed. DestroyWindow works only on the thread that created
    // the window, and takes any remaining child windows with it.
    if (native->window != nullptr)
        DestroyWindow (native->window);
}

bool ParentWindow::isOpen() const
{
    return native->window != nullptr;
}

clap_window ParentWindow::clapWindow() const
{
    clap_window window {};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = native->window;
    return window;
}

std::vector<ParentWindow::Child> ParentWindow::children() const
{
    std::vector<Child> found;

    // Visits direct children only, so windows nested deeper are not reported.
    for (auto child = GetWindow (native->window, GW_CHILD); child != nullptr; child = GetWindow (child, GW_HWNDNEXT))
    {
        RECT rect {};
        GetWindowRect (child, &rect);
        // The right and bottom edges are exclusive: left 10 and right 550 give a width of 540.
        const auto width = (int) (rect.right - rect.left), height = (int) (rect.bottom - rect.top);

        // One side above a pixel is enough: 1x20 is kept, 1x1 is skipped.
        if (width > 1 || height > 1)
            found.push_back ({ width, height, IsWindowVisible (child) != FALSE });
    }

    return found;
}

juce::Image ParentWindow::grab() const
{
    return {};
}
