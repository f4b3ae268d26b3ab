/*
 * Declares options on a CLI11 app and turns a parse into one outcome. The methods for options with
 * a value attach validators and a callback; CLI11 runs the validators first, so the callback sees
 * only accepted text. Options are declared before read, which parses, then looks at the help and
 * version flags, then at the arguments left over. The callbacks run inside the parse, so the
 * caller's variables can already be set when read returns help or a usage error.
 */
#include "option_parser.h"

#include "help_text.h"

namespace command_line
{
// No argument a shell passes is this text.
const std::string OptionParser::noValue = "\x01(no value)";

namespace
{
const CLI::Validator nonEmptyName ([] (std::string& name)
                                   { return name.empty() ? std::string ("'': no file name") : std::string(); },
                                   "",
                                   "a file name");

/** "--seconds: 3: must be ..." from CLI11 becomes "--seconds 3: must be ...". */
std::string oneLine (const CLI::ValidationError& error)
{
    // CLI11 puts the option's name and ": " before a validator's message. Only that first
    // separator goes, so "--seconds: needs a value" becomes "--seconds needs a value".
    std::string text = error.what();
    const auto colon = text.find (": ");
    return colon == std::string::npos ? text : text.substr (0, colon) + " " + text.substr (colon + 2);
}
} // namespace

OptionParser::OptionParser()
{
    // CLI11's own help flag would end the parse with an exception, which read would report as a
    // usage error.
    app.set_help_flag();
    // Unknown arguments stay in remaining() for surplusError to word, instead of making the parse
    // throw.
    app.allow_extras();
    app.add_flag ("-h,--help", helpAsked, "print this help");
    app.add_flag ("--version", versionAsked, "print the version");
}

CLI::Option& OptionParser::valueOption (const std::string& name, const std::string& valueName, const std::string& help, std::function<void (const std::string&)> use)
{
    auto* option = app.add_option_function<std::string> (name, std::move (use), help);
    // A size of 0 to 1 lets the option stand without a value; CLI11 then stores the default text,
    // which the check below recognises.
    option->option_text (valueName)->type_size (0, 1)->default_str (noValue);
    // Validators run in the order they are added, so this one comes before those the callers
    // attach: a missing number is reported as "needs a value", not as "not a number".
    option->check (CLI::Validator ([option] (std::string& value) -> std::string
                                   {
                                       if (value == noValue)
                                           return "needs a value";

                                       if (option->count() > 1)
                                           return "given more than once";

                                       return {}; },
                                   "",
                                   "given once with a value"));
    return *option;
}

void OptionParser::number (const std::string& name, const std::string& valueName, const std::string& help, const Range& range, std::function<void (double)> use)
{
    valueOption (name, valueName, help, [use = std::move (use), range] (const std::string& value)
                 { if (const auto number = checkNumber (value, range).number) use (*number); })
        .check (CLI::Validator ([range] (std::string& value)
                                { return checkNumber (value, range).problem; },
                                "",
                                "a number"));
}

void OptionParser::word (const std::string& name, const std::string& valueName, const std::string& help, std::vector<std::string> words, std::function<void (const std::string&)> use)
{
    // The callback gets the word in lower case, in line with the check, which ignores case: "WAV"
    // reaches use as "wav".
    valueOption (name, valueName, help, [use = std::move (use)] (const std::string& value)
                 { use (lowerCase (value)); })
        .check (CLI::Validator ([words = std::move (words)] (std::string& value)
                                { return checkWord (value, words); },
                                "",
                                "a word"));
}

void OptionParser::text (const std::string& name, const std::string& valueName, const std::string& help, std::function<void (const std::string&)> use)
{
    valueOption (name, valueName, help, std::move (use));
}

void OptionParser::fileName (const std::string& name, const std::string& valueName, const std::string& help, std::function<void (const std::string&)> use)
{
    valueOption (name, valueName, help, std::move (use)).check (nonEmptyName);
}

void OptionParser::flag (const std::string& name, const std::string& help, bool& target)
{
    app.add_flag (name, target, help);
}

void OptionParser::operand (const std::string& valueName, const std::string& surplusMessage, std::function<void (const std::string&)> use)
{
    // A name without dashes makes this a positional argument. It takes one value, so a second
    // operand is left over for surplusError.
    app.add_option_function<std::string> (valueName, std::move (use))->check (nonEmptyName);
    operandSurplusMessage = surplusMessage;
}

/** The first argument nothing took: an unknown option, or one operand too many. */
std::string OptionParser::surplusError() const
{
    const auto left = app.remaining();

    for (std::size_t i = 0; i < left.size(); ++i)
    {
        const auto& argument = left[i];

        // After -- everything is an operand, even with a leading dash; a -- with nothing left
        // behind it is no error.
        if (argument == "--")
            return i + 1 < left.size() ? operandSurplusMessage + ": " + shown (left[i + 1]) : std::string();

        // A lone "-" counts as an operand.
        if (argument.size() > 1 && argument[0] == '-')
            return "unknown option " + shown (argument);

        return operandSurplusMessage + ": " + shown (argument);
    }

    return {};
}

Reading OptionParser::read (std::vector<std::string> arguments)
{
    using Outcome = Reading::Outcome;
    std::reverse (arguments.begin(), arguments.end()); // CLI11 takes them from the back

    // ValidationError derives from ParseError, so it must be caught first to get oneLine's
    // wording.
    try
    {
        app.parse (arguments);
    }
    catch (const CLI::ValidationError& error)
    {
        return { Outcome::usageError, oneLine (error) };
    }
    catch (const CLI::ParseError& error)
    {
        return { Outcome::usageError, error.what() };
    }

    // Help wins over version and over surplus arguments, but a bad value has already returned
    // above.
    if (helpAsked)
        return { Outcome::help, {} };

    if (versionAsked)
        return { Outcome::version, {} };

    if (const auto error = surplusError(); ! error.empty())
        return { Outcome::usageError, error };

    return { Outcome::run, {} };
}

std::string OptionParser::optionsHelp (std::size_t column, std::size_t width) const
{
    std::vector<HelpEntry> entries, last;

    for (const auto* option : app.get_options())
    {
        if (! option->nonpositional())
            continue;

        const auto name = "--" + option->get_lnames().front();
        // The constructor declares these two before the program's own options, so they are set
        // aside here to be listed last.
        auto& list = name == "--help" || name == "--version" ? last : entries;
        list.push_back ({ name, option->get_option_text(), option->get_description() });
    }

    entries.insert (entries.end(), last.begin(), last.end());
    return formatOptions (entries, column, width);
}
} // namespace command_line
