#pragma once

#include <juce_core/juce_core.h>

/** Where Kestrova's programs find the plug-in module and the sessions: the user's own folders
    first, then the prefix the program is installed in, and for a program run from its build
    folder, the build's module and the source tree's sessions.
*/
namespace locations
{
/** The folders a search starts from; current() reads them from the running program. */
struct Context
{
    juce::File home;
    juce::File dataHome; // $XDG_DATA_HOME, else ~/.local/share; on Windows %APPDATA%
    juce::File executable;
    juce::File installedSessions; // where the build installs its sessions, if anywhere

    static Context current();
};

/** The places a Kestrova.vst3 module is looked for, in order. */
juce::Array<juce::File> moduleCandidates (const Context& = Context::current());

/** The first module that exists, or a default File when there is none. */
juce::File pluginModule (const Context& = Context::current());

/** The places of moduleCandidates() and sessionFolders() in the words of a help text; a module
    in the build folder goes without saying.
*/
juce::StringArray modulePlacesForHelp();
juce::StringArray sessionPlacesForHelp();

/** The app's settings file in the words of a help text. */
juce::String settingsPlaceForHelp();

/** The app's settings file: ~/.config/Kestrova/Kestrova.settings, on Windows
    %APPDATA%\Kestrova\Kestrova.settings.
*/
juce::File settingsFile (const Context& = Context::current());

/** The listener's own session folder, the first of sessionFolders(). */
juce::File usersSessionFolder (const Context& = Context::current());

/** The folders sessions are looked for in, in order. */
juce::Array<juce::File> sessionFolders (const Context& = Context::current());

/** The session file with this name ("focus" or "focus.kses") in the session folders, or a
    default File when none has it or the name is a path.
*/
juce::File findSession (const juce::String& name, const Context& = Context::current());

/** What a --session argument names: an existing file (relative to workingDirectory), else a
    session found by name, else the file as given (so that reading it reports it missing).
*/
juce::File resolveSession (const juce::String& argument, const juce::File& workingDirectory, const Context& = Context::current());

/** The names of the sessions in the session folders, each once, in alphabetical order. */
juce::StringArray sessionNames (const Context& = Context::current());

/** Why a --session argument that is a name, not a path, finds nothing: that no session has
    that name, the names there are and the folders searched. Empty when the argument names a
    file or a session, or is a path (reading it then says what is wrong).
*/
juce::String missingSessionMessage (const juce::String& argument, const juce::File& workingDirectory, const Context& = Context::current());
} // namespace locations
