#include "locations.h"

namespace locations
{
namespace
{
const juce::String moduleName = "Kestrova.vst3";
const juce::String sessionExtension = ".kses";

juce::File installPrefix (const Context& context)
{
    return context.executable.getParentDirectory().getParentDirectory();
}

/** Set only for a program that runs from the folder it was built in. */
bool runsFromBuildFolder (const Context& context)
{
    return context.executable.isAChildOf (juce::File (KESTROVA_BUILD_FOLDER));
}

juce::File dataHomeFromEnvironment (const juce::File& home)
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});

    // The XDG specification says to ignore a relative path.
    if (juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);

    return home.getChildFile (".local/share");
}
} // namespace

Context Context::current()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return { home, dataHomeFromEnvironment (home), juce::File::getSpecialLocation (juce::File::currentExecutableFile) };
}

juce::Array<juce::File> moduleCandidates (const Context& context)
{
    juce::Array<juce::File> candidates { context.home.getChildFile (".vst3").getChildFile (moduleName),
                                         installPrefix (context).getChildFile (KESTROVA_INSTALLED_MODULES).getChildFile (moduleName) };

    if (runsFromBuildFolder (context))
        candidates.add (juce::File (KESTROVA_BUILT_MODULE));

    return candidates;
}

juce::File pluginModule (const Context& context)
{
    const auto candidates = moduleCandidates (context);

    for (const auto& candidate : candidates)
        if (candidate.exists())
            return candidate;

    return candidates.getFirst();
}

juce::Array<juce::File> sessionFolders (const Context& context)
{
    juce::Array<juce::File> folders { context.dataHome.getChildFile ("kestrova/sessions"),
                                      installPrefix (context).getChildFile (KESTROVA_INSTALLED_SESSIONS) };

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
} // namespace locations
