#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>

namespace render
{
/** Runs kestrova-render with its arguments (without the program's name): reads them, renders
    the session through the module into the output file and its plot, and prints one summary
    to out; progress and errors go to err. Returns the exit status: 0 done, 1 a file could not
    be read or written (out included: it is flushed and checked at the end), 2 bad options or
    session text.
*/
int runRenderCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace render
