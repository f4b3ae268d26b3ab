#pragma once

#include "locations.h"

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
    bool hidesBuiltIn = false; // the listener's own, with the name of a built-in one

    /** The name as the menu shows it: "sleep (yours)" for one that hides a built-in one. */
    juce::String label() const;
};

/** Every session in the folders, sorted by name. A name found twice among the built-in folders
    is listed once, from the first that has it. A listener's session named like a built-in one
    is listed before it and marked (it is the one --session NAME finds); the built-in one stays
    in the list.
*/
std::vector<Entry> list (const locations::Context& = locations::Context::current());
} // namespace session_library
