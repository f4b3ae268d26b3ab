/*
 * Asks locations first whether the argument is a name that no session has, and resolves it to a
 * file only when no such message comes back.
 */
#include "session_argument.h"

#include "locations.h"

namespace command_line
{
SessionArgument findSessionArgument (const juce::String& argument, const juce::File& workingDirectory)
{
    if (const auto missing = locations::missingSessionMessage (argument, workingDirectory); missing.isNotEmpty())
        return { {}, missing };

    return { locations::resolveSession (argument, workingDirectory), {} };
}
} // namespace command_line
