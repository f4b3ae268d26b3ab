#include "locations.h"

namespace locations
{
namespace
{
const juce::String moduleName = "Kestrova.vst3";
const juce::String sessionExtension = ".kses";

// The app's settings folder is spelled with a capital K, unlike the session folders: the app has
// kept its settings there from its first release, and a listener's saved settings must be found.
const juce::String settingsFolderName = "Kestrova";
const juce::String settingsFileName = "Kestrova.settings";

// What differs by platform, with the words help texts name the places by. A Windows program is
// unpacked as one folder that holds the programs, Kestrova.vst3 and sessions\, and modules are
// shared in %COMMONPROGRAMFILES%\VST3; elsewhere a program lives in <prefix>/bin and the user's
// modules in ~/.vst3.
#if JUCE_WINDOWS
juce::File runningProgram()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

juce::File userModuleFolder (const Context&)
{
    const auto common = juce::SystemStats::getEnvironmentVariable ("COMMONPROGRAMFILES", "C:\\Program Files\\Common Files");
    return juce::File (common).getChildFile ("VST3");
}

juce::File installPrefix (const Context& context)
{
    return context.executable.getParentDirectory();
}

const juce::StringArray modulePlaces { "%COMMONPROGRAMFILES%\\VST3\\" + moduleName, moduleName + " beside the program" };
const juce::StringArray sessionPlaces { "%APPDATA%\\kestrova\\sessions", "the sessions folder beside the program" };
juce::File settingsFolder (const Context& context) { return context.dataHome.getChildFile (settingsFolderName); }
const juce::String settingsPlace = "%APPDATA%\\" + settingsFolderName + "\\" + settingsFileName;
#else
/** The running program's file as the kernel knows it. JUCE derives it from argv[0], which is a
    bare name for a program started through PATH, and resolves that against the working folder.
*/
juce::File runningProgram()
{
    return juce::File ("/proc/self/exe").getLinkedTarget();
}

juce::File userModuleFolder (const Context& context)
{
    return context.home.getChildFile (".vst3");
}

juce::File installPrefix (const Context& context)
{
    return context.executable.getParentDirectory().getParentDirectory();
}

const juce::StringArray modulePlaces { "~/.vst3/" + moduleName, KESTROVA_INSTALLED_MODULES "/" + moduleName + " beside the program's bin folder" };
const juce::StringArray sessionPlaces { "~/.local/share/kestrova/sessions ($XDG_DATA_HOME/kestrova/sessions when set)",
                                        KESTROVA_INSTALLED_SESSIONS " beside the program's bin folder" };
// Not $XDG_CONFIG_HOME: the app has always kept its settings in ~/.config itself.
juce::File settingsFolder (const Context& context) { return context.home.getChildFile (".config").getChildFile (settingsFolderName); }
const juce::String settingsPlace = "~/.config/" + settingsFolderName + "/" + settingsFileName;
#endif

/** Set only for a program that runs from the folder it was built in. */
bool runsFromBuildFolder (const Context& context)
{
    return context.executable.isAChildOf (juce::File (KESTROVA_BUILD_FOLDER));
}

juce::File dataHomeFromEnvironment (const juce::File& home)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (home);
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#else
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    // A relative XDG_DATA_HOME is invalid and ignored, as desktops do.
    if (juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    return home.getChildFile (".local/share");
#endif
}
} // namespace

Context Context::current()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const juce::String installedSessions (KESTROVA_INSTALL_SESSIONS_FOLDER);
    return { home, dataHomeFromEnvironment (home), runningProgram(), installedSessions.isEmpty() ? juce::File() : juce::File (installedSessions) };
}

juce::Array<juce::File> moduleCandidates (const Context& context)
{
    juce::Array<juce::File> candidates { userModuleFolder (context).getChildFile (moduleName),
                                         installPrefix (context).getChildFile (KESTROVA_INSTALLED_MODULES).getChildFile (moduleName) };

    if (runsFromBuildFolder (context))
        candidates.add (juce::File (KESTROVA_BUILT_MODULE));

    return candidates;
}

juce::File pluginModule (const Context& context)
{
    for (const auto& candidate : moduleCandidates (context))
        if (candidate.exists())
            return candidate;

    return {};
}

juce::StringArray modulePlacesForHelp() { return modulePlaces; }

juce::StringArray sessionPlacesForHelp()
{
    auto places = sessionPlaces;
    places.add ("the source tree's sessions folder, for a program run from the folder it was built in");
    return places;
}

juce::String settingsPlaceForHelp() { return settingsPlace; }

juce::File settingsFile (const Context& context) { return settingsFolder (context).getChildFile (settingsFileName); }

juce::File usersSessionFolder (const Context& context) { return context.dataHome.getChildFile ("kestrova/sessions"); }

juce::Array<juce::File> sessionFolders (const Context& context)
{
    juce::Array<juce::File> folders { usersSessionFolder (context),
                                      installPrefix (context).getChildFile (KESTROVA_INSTALLED_SESSIONS) };
    // For a program reached some other way than from its install prefix.
    if (context.installedSessions != juce::File())
        folders.addIfNotAlreadyThere (context.installedSessions);

    if (runsFromBuildFolder (context))
        folders.add (juce::File (KESTROVA_SOURCE_SESSIONS));

    return folders;
}

juce::File findSession (const juce::String& name, const Context& context)
{
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name.startsWith ("."))
        return {};

    const auto fileName = name.endsWithIgnoreCase (sessionExtension) ? name : name + sessionExtension;

    for (const auto& folder : sessionFolders (context))
        if (const auto file = folder.getChildFile (fileName); file.existsAsFile())
            return file;

    return {};
}

juce::File resolveSession (const juce::String& argument, const juce::File& workingDirectory, const Context& context)
{
    const auto asGiven = workingDirectory.getChildFile (argument);

    if (asGiven.existsAsFile())
        return asGiven;

    if (const auto found = findSession (argument, context); found != juce::File())
        return found;

    return asGiven;
}

juce::StringArray sessionNames (const Context& context)
{
    juce::StringArray names;

    for (const auto& folder : sessionFolders (context))
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + sessionExtension))
            names.addIfNotAlreadyThere (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

juce::String missingSessionMessage (const juce::String& argument, const juce::File& workingDirectory, const Context& context)
{
    // A path, or something that is there by that name (a folder too), is reported as what it is.
    const auto there = argument.isNotEmpty() && workingDirectory.getChildFile (argument).exists();

    if (argument.containsAnyOf ("/\\") || there || resolveSession (argument, workingDirectory, context).existsAsFile())
        return {};

    juce::StringArray searched { workingDirectory.getFullPathName() };

    for (const auto& folder : sessionFolders (context))
        searched.add (folder.getFullPathName());

    const auto names = sessionNames (context);
    return "no session is named '" + argument + "' (looked in " + searched.joinIntoString (", ") + "); "
           + (names.isEmpty() ? juce::String ("there are no sessions") : "the sessions are " + names.joinIntoString (", "));
}
} // namespace locations
