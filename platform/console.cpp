#include "console.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <cstdio>
#include <windows.h>
#endif

namespace platform
{
void printToParentConsole()
{
#if JUCE_WINDOWS
    if (AttachConsole (ATTACH_PARENT_PROCESS) == 0)
        return;

    if (_fileno (stdout) < 0)
        std::freopen ("CONOUT$", "w", stdout);

    if (_fileno (stderr) < 0)
        std::freopen ("CONOUT$", "w", stderr);

    SetConsoleOutputCP (CP_UTF8);
#endif
}
} // namespace platform
