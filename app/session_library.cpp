/*
 * Looks for session files in the listener's own folder and in the remaining session folders, in
 * two separate passes, and merges the results into one list sorted by name. A name is kept once
 * within a pass, so it can occur twice in the list, and the listener's entry is then marked. The
 * folders are read again on each call.
 */
#include "session_library.h"

namespace session_library
{
namespace
{
juce::String descriptionOf (const juce::File& file)
{
    juce::StringArray lines;
    file.readLines (lines);

    // Comments may be indented and need not open the file: "  # Deep rest" gives "Deep rest". A
    // bare # ends the search with an empty description.
    for (const auto& line : lines)
        if (line.trimStart().startsWith ("#"))
            return line.trimStart().substring (1).trim();

    return {};
}

/** The sessions of the folders, each name once, from the first folder that has it. */
std::vector<Entry> sessionsIn (const juce::Array<juce::File>& folders)
{
    std::vector<Entry> entries;
    juce::StringArray names;

    for (const auto& folder : folders)
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.kses"))
        {
            if (names.contains (file.getFileNameWithoutExtension()))
                continue;

            names.add (file.getFileNameWithoutExtension());
            entries.push_back ({ file.getFileNameWithoutExtension(), descriptionOf (file), file });
        }
    }

    return entries;
}
} // namespace

juce::String Entry::label() const
{
    return hidesBuiltIn ? name + " (yours)" : name;
}

std::vector<Entry> list (const locations::Context& context)
{
    const auto usersFolder = locations::usersSessionFolder (context);
    auto builtInFolders = locations::sessionFolders (context);
    // If the listener's folder stayed among these, its sessions would be found again as built-in
    // ones and marked as hiding themselves.
    builtInFolders.removeAllInstancesOf (usersFolder);

    auto entries = sessionsIn ({ usersFolder });
    const auto builtIn = sessionsIn (builtInFolders);

    for (auto& entry : entries)
        entry.hidesBuiltIn = std::any_of (builtIn.begin(), builtIn.end(), [&entry] (const Entry& other)
                                          { return other.name == entry.name; });

    entries.insert (entries.end(), builtIn.begin(), builtIn.end());
    // Stable, so that the listener's session comes before the built-in one of its name.
    std::stable_sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
                      { return a.name < b.name; });
    return entries;
}
} // namespace session_library
