#pragma once

#include "timeline.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace session
{
/** A setting and its value, as given by a plug-in parameter ID and a value. A preset gives
    its beat, and its index in plugin_facts::presetTable for the "preset" parameter itself.
*/
struct ParameterValue
{
    Setting setting;
    double value;
    std::optional<std::size_t> preset;
};

/** Reads a fixed setting given as the plug-in's parameter ID and a value, as a command line's
    `--set id=value` does: "binauralFreq", "baseFreq", "levelDb", or "preset" (0-2 or a preset
    word such as "meditation", which sets the preset and its beat). On failure returns empty and sets error to
    one line such as `levelDb=5 is out of range: levelDb takes -60 to 0 dB`.
*/
std::optional<ParameterValue> parseParameter (std::string_view parameterId, std::string_view valueText, std::string& error);
} // namespace session
