#include "session_library.h"

#include "locations.h"

namespace session_library
{
namespace
{
juce::String descriptionOf (const juce::File& file)
{
    juce::StringArray lines;
    file.readLines (lines);

    for (const auto& line : lines)
        if (line.trimStart().startsWith ("#"))
            return line.trimStart().substring (1).trim();

    return {};
}
} // namespace

std::vector<Entry> list()
{
    std::vector<Entry> entries;
    juce::StringArray names;

    for (const auto& folder : locations::sessionFolders())
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.kses"))
        {
            if (names.contains (file.getFileNameWithoutExtension()))
                continue;

            names.add (file.getFileNameWithoutExtension());
            entries.push_back ({ file.getFileNameWithoutExtension(), descriptionOf (file), file });
        }
    }

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b)
               { return a.name < b.name; });
    return entries;
}
} // namespace session_library
