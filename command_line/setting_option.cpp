// --set ID=VALUE: the one reader of fixed settings on the programs' command lines.

#include "option_parser.h"

#include "plugin_facts.h"

#include <set>

namespace command_line
{
namespace
{
struct SettingCheck
{
    std::optional<session::ParameterValue> setting;
    std::string problem;
};

// Splits at the first equals sign, so the value part may itself contain one: "a=b=c" gives the id
// "a" and the value "b=c".
SettingCheck checkSetting (const std::string& idAndValue)
{
    const auto equals = idAndValue.find ('=');

    if (equals == std::string::npos)
        return { std::nullopt, shown (idAndValue) + ": must be id=value, for example --set binauralFreq=6" };

    std::string error;
    auto setting = session::parseParameter (idAndValue.substr (0, equals), idAndValue.substr (equals + 1), error);
    return { setting, error };
}

std::string idOf (const std::string& idAndValue)
{
    // Without an equals sign find gives npos, and substr then returns the whole text.
    return idAndValue.substr (0, idAndValue.find ('='));
}
} // namespace

void OptionParser::settings (const std::string& help, std::vector<session::ParameterValue>& target)
{
    // Each value is checked on its own as it is read; a parameter set twice shows among all of them.
    const auto keep = [&target] (const CLI::results_t& values)
    {
        // All ids are checked before anything is stored, so a repeated one leaves target
        // untouched. Ids are compared as written.
        std::set<std::string> ids;

        for (const auto& idAndValue : values)
            if (! ids.insert (idOf (idAndValue)).second)
                throw CLI::ValidationError ("--set", shown (idOf (idAndValue)) + " given more than once");

        // The validator has passed these values already; they are read again because it hands on
        // only the text.
        for (const auto& idAndValue : values)
            if (const auto setting = checkSetting (idAndValue).setting)
                target.push_back (*setting);

        // CLI11 takes false as a failed conversion.
        return true;
    };

    // valueOption would refuse a second --set, so the option is built here: each --set takes at
    // most one value, and TakeAll hands keep the whole list at once.
    app.add_option ("--set", keep, help)
        ->option_text ("ID=VALUE")
        ->type_size (0, 1)
        ->default_str (noValue)
        ->multi_option_policy (CLI::MultiOptionPolicy::TakeAll)
        ->check (CLI::Validator ([] (std::string& value) -> std::string
                                 { return value == noValue ? "needs a value" : checkSetting (value).problem; },
                                 "",
                                 "id=value"));
}

std::string settingsForHelp()
{
    std::vector<std::string> parts;

    for (const auto& parameter : plugin_facts::floatParameters)
        parts.push_back (std::string (parameter.id) + " " + numberText (parameter.minimum) + "-" + numberText (parameter.maximum) + " " + parameter.unit);

    std::vector<std::string> words;

    for (const auto& preset : plugin_facts::presetTable)
        words.push_back (preset.word);

    // Presets count from 0, so a table of three gives "0-2"; the table must not be empty, or
    // size() - 1 would wrap around.
    parts.push_back (std::string (plugin_facts::presetId) + " 0-" + std::to_string (plugin_facts::presetTable.size() - 1) + " or " + listText (words, ", ") + " (sets the beat)");
    return listText (parts, ", ");
}
} // namespace command_line
