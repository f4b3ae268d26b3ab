#pragma once

#include <string>
#include <vector>

/** A program's arguments, standard streams and terminal. */
namespace platform
{
/** The program's arguments after its name, in UTF-8. Windows passes main its arguments in the
    ANSI code page, which cannot hold every file name: there they are read again as UTF-16.
*/
std::vector<std::string> arguments (int argc, char* argv[]);

/** Readies a command-line program's standard streams: a closed standard output or error is taken
    by a read-only /dev/null, so that writing to it still fails and no file the program opens
    takes its number and the text meant for it; the Windows console shows UTF-8.
*/
void prepareStandardStreams();

/** A Windows GUI program starts without a console: what it prints goes to the console it was
    started from, unless its output is redirected (JUCE does this for other compilers than
    MinGW). Elsewhere a program has its terminal already, and this does nothing.
*/
void printToParentConsole();

bool standardErrorIsTerminal();

/** The width of the terminal standard error shows on; 80 when it cannot be asked. */
int terminalColumns();
} // namespace platform
