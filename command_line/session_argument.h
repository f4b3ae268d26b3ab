#pragma once

#include <juce_core/juce_core.h>

namespace command_line
{
/** The session file a --session argument names, or why it names none. */
struct SessionArgument
{
    juce::File file;
    juce::String error; // a usage error: a name that no session has
};

/** A session file (relative to workingDirectory), or a session's name found in the session
    folders. A path that names no file is returned as it is: reading it says what is wrong.
*/
SessionArgument findSessionArgument (const juce::String& argument, const juce::File& workingDirectory);
} // namespace command_line
