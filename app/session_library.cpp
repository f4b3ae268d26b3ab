#include "session_library.h"

namespace session_library
{
namespace
{
const juce::String extension (".kses");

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

juce::Array<juce::File> folders()
{
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const auto userData = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", "~/.local/share");

    return { juce::File (userData).getChildFile ("kestrova/sessions"),
             program.getSiblingFile ("share/kestrova/sessions"),
             program.getChildFile ("sessions") };
}

std::vector<Entry> list()
{
    std::vector<Entry> entries;
    juce::StringArray names;

    for (const auto& folder : folders())
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + extension))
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

juce::File find (const juce::String& name)
{
    for (const auto& folder : folders())
        if (const auto file = folder.getChildFile (name + extension); file.existsAsFile())
            return file;

    return {};
}

bool looksLikeName (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789-_");
}
} // namespace session_library
