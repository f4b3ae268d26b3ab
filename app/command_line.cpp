/*
 * Turns the arguments of kestrova-app into LaunchOptions or a UsageError, and writes its usage
 * text. Both go through declareOptions, so an option's parsing and its help come from one
 * declaration. Most simple values go straight into LaunchOptions while the parser reads; the
 * arguments of --session and --edit are only noted, and are turned into files once reading has
 * ended.
 */
#include "command_line.h"

#include "help_text.h"
#include "locations.h"
#include "option_parser.h"
#include "session_argument.h"
#include "sound_ranges.h"

namespace
{
using command_line::Range;

/** The sessions there are by name, and where the listener's own go. */
std::string sessionNamesForHelp()
{
    // The names are followed by the first of the places, so the help reads like "sleep, ..., or
    // one of yours in" that folder.
    return locations::sessionNames().joinIntoString (", ").toStdString() + ", or one of yours in " + locations::sessionPlacesForHelp()[0].toStdString();
}

/** Declares every option of kestrova-app, once: what it takes, its help and where it goes. */
void declareOptions (command_line::OptionParser& parser, LaunchOptions& options, std::optional<juce::String>& sessionArgument, std::optional<juce::String>& editArgument)
{
    // The ranges are given to the parser and also worded in the help, so a changed limit reaches
    // both.
    const auto sleep = Range::above (0.0, session::longestSeconds, {}, " (" + session::formatTime (session::longestSeconds) + ")");
    const auto noise = Range::between (sound_ranges::noiseDb.minimum, sound_ranges::noiseDb.maximum, noise_and_fades::noiseLevel.unit);
    std::vector<std::string> colours (noise_and_fades::noiseColourWords.begin(), noise_and_fades::noiseColourWords.end());

    // The references taken here and in the functions below are to the caller's variables, which
    // have to live until the parser has finished reading.
    parser.flag ("--play", "start playing at launch", options.play);
    parser.text ("--session", "FILE|NAME", "open a session file (kestrova-render's format) at launch, or a session by name: " + sessionNamesForHelp(), [&sessionArgument] (const std::string& argument)
                 { sessionArgument = juce::String (argument); });
    // The text is kept as typed, because whether it names an existing session or a new file is
    // settled in parseCommandLine.
    parser.fileName ("--edit", "FILE|NAME", "open a session in the session editor (Ctrl+E); a FILE that does not exist yet is a new session, written there by Save; a built-in session opens read-only and is saved under a new name", [&editArgument] (const std::string& argument)
                     { editArgument = juce::String (argument); });
    parser.number ("--stop-after", "S", "fade out and stop after S seconds of playing (the sleep timer), " + sleep.text() + "; never remembered", sleep, [&options] (double seconds)
                   { options.stopAfterSeconds = seconds; });
    parser.settings ("set a parameter, remembered for the next launch (repeatable, each ID once); IDs and ranges: " + command_line::settingsForHelp()
                         + "; a preset sets its beat too, unless a binauralFreq comes after it; with a session, the setting holds for the whole session",
                     options.settings);
    parser.word ("--noise", "COLOUR", "a noise bed under the beat: " + command_line::listText (colours) + " (remembered); with a session, it holds over the session's noise bed", colours, [&options] (const std::string& word)
                 { options.noiseColour = juce::String (word); });
    // Kept apart from the colour, so a level given without --noise still arrives.
    parser.number ("--noise-db", "D", "the noise bed's RMS level, " + noise.shortText() + " (default " + command_line::numberText (sound_ranges::defaultNoiseDb) + "; remembered, also without --noise, for when a noise is chosen); with a session, it holds over the session's noise level", noise, [&options] (double level)
                   { options.noiseDb = level; });
}

std::vector<std::string> standardStrings (const juce::StringArray& arguments)
{
    // toStdString gives UTF-8, and juce::String reads it back as UTF-8, so a file name with
    // accents comes through unchanged.
    std::vector<std::string> strings;

    for (const auto& argument : arguments)
        strings.push_back (argument.toStdString());

    return strings;
}
} // namespace

