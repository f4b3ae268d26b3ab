/*
 * Turns a parameter ID and the text of its value into a checked setting and value.
 * parseParameter() hands the preset ID to parsePreset() and looks up any other ID among the
 * settings' parameters, then requires a number within that parameter's range. A failure at any
 * step returns empty with error set; on success error is left as it was.
 */
#include "set_argument.h"

#include "user_text.h"

#include <cmath>

namespace session
{
namespace
{
/** "focus, relaxation, meditation" */
std::string presetWordsText()
{
    std::string text;

    for (const auto& preset : plugin_facts::presetTable)
        text += (text.empty() ? "" : ", ") + std::string (preset.word);

    return text;
}

/** "preset, baseFreq, binauralFreq, levelDb" */
std::string parameterIdsText()
{
    std::string text = plugin_facts::presetId;

    for (const auto& parameter : plugin_facts::floatParameters)
        text += ", " + std::string (parameter.id);

    return text;
}

std::optional<ParameterValue> parsePreset (std::string_view valueText, const std::string& given, std::string& error)
{
    const auto word = lowerCase (valueText);
    const auto index = parseNumber (valueText);
    const auto& presets = plugin_facts::presetTable;

    // The index has to be whole and inside the table before the cast. "1" picks entry 1, while
    // "1.5" fails the floor test, matches no word below and ends in the error.
    if (index && *index == std::floor (*index) && *index >= 0.0 && *index < (double) presets.size())
        return ParameterValue { Setting::beat, presets[(std::size_t) *index].beatHz, (std::size_t) *index };

    for (std::size_t i = 0; i < presets.size(); ++i)
        if (word == presets[i].word)
            return ParameterValue { Setting::beat, presets[i].beatHz, i };

    error = given + " is not a preset: " + plugin_facts::presetId + " takes 0-" + std::to_string (presets.size() - 1) + " or " + presetWordsText();
    return std::nullopt;
}
} // namespace

std::optional<ParameterValue> parseParameter (std::string_view parameterId, std::string_view valueText, std::string& error)
{
    const auto given = std::string (parameterId) + "=" + std::string (valueText);

    if (parameterId == plugin_facts::presetId)
        return parsePreset (valueText, given, error);

    // IDs are compared exactly, case included, unlike preset words, which parsePreset() lowercases
    // first.
    for (auto setting : allSettings)
    {
        if (parameterId != parameterOf (setting).id)
            continue;

        const auto value = parseNumber (valueText);

        if (! value)
        {
            error = given + " is not a number";
            return std::nullopt;
        }

        if (! parameterOf (setting).contains (*value))
        {
            error = given + " is out of range: " + std::string (parameterId) + " takes " + rangeText (setting);
            return std::nullopt;
        }

        // The empty preset lets a caller tell a beat given directly from one that came with a
        // preset.
        return ParameterValue { setting, *value, std::nullopt };
    }

    error = "unknown parameter \"" + std::string (parameterId) + "\": the parameters are " + parameterIdsText();
    return std::nullopt;
}
} // namespace session
