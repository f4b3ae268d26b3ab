#pragma once

#include "value_checks.h"

#include "session.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

/** The command-line layer of Kestrova's programs: each declares its options here once, CLI11
    reads them, and every program follows the same rules. Numbers go through the product's one
    number reader; an option that takes a value needs one (the next argument when it is not an
    option itself) and may be given once; an error is one line naming the option and the value.
*/
namespace command_line
{
/** What reading a command line gives. */
struct Reading
{
    enum class Outcome
    {
        run,
        help,
        version,
        usageError
    };

    Outcome outcome = Outcome::run;
    std::string error; // one line, without the program's name
};

class OptionParser
{
public:
    OptionParser();

    /** A number within a range, given to use once it is read. */
    void number (const std::string& name, const std::string& valueName, const std::string& help, const Range&, std::function<void (double)> use);

    /** One of a few words. */
    void word (const std::string& name, const std::string& valueName, const std::string& help, std::vector<std::string> words, std::function<void (const std::string&)> use);

    /** Any text: a file, a session's name. */
    void text (const std::string& name, const std::string& valueName, const std::string& help, std::function<void (const std::string&)> use);

    /** A file's name, which cannot be empty. */
    void fileName (const std::string& name, const std::string& valueName, const std::string& help, std::function<void (const std::string&)> use);

    void flag (const std::string& name, const std::string& help, bool& target);

    /** --set ID=VALUE, repeatable, each parameter at most once. */
    void settings (const std::string& help, std::vector<session::ParameterValue>& target);

    /** The one argument that is not an option, a file's name (the output file); a second one
        is an error that starts with surplusMessage.
    */
    void operand (const std::string& valueName, const std::string& surplusMessage, std::function<void (const std::string&)> use);

    /** Reads the arguments (without the program's name). */
    Reading read (std::vector<std::string> arguments);

    /** The options' lines of a help text: each option and its value, its description beside it
        from the given column, wrapped at width.
    */
    std::string optionsHelp (std::size_t column = 24, std::size_t width = 92) const;

private:
    /** What CLI11 gives an option that found no value after it: the next argument was an
        option, or there was none.
    */
    static const std::string noValue;

    CLI::Option& valueOption (const std::string& name, const std::string& valueName, const std::string& help, std::function<void (const std::string&)> use);
    std::string surplusError() const;

    CLI::App app;
    bool helpAsked = false, versionAsked = false;
    std::string operandSurplusMessage = "unexpected argument";
};

/** "setting, another setting, ..." of the plug-in's parameters for a --set help text:
    "baseFreq 100-500 Hz, ..., preset 0-2 or focus, relaxation, meditation (sets the beat)".
*/
std::string settingsForHelp();
} // namespace command_line
