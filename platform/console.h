#pragma once

namespace platform
{
/** A Windows GUI program starts without a console: what it prints goes to the console it was
    started from, unless its output is redirected (JUCE does this for other compilers than
    MinGW). Elsewhere a program has its terminal already, and this does nothing.
*/
void printToParentConsole();
} // namespace platform
