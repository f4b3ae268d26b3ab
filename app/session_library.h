#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The sessions a listener can pick by name: those in the session folders (the listener's own,
    then those installed with Kestrova; see locations::sessionFolders()), for the Sessions menu.
*/
namespace session_library
{
struct Entry
{
    juce::String name; // the file name without .kses
    juce::String description; // the file's first comment line
    juce::File file;
};

/** Every session in the folders, sorted by name; a name found twice is listed once, from the
    first folder that has it (the one --session NAME finds).
*/
std::vector<Entry> list();
} // namespace session_library