std::variant<LaunchOptions, UsageError> parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    LaunchOptions options;
    std::optional<juce::String> sessionArgument, editArgument;
    command_line::OptionParser parser;
    declareOptions (parser, options, sessionArgument, editArgument);
    const auto reading = parser.read (standardStrings (arguments));

    using Outcome = command_line::Reading::Outcome;
    // Both come from the one outcome, so at most one of them is true.
    options.help = reading.outcome == Outcome::help;
    options.version = reading.outcome == Outcome::version;

    // Returns before either session argument is looked up, so a mistake in the options is reported
    // ahead of a session that cannot be found.
    if (reading.outcome == Outcome::usageError)
        return UsageError { reading.error };

    // Asking for help or the version skips the lookup, so a misspelt session name beside --help is
    // not an error.
    if (sessionArgument && ! options.help && ! options.version)
    {
        const auto found = command_line::findSessionArgument (*sessionArgument, workingDirectory);

        if (found.error.isNotEmpty())
            return UsageError { found.error };

        options.session = found.file;
    }

    // A session to edit may not exist yet: the editor writes it there on its first save.
    if (editArgument)
    {
        const auto found = locations::resolveSession (*editArgument, workingDirectory);
        // Started in /home/listener, --edit my-evening.kses gives /home/listener/my-evening.kses
        // when no such session is found; getChildFile takes an absolute path as it is. A name that
        // is not found is therefore no usage error here, unlike with --session.
        options.edit = found.exists() ? found : workingDirectory.getChildFile (*editArgument);
    }

    return options;
}

juce::String usageText (const juce::StringArray& audioSystems)
{
    // These only give declareOptions something to refer to: no arguments are read here, so they
    // keep their first values and just the parser's help is used.
    LaunchOptions options;
    std::optional<juce::String> sessionArgument, editArgument;
    command_line::OptionParser parser;
    declareOptions (parser, options, sessionArgument, editArgument);

    // The keys, the saving delay and the exit code below are written by hand: a change to the keys
    // in AppCommands::getCommandInfo or to the delay in AppSettings has to be made here too. The
    // audio systems come in as an argument: JACK and ALSA give "the first of JACK, ALSA that has a
    // device".
    return "usage: kestrova-app [options]\n"
           "\n"
           "Kestrova plays a binaural beat on your headphones: the plug-in's window with a transport.\n"
           "\n"
           "Options:\n"
           + juce::String (parser.optionsHelp())
           + "\n"
             "Each option is given once, --set once per ID.\n"
             "\n"
             "Examples:\n"
             "  kestrova-app --play --stop-after 1800\n"
             "  kestrova-app --session sleep --noise brown --noise-db -42 --play\n"
             "  kestrova-app --set binauralFreq=6 --set levelDb=-30\n"
             "  kestrova-app --edit my-evening.kses\n"
             "\n"
           + command_line::wrap ("Keys: space plays and pauses, Ctrl+O opens a session file, Ctrl+E the session editor, Ctrl+Shift+E exports the open session to an audio file, Ctrl+Q quits, Esc closes a dialog. "
                                 "In the editor: click adds a point, drag moves it (Shift: without snapping), Delete removes it, J makes it jump or glide, "
                                 "double-click types its time and value, Ctrl+Z and Ctrl+Shift+Z undo and redo, Ctrl+S saves, a click on the time axis plays "
                                 "from there, Ctrl and the wheel zoom.",
                                 0,
                                 92)
           + "\n\n"
           + command_line::wrap ("Settings (audio device, the plug-in's state, window place and size, sleep timer, volume, noise bed) are kept in "
                                     + locations::settingsPlaceForHelp().toStdString()
                                     + ", saved a second after each change and at exit (exit code 1 when a change could not be saved); a session's values "
                                       "(its noise too) and --stop-after are never saved. With no saved device, Kestrova plays through the first of "
                                     + audioSystems.joinIntoString (", ").toStdString() + " that has a device.",
                                 0,
                                 92)
           + "\n";
}
