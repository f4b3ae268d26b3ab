#pragma once

#include <string>
#include <vector>

namespace command_line
{
/** An option as its help text shows it. */
struct HelpEntry
{
    std::string name, valueName, description;
};

/** "  --name VALUE   description", the description from column on and wrapped at width; a
    line of a description that starts with spaces keeps them (a list under it).
*/
std::string formatOptions (const std::vector<HelpEntry>&, std::size_t column, std::size_t width);

/** Text wrapped at width, every line after the first indented by indent spaces. */
std::string wrap (const std::string& text, std::size_t indent, std::size_t width);
} // namespace command_line
