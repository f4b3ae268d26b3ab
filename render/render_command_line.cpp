/*
 * Turns the program's arguments into a checked CommandLine. declareOptions gives an OptionParser
 * the options with callbacks that write through the references in OptionTargets, so reading the
 * arguments fills the caller's variables. parseCommandLine then works in a fixed order: read the
 * arguments, read the session they name, lay the command line's settings and noise over it, and
 * check the options against one another. A step that fails sets the outcome and error, and the
 * later steps are skipped.
 */
#include "render_command_line.h"

#include "locations.h"
#include "session_argument.h"

namespace render
{
namespace
{
using command_line::Range;
using Outcome = CommandLine::Outcome;

// Derived from the limit itself, so the help and range texts of --seconds and both fades follow
// longestSeconds when it changes.
const auto timeNote = " (" + session::formatTime (session::longestSeconds) + ")";

std::vector<std::string> wordsOf (const juce::StringArray& strings)
{
    std::vector<std::string> words;

    for (const auto& string : strings)
        words.push_back (string.toStdString());

    return words;
}

// The line break comes before a place, not after it, so the text can follow "these:" directly and
// leaves no empty line at its end. An empty list adds nothing.
std::string placesList (const juce::StringArray& places)
{
    std::string text;

    for (const auto& place : places)
        text += "\n  " + place.toStdString();

    return text;
}

std::string formatsHelp()
{
    std::vector<std::string> defaults;

    // Dereferences the format without a test, so an extension listed by outputExtensions() must
    // have a format in formatForExtension(). The description loses its first word: for ".wav",
    // "WAV 24-bit" would become ".wav 24-bit".
    for (const auto& extension : outputExtensions())
        defaults.push_back ((extension + " " + describe (*formatForExtension (extension)).fromFirstOccurrenceOf (" ", false, false)).toStdString());

    return command_line::listText (wordsOf (formatNames())) + " (default: from OUTPUT's extension: " + command_line::listText (defaults, ", ") + ")";
}

/** MP3's quality and the bit rate of MP3 and Opus; which the format takes is checked with the format. */
void declareEncoding (command_line::OptionParser& parser, GivenOptions& given)
{
    const auto quality = Range::wholeBetween (Mp3Quality::best, Mp3Quality::lowest);
    // MP3 and Opus share --bitrate, and the format may not be known yet, so the parser can apply
    // just one range. It uses Opus's limits; a rate that the chosen format does not take is left
    // to checkTogether.
    const auto bitrate = Range::wholeBetween (OpusBitrate::minimum, OpusBitrate::maximum);
    const auto standardQuality = std::to_string (Mp3Quality::standard), standardBitrate = std::to_string (OpusBitrate::standard);

    parser.number ("--quality", "Q", "MP3's VBR quality, " + quality.shortText() + ", 0 the best and largest (default " + standardQuality + ")", quality, [&given] (double value)
                   { given.encoding.quality = (int) value; });
    parser.number ("--bitrate", "K", "MP3: a constant bit rate instead of VBR, " + bitratesText (OutputFormat::mp3).toStdString() + " kbps; Opus: its bit rate, " + bitratesText (OutputFormat::opus).toStdString() + " kbps (default " + standardBitrate + ")", bitrate, [&given] (double value)
                   { given.encoding.bitrateKbps = (int) value; });
}

void declareLengthAndFormat (command_line::OptionParser& parser, const OptionTargets& to)
{
    // A length starts at 0.001 because a render of no samples makes no sense, while a fade may be
    // 0, which is its default.
    const auto seconds = Range::between (0.001, session::longestSeconds, {}, timeNote);
    const auto fade = Range::between (0.0, session::longestSeconds, {}, timeNote);
    // The callbacks run after this function has returned. They refer to the objects behind these
    // references, not to the OptionTargets, so it is those objects that must live until the parser
    // has finished reading.
    auto& options = to.options;
    auto& given = to.given;

    // Kept apart from options as an optional: settleLength must tell a length that was given,
    // which wins, from none, where the session's length is taken.
    parser.number ("--seconds", "S", "length in seconds, " + seconds.shortText() + " (default: the session's length, else 5)", seconds, [&given] (double value)
                   { given.seconds = value; });
    parser.number ("--fade-in", "S", "fade in over S seconds from exact silence (default 0)", fade, [&options] (double value)
                   { options.fadeInSeconds = value; });
    parser.number ("--fade-out", "S", "fade out over S seconds to exact silence (default 0)", fade, [&options] (double value)
                   { options.fadeOutSeconds = value; });
    // Only noted here, because the output's name may come later and its extension has to agree
    // with the format.
    parser.word ("--format", "F", formatsHelp(), wordsOf (formatNames()), [&given] (const std::string& name)
                 { given.format = formatNamed (name); });
    parser.number ("--sample-rate", "R", Range::oneOf (supportedRates()).text() + " (default 48000); MP3 files " + sampleRatesText (OutputFormat::mp3).toStdString() + ", Opus files " + sampleRatesText (OutputFormat::opus).toStdString(), Range::oneOf (supportedRates()), [&options] (double rate)
                   { options.sampleRate = rate; });
    declareEncoding (parser, given);
    const auto blockSize = Range::wholeBetween (1.0, 65536.0);
    parser.number ("--block-size", "N", "samples per plug-in block, " + blockSize.shortText() + " (default 512); settings change at block boundaries", blockSize, [&options] (double size)
                   { options.blockSize = (int) size; });
}

void declareSound (command_line::OptionParser& parser, const OptionTargets& to)
{
    using noise_and_fades::noiseLevel;
    const auto noiseRange = Range::between (noiseLevel.minimum, noiseLevel.maximum, noiseLevel.unit);
    const auto backgroundRange = Range::between (-90.0, 12.0, "dB");
    const auto colours = std::vector<std::string> (noise_and_fades::noiseColourWords.begin(), noise_and_fades::noiseColourWords.end());
    auto& options = to.options;
    auto& given = to.given;
    // Copied into the callbacks by value, so they do not depend on the OptionTargets. getChildFile
    // resolves a relative name against this folder and keeps an absolute path as it is.
    const auto folder = to.workingDirectory;

    parser.word ("--noise", "COLOUR", "a stereo noise bed: " + command_line::listText (colours) + "; holds over a session's noise, as --set does over its settings", colours, [&options] (const std::string& word)
                 { options.noise = noise_and_fades::noiseColourNamed (word); });
    parser.number ("--noise-db", "D", "the noise bed's RMS level in dBFS, " + noiseRange.shortText() + " (default " + command_line::numberText (noiseLevel.defaultValue) + "); holds over a session's noise level; needs --noise or a session with noise", noiseRange, [&options] (double level)
                   { options.noiseDb = level; });
    parser.fileName ("--background", "FILE", "mix a WAV, FLAC or Ogg Vorbis file under the beat, resampled to the output rate and looped until the end", [&options, folder] (const std::string& name)
                     { options.background = folder.getChildFile (name); });
    parser.number ("--background-db", "D", "gain applied to the background file, " + backgroundRange.shortText() + " (default 0); needs --background", backgroundRange, [&options, &given] (double gain)
                   { options.backgroundDb = gain;
                     // The gain alone cannot show that it was given, since 0 dB is also the
                     // default. The flag lets the check refuse --background-db without
                     // --background, even for 0.
                     given.backgroundDb = true; });
}
} // namespace

// Declares without reading anything, so parseCommandLine and helpText can share it and the help
// cannot drift from what is accepted. The referenced targets must outlive the parser's use.
void declareOptions (command_line::OptionParser& parser, const OptionTargets& to)
{
    auto& options = to.options;
    auto& sessionArgument = to.sessionArgument;
    const auto folder = to.workingDirectory;

    // Stores the argument only. The file is opened once the whole command line has been read
    // without an error, so --help or a bad option never waits for a session.
    parser.text ("--session", "FILE|NAME", "play a session file (format below), or a session by name from the session folders (below); its end sets the length", [&sessionArgument] (const std::string& argument)
                 { sessionArgument = juce::String (argument); });
    parser.settings ("fix a setting for the whole render (repeatable, each ID once); IDs and ranges: " + command_line::settingsForHelp(), to.fixedSettings);
    declareLengthAndFormat (parser, to);
    declareSound (parser, to);
    parser.fileName ("--plot", "FILE.png", "draw the session: beat over the brainwave bands, level and fades", [&options, folder] (const std::string& name)
                     { options.plot = folder.getChildFile (name); });
    parser.fileName ("--plugin", "PATH", "the Kestrova.vst3 module; by default the first found of these:" + placesList (locations::modulePlacesForHelp()), [&options, folder] (const std::string& name)
                     { options.module = folder.getChildFile (name); });
    parser.flag ("--quiet", "no progress bar (it is drawn only when stderr is a terminal)", options.quiet);
    parser.operand ("output", "more than one output file given", [&options, folder] (const std::string& name)
                    { options.output = folder.getChildFile (name); });
}

namespace
{
/** Reads the session the command line names; the settings and noise it gives hold over it. */
void readSession (CommandLine& result, const juce::String& argument, const juce::File& workingDirectory)
{
    const auto found = command_line::findSessionArgument (argument, workingDirectory);

    if (found.error.isNotEmpty())
    {
        result.outcome = Outcome::usageError;
        result.error = found.error;
        return;
    }

    auto& options = result.options;
    // Set before parsing, as the full path: checkTogether compares it with the outputs, and a name
    // that is not empty tells settleLength that there is a session.
    options.sessionName = found.file.getFullPathName();
    const auto parsed = session::parseFile (options.sessionName.toStdString());

    if (parsed)
        options.session = *parsed.session;
    else
    {
        // A file that cannot be read and a text that cannot be understood end in different exit
        // statuses, 1 and 2.
        result.outcome = parsed.unreadable ? Outcome::fileError : Outcome::usageError;
        result.error = parsed.error;
    }
}

/** The command line's settings and noise hold over the session's, whatever their order. */
void holdOverTheSession (RenderOptions& options, const std::vector<session::ParameterValue>& fixedSettings)
{
    // Must come after readSession, which assigns the whole session and would wipe out anything
    // held before.
    for (const auto& fixed : fixedSettings)
        options.session.hold (fixed.setting, fixed.value);

    options.session.holdNoise (options.noise, options.noiseDb);
}

std::vector<std::string> standardStrings (const juce::StringArray& args)
{
    std::vector<std::string> strings;

    for (const auto& arg : args)
        strings.push_back (arg.toStdString());

    return strings;
}
} // namespace

CommandLine parseCommandLine (const juce::StringArray& args, const juce::File& workingDirectory, const juce::File& defaultModule)
{
    CommandLine result;
    // Set before the parser runs, so --plugin can replace it.
    result.options.module = defaultModule;
    GivenOptions given;
    std::vector<session::ParameterValue> fixedSettings;
    std::optional<juce::String> sessionArgument;

    command_line::OptionParser parser;
    // The braces fill OptionTargets by position, so this order must match its members. The
    // callbacks write to these locals, which is why the reading has to happen inside this
    // function.
    declareOptions (parser, { result.options, given, fixedSettings, sessionArgument, workingDirectory });
    const auto reading = parser.read (standardStrings (args));

    switch (reading.outcome)
    {
        case command_line::Reading::Outcome::help:
            result.outcome = Outcome::help;
            return result;
        case command_line::Reading::Outcome::version:
            result.outcome = Outcome::version;
            return result;
        case command_line::Reading::Outcome::usageError:
            result.outcome = Outcome::usageError;
            result.error = reading.error;
            return result;
        case command_line::Reading::Outcome::run:
            break;
    }

    if (sessionArgument)
        readSession (result, *sessionArgument, workingDirectory);

    // Only readSession can have changed the outcome by now. A session that failed must not reach
    // the checks, which would replace its error with one about the options.
    if (result.outcome != Outcome::run)
        return result;

    holdOverTheSession (result.options, fixedSettings);

    // Comes last because it takes the length from the session and looks there for noise when
    // --noise-db stands alone.
    if (const auto error = checkTogether (result.options, given); error.isNotEmpty())
    {
        result.outcome = Outcome::usageError;
        result.error = error;
    }

    return result;
}
} // namespace render
