#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** The sessions that come with Kestrova, and the listener's own, found by name: "focus" is
    focus.kses in the first sessions folder that has it. The folders, first match wins:
    ~/.local/share/kestrova/sessions (the listener's own), then share/kestrova/sessions beside
    the installed program, then a sessions folder next to the program (a build or an unpacked
    archive).
*/
namespace session_library
{
struct Entry
{
    juce::String name; // the file name without .kses
    juce::String description; // the file's first comment line
    juce::File file;
};

juce::Array<juce::File> folders();

/** Every session in the folders, sorted by name; a name found twice is listed once. */
std::vector<Entry> list();

/** The session file of a name, or a null file. */
juce::File find (const juce::String& name);

/** True when a command line's session text names a session rather than a path. */
bool looksLikeName (const juce::String& text);
} // namespace session_library
