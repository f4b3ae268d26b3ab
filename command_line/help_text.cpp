/*
 * Lays out help text in two columns, option names on the left and wrapped descriptions on the
 * right: formatOptions builds the rows and leaves the line breaking to wrap.
 */
#include "help_text.h"

#include <sstream>

namespace command_line
{
std::string wrap (const std::string& text, std::size_t indent, std::size_t width)
{
    std::istringstream words (text);
    std::string result, line, word;

    while (words >> word)
    {
        // An empty line takes a word of any length, so an overlong word runs past width rather
        // than being split.
        if (! line.empty() && indent + line.size() + 1 + word.size() > width)
        {
            result += line + "\n" + std::string (indent, ' ');
            line.clear();
        }

        line += (line.empty() ? "" : " ") + word;
    }

    return result + line;
}

std::string formatOptions (const std::vector<HelpEntry>& entries, std::size_t column, std::size_t width)
{
    std::string text;

    for (const auto& entry : entries)
    {
        auto head = "  " + entry.name + (entry.valueName.empty() ? "" : " " + entry.valueName);
        // A space must remain before the description: at column 24, a head of 23 characters gets
        // one space and a head of 24 starts a new line.
        head += head.size() < column ? std::string (column - head.size(), ' ') : "\n" + std::string (column, ' ');
        text += head;

        std::istringstream lines (entry.description);
        std::string line;

        for (auto first = true; std::getline (lines, line); first = false)
        {
            // wrap drops leading spaces, so they are counted here and added to its indent.
            const auto spaces = line.find_first_not_of (' ');
            const auto extra = spaces == std::string::npos ? 0 : spaces;
            text += (first ? "" : std::string (column + extra, ' ')) + wrap (line, column + extra, width) + "\n";
        }
    }

    return text;
}
} // namespace command_line
