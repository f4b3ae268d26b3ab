/*
 * Reads the program's arguments from left to right in one pass and builds the help text.
 * ArgumentReader holds the position in the list and the CommandLine being filled; readOption picks
 * the function for an option, which takes its value from the reader and stores it in the options,
 * or in Pending when it can be settled only later. The first failure is kept and ends the loop.
 * After the loop the command line's settings are laid over the session, and checkTogether settles
 * the format and length and compares the options with one another.
 */
#include "render_options.h"

#include "locations.h"
#include "plugin_host.h"

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace render
{
namespace
{
using Outcome = CommandLine::Outcome;

/** A user's text as messages quote it: control characters and broken bytes escaped, cut short. */
juce::String shown (const juce::String& text)
{
    return session::printable (text.toStdString());
}

/** Reads the arguments one by one; the first problem found ends the reading. */
class ArgumentReader
{
public:
    // Keeps a reference to the arguments, so the list must outlive the reader; the folder is
    // copied.
    ArgumentReader (const juce::StringArray& arguments, const juce::File& folder) : args (arguments), workingDirectory (folder) {}

    // A failure counts as done, so the loop in parseCommandLine stops at the first bad argument.
    bool done() const { return next >= args.size() || failed(); }
    bool failed() const { return result.outcome != Outcome::run; }

    // Does not test the position itself: the caller makes sure that an argument is left, with
    // done() in the main loop and the size test in valueOf.
    juce::String take() { return args[next++]; }

    /** The value after an option, or empty (and an error) when the option is last. */
    std::optional<juce::String> valueOf (const juce::String& option)
    {
        // The next argument is the value even if it starts with a dash; otherwise --background-db
        // -6 could not be given.
        if (next < args.size())
            return take();

        fail ("option " + option + " needs a value");
        return std::nullopt;
    }

    // Both limits are included. An empty result means that the error is already recorded, so
    // callers just skip the value. rangeText completes "must be" in the message and has to agree
    // with the limits passed.
    std::optional<double> number (const juce::String& option, double minimum, double maximum, const juce::String& rangeText)
    {
        const auto text = valueOf (option);

        if (! text)
            return std::nullopt;

        const auto value = session::parseNumber (text->toStdString());

        // Text that is not a number and a number out of range share one message. A NaN would be
        // refused too, as it fails both comparisons.
        if (value && *value >= minimum && *value <= maximum)
            return value;

        fail (option + " " + shown (*text) + ": must be " + rangeText);
        return std::nullopt;
    }

    // A relative name is resolved against the working directory, and an absolute path stands.
    // Whether the file exists is not checked here.
    std::optional<juce::File> file (const juce::String& option)
    {
        if (const auto text = valueOf (option))
            return workingDirectory.getChildFile (*text);

        return std::nullopt;
    }

    /** A session file, or a session's name found in the session folders. */
    std::optional<juce::File> session (const juce::String& option)
    {
        const auto text = valueOf (option);

        if (! text)
            return std::nullopt;

        // Asks for the message first, so a name that leads nowhere ends as a usage error and
        // resolveSession is called only when there is something to find.
        if (const auto missing = locations::missingSessionMessage (*text, workingDirectory); missing.isNotEmpty())
        {
            fail (missing);
            return std::nullopt;
        }

        return locations::resolveSession (*text, workingDirectory);
    }

    void fail (const juce::String& message, Outcome outcome = Outcome::usageError)
    {
        // Keeps the first message. A function may therefore carry on after a failure, or fail
        // again, without hiding the cause reported to the user.
        if (failed())
            return;

        result.outcome = outcome;
        result.error = message;
    }

    // Public because the option functions write straight into its options. Errors should go
    // through fail(), which protects the first one.
    CommandLine result;

private:
    const juce::StringArray& args;
    juce::File workingDirectory;
    int next = 0;
};

const auto maximumSeconds = session::longestSeconds;
// Built from the constant, so the messages for --seconds and the fades follow the limit when it
// changes. It must stay below maximumSeconds, since variables in one file are initialised in
// order.
const auto maximumSecondsText = juce::String (maximumSeconds, 0) + " (" + juce::String (session::formatTime (maximumSeconds)) + ")";

/** What the options give that is settled only once all are read. */
struct Pending
{
    // Kept in the order given, repeated IDs included, until the session is known.
    std::vector<session::ParameterValue> fixedSettings;
    // Empty means not given: the length then comes from the session, or stays at the default
    // without one.
    std::optional<double> seconds;
    // Waits for the output's name, which may come after --format and whose extension must agree
    // with it.
    std::optional<OutputFormat> format;
};

// An empty value leaves the target's default or earlier value alone. A reader call can therefore
// be passed in directly: when it fails, nothing is stored.
template <typename Target, typename Value>
void setIf (Target& target, const std::optional<Value>& value)
{
    if (value)
        target = *value;
}

void readSampleRate (ArgumentReader& reader, const juce::String& option)
{
    // The wide range mainly sorts out text that is not a number; the real choice is made by
    // isSupportedRate. For example, 22050 passes here and is refused below, with the same wording.
    const auto rate = reader.number (option, 0.0, 1.0e9, "44100, 48000 or 96000");

    if (rate && ! isSupportedRate (*rate))
        reader.fail (option + " " + juce::String (*rate) + ": must be 44100, 48000 or 96000");

    setIf (reader.result.options.sampleRate, rate);
}

void readBlockSize (ArgumentReader& reader, const juce::String& option)
{
    const auto size = reader.number (option, 1.0, 65536.0, "a whole number from 1 to 65536");

    // number() checks only the range, so fractions are caught here: 512.5 is within 1 to 65536,
    // but its floor is 512 and differs. Without this the cast below would silently cut it to 512.
    if (size && *size != std::floor (*size))
        reader.fail (option + " " + juce::String (*size) + ": must be a whole number from 1 to 65536");

    if (size)
        reader.result.options.blockSize = (int) *size;
}

void readFixedSetting (ArgumentReader& reader, const juce::String& option, Pending& pending)
{
    const auto text = reader.valueOf (option);

    if (! text)
        return;

    if (! text->contains ("="))
        return reader.fail (option + " " + shown (*text) + ": must be id=value, for example --set binauralFreq=6");

    std::string error;
    // Splits at the first equals sign: binauralFreq=6 gives the ID binauralFreq and the value 6. A
    // further equals sign stays in the value and is left for parseParameter to judge.
    const auto setting = session::parseParameter (text->upToFirstOccurrenceOf ("=", false, false).toStdString(),
                                                  text->fromFirstOccurrenceOf ("=", false, false).toStdString(),
                                                  error);
    if (setting)
        pending.fixedSettings.push_back (*setting);
    else
        reader.fail (option + " " + juce::String (error));
}

// Parses the file as soon as the option is met and replaces the session as a whole. That is why
// --set values wait in Pending: given before --session, they would be lost here.
void readSession (ArgumentReader& reader, const juce::String& option)
{
    const auto file = reader.session (option);

    if (! file)
        return;

    auto& options = reader.result.options;
    // Also serves as the sign that a session was given, and as the path that the outputs are
    // compared with, so it must be the full path.
    options.sessionName = file->getFullPathName();
    const auto parsed = session::parseFile (file->getFullPathName().toStdString());

    // A file that cannot be read is a file error, while bad text in it is a usage error; the two
    // lead to different exit statuses.
    if (parsed)
        options.session = *parsed.session;
    else
        reader.fail (parsed.error, parsed.unreadable ? Outcome::fileError : Outcome::usageError);
}

void readFormat (ArgumentReader& reader, const juce::String& option, Pending& pending)
{
    if (const auto name = reader.valueOf (option))
    {
        // An unknown name gives an empty format, which would look like no --format at all, so it
        // must be reported at once.
        pending.format = formatNamed (*name);

        if (! pending.format)
            reader.fail (option + " " + shown (*name) + ": must be wav16, wav24, wav32f, flac16, flac24 or ogg");
    }
}

void readNoise (ArgumentReader& reader, const juce::String& option)
{
    if (const auto name = reader.valueOf (option))
    {
        // An empty colour stands for an option that was not given. The word off is a choice of its
        // own, so it can hold over a session's noise.
        reader.result.options.noise = noise_and_fades::noiseColourNamed (name->toStdString());

        if (! reader.result.options.noise)
            reader.fail (option + " " + shown (*name) + ": must be off, white, pink or brown");
    }
}

void readNoiseLevel (ArgumentReader& reader, const juce::String& option)
{
    using noise_and_fades::noiseLevel;
    // Uses the same limits as the check below, so the message cannot disagree with it.
    const auto range = "from " + juce::String (noiseLevel.minimum) + " to " + juce::String (noiseLevel.maximum) + " " + noiseLevel.unit;
    // Assigned without setIf because noiseDb is itself optional: empty means that no level was
    // given.
    reader.result.options.noiseDb = reader.number (option, noiseLevel.minimum, noiseLevel.maximum, range);
}

/** The command line's settings and noise hold over the session's, whatever their order. */
void holdOverTheSession (RenderOptions& options, const Pending& pending)
{
    // Has to run after the last argument is read. With --set binauralFreq=6 before --session,
    // holding at once would be undone when the session is assigned.
    for (const auto& fixed : pending.fixedSettings)
        options.session.hold (fixed.setting, fixed.value);

    // Called even when neither option was given, so holdNoise must accept an empty colour and an
    // empty level, together or singly.
    options.session.holdNoise (options.noise, options.noiseDb);
}

/** Reads one option; false when the argument is not an option this tool knows. */
bool readOption (ArgumentReader& reader, const juce::String& arg, Pending& pending)
{
    // True means that the option was recognised, not that its value was good; a refused value
    // shows in reader.failed().
    auto& options = reader.result.options;

    // Names are compared whole, so --seconds=5 matches nothing here and ends as an unknown option.
    // A new option needs a branch here and its lines in helpText.
    if (arg == "--seconds")
        setIf (pending.seconds, reader.number (arg, 0.001, maximumSeconds, "more than 0 and at most " + maximumSecondsText));
    else if (arg == "--sample-rate")
        readSampleRate (reader, arg);
    else if (arg == "--block-size")
        readBlockSize (reader, arg);
    else if (arg == "--plugin")
        setIf (options.module, reader.file (arg));
    else if (arg == "--set")
        readFixedSetting (reader, arg, pending);
    else if (arg == "--session")
        readSession (reader, arg);
    else if (arg == "--format")
        readFormat (reader, arg, pending);
    else if (arg == "--fade-in")
        setIf (options.fadeInSeconds, reader.number (arg, 0.0, maximumSeconds, "0 to " + maximumSecondsText + " seconds"));
    else if (arg == "--fade-out")
        setIf (options.fadeOutSeconds, reader.number (arg, 0.0, maximumSeconds, "0 to " + maximumSecondsText + " seconds"));
    else if (arg == "--noise")
        readNoise (reader, arg);
    else if (arg == "--noise-db")
        readNoiseLevel (reader, arg);
    else if (arg == "--background")
        setIf (options.background, reader.file (arg));
    else if (arg == "--background-db")
        setIf (options.backgroundDb, reader.number (arg, -90.0, 12.0, "from -90 to 12 dB"));
    else if (arg == "--plot")
        setIf (options.plot, reader.file (arg));
    else if (arg == "--quiet")
        options.quiet = true;
    else
        return false;

    return true;
}

/** What tells an existing file from every other: its volume and its number there. */
std::optional<std::pair<juce::uint64, juce::uint64>> identity (const juce::File& file)
{
#if JUCE_WINDOWS
    // Asks for no access rights and shares everything, since only the file's identity is wanted
    // and others may have it open. OPEN_EXISTING creates nothing, and FILE_FLAG_BACKUP_SEMANTICS
    // is what lets a folder be opened, as a plug-in module can be one.
    const auto handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION info {};
    // The result is kept so that the handle is closed on success and failure alike.
    const auto known = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);

    if (! known)
        return std::nullopt;

    // The index comes in two 32-bit halves: high 1 and low 2 give 4294967298. It is unique only
    // within a volume, hence the serial number beside it.
    return std::pair { (juce::uint64) info.dwVolumeSerialNumber, ((juce::uint64) info.nFileIndexHigh << 32) | info.nFileIndexLow };
#else
    struct stat status
    {
    };

    // stat follows symbolic links, so a link and its target give the same identity. A file that
    // does not exist gives none.
    if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
        return std::nullopt;

    // Inode numbers repeat across file systems, so the device belongs to the identity.
    return std::pair { (juce::uint64) status.st_dev, (juce::uint64) status.st_ino };
#endif
}

/** True for two names of one file: the same path, or links to the same file. */
bool sameFile (const juce::File& a, const juce::File& b)
{
    // Needed as well as the identity: an output that does not exist yet has no identity, but two
    // equal paths still mean one file.
    if (a == b)
        return true;

    const auto first = identity (a);
    // Two empty optionals compare equal, so without has_value() two different files that do not
    // exist yet would count as the same one.
    return first.has_value() && first == identity (b);
}

/** Why an output (the audio or the plot) would overwrite an input or the other output, or empty. */
juce::String outputThatIsAnInput (const RenderOptions& options)
{
    // Inputs that were not given appear as empty files and are skipped in the loop. The module and
    // its library are listed separately because they may be two paths.
    const std::vector<std::pair<juce::File, juce::String>> inputs {
        { juce::File (options.sessionName), "the session" },
        { options.background, "the background file" },
        { options.module, "the plug-in module" },
        { plugin_host::moduleLibrary (options.module), "the plug-in module's library" },
    };

    for (const auto& [output, what] : { std::pair (options.output, juce::String ("output")), std::pair (options.plot, juce::String ("--plot")) })
    {
        if (output == juce::File())
            continue;

        // With --background rain.wav and the output rain.wav, this returns "output rain.wav is the
        // background file" and the rest of the message, before anything is written.
        for (const auto& [input, name] : inputs)
            if (input != juce::File() && sameFile (output, input))
                return what + " " + shown (output.getFileName()) + " is " + name + ": writing it would destroy it; choose another name";
    }

    // With --format the output may have an extension that implies no format, so it can carry the
    // plot's name; the loop above compares outputs only with inputs.
    if (options.plot != juce::File() && sameFile (options.plot, options.output))
        return "--plot " + shown (options.plot.getFileName()) + " is the output file; choose another name";

    return {};
}

/** The checks that need every option: the output's format, the length and the fades. */
void checkTogether (ArgumentReader& reader, const Pending& pending)
{
    const auto& seconds = pending.seconds;
    const auto& format = pending.format;
    auto& options = reader.result.options;

    if (options.output == juce::File())
        return reader.fail ("no output file given (for example out.wav)");

    const auto extension = options.output.getFileExtension();
    const auto implied = formatForExtension (extension);

    // From here on at least one of the two is set, which the choice of options.format below relies
    // on.
    if (! implied && ! format)
        return reader.fail ("output " + shown (options.output.getFileName()) + ": unsupported format; use .wav, .flac or .ogg, or --format");

    // Compares extensions, not formats, because one extension serves several: flac16 may be
    // written to a .flac name although that implies 24 bits, but wav16 may not.
    if (format && implied && extensionOf (*format) != extensionOf (*implied))
        return reader.fail ("--format " + juce::String (describe (*format)) + " writes " + extensionOf (*format) + " files, not " + extension);

    // --format wins over the extension, which only supplies the default.
    options.format = format ? *format : *implied;

    if (options.plot != juce::File() && ! options.plot.hasFileExtension ("png"))
        return reader.fail ("--plot " + shown (options.plot.getFileName()) + ": the picture is a PNG file; name it .png");

    if (const auto error = outputThatIsAnInput (options); error.isNotEmpty())
        return reader.fail (error);

    // --seconds wins over the session's own length, so it can shorten or extend a session. With
    // neither, the default length stays.
    if (seconds)
        options.seconds = *seconds;
    else if (options.sessionName.isNotEmpty())
        options.seconds = options.session.lengthSeconds();

    // A --seconds value is at least 0.001, so it is a session without a length that ends up here,
    // and the message can name it.
    if (options.seconds <= 0.0)
        return reader.fail ("session " + options.sessionName + " has no length: add an end line or give --seconds");

    // The fades may meet but not overlap: 10 s and 10 s fit a render of 20 s, while 10 s and 10.5
    // s do not.
    if (options.fadeInSeconds + options.fadeOutSeconds > options.seconds)
        return reader.fail ("--fade-in and --fade-out together (" + juce::String (options.fadeInSeconds + options.fadeOutSeconds)
                            + " s) are longer than the render (" + juce::String (options.seconds) + " s)");
}
} // namespace

CommandLine parseCommandLine (const juce::StringArray& args, const juce::File& workingDirectory, const juce::File& defaultModule)
{
    ArgumentReader reader (args, workingDirectory);
    // Set before the loop so that --plugin can replace it.
    reader.result.options.module = defaultModule;

    Pending pending;

    while (! reader.done())
    {
        const auto arg = reader.take();

        // Returns at once, without looking at the arguments that follow. An error before it wins,
        // because the loop has then already ended.
        if (arg == "--help" || arg == "-h")
        {
            reader.result.outcome = Outcome::help;
            return reader.result;
        }

        if (arg == "--version")
        {
            reader.result.outcome = Outcome::version;
            return reader.result;
        }

        // A recognised option has also taken its value from the reader, so the next round starts
        // at the argument after that.
        if (readOption (reader, arg, pending))
            continue;

        // A lone dash is taken as a file name, not as an option. Only one output is accepted, so a
        // second name is an error and does not replace the first.
        if (arg.startsWith ("-") && arg != "-")
            reader.fail ("unknown option " + shown (arg));
        else if (reader.result.options.output != juce::File())
            reader.fail ("more than one output file given: " + shown (arg));
        else
            reader.result.options.output = workingDirectory.getChildFile (arg);
    }

    holdOverTheSession (reader.result.options, pending);

    // After a failure the options are incomplete, and comparing them would look up files for
    // nothing.
    if (! reader.failed())
        checkTogether (reader, pending);

    return reader.result;
}

namespace
{
/** One place per line, indented. */
juce::String placesForHelp (const juce::StringArray& places, int indent)
{
    juce::String text;

    // A place ends with its own line break, so the text appended after the list starts on a new
    // line. helpText passes 26 to line up with the option column and 2 for the session folders.
    for (const auto& place : places)
        text << juce::String::repeatedString (" ", indent) << place << "\n";

    return text;
}
} // namespace

juce::String helpText()
{
    // The ranges, names and defaults are typed out here, not taken from the checks, so a changed
    // limit must be changed here too: 1-65536, for example, repeats readBlockSize. Only the two
    // lists of places are filled in when the program runs.
    return R"(usage: kestrova-render [options] OUTPUT

Renders Kestrova (the VST3 plug-in itself, loaded as a DAW loads it) into an audio file:
fixed settings, or a session file whose beat, tone and level glide or jump over time,
with fades, a noise bed and background music under the beat.

Options:
  --session FILE|NAME   play a session file (format below), or a session by name from
                        the session folders (below); its end sets the length
  --set ID=VALUE        fix a setting for the whole render (repeatable); IDs and ranges:
                          binauralFreq 0.5-40 Hz, baseFreq 100-500 Hz, levelDb -60-0 dB,
                          preset 0-2 or focus, relaxation, meditation (sets the beat)
  --seconds S           length in seconds (default: the session's length, else 5)
  --fade-in S           fade in over S seconds from exact silence (default 0)
  --fade-out S          fade out over S seconds to exact silence (default 0)
  --noise COLOUR        a stereo noise bed: off, white, pink or brown; holds over a
                        session's noise, as --set does over its settings
  --noise-db D          the noise bed's RMS level in dBFS, -90 to -18 (default -40); holds
                        over a session's noise level
  --background FILE     mix a WAV, FLAC or Ogg Vorbis file under the beat, resampled to the
                        output rate and looped until the end
  --background-db D     gain applied to the background file in dB, -90 to 12 (default 0)
  --format F            wav16, wav24, wav32f, flac16, flac24 or ogg (default: from OUTPUT's
                        extension: .wav 24-bit, .flac 24-bit, .ogg Vorbis 192 kbps)
  --sample-rate R       44100, 48000 or 96000 (default 48000)
  --block-size N        samples per plug-in block, 1-65536 (default 512); settings change
                        at block boundaries
  --plot FILE.png       draw the session: beat over the brainwave bands, level and fades
  --plugin PATH         the Kestrova.vst3 module; by default the first found of these:
)" + placesForHelp (locations::modulePlacesForHelp(), 26)
           + R"(  --quiet               no progress bar (it is drawn only when stderr is a terminal)
  --help                print this help
  --version             print the version

Session file: one line per point in time: a time (90, 1:30 or 1:05:00), then any of
beat N [Hz], tone N [Hz], level N [dB], a preset (focus, relaxation, meditation), a band
(delta, theta, alpha, beta, gamma), noise with a colour (off, white, pink, brown) and/or
a level N [dB] (-90 to -18), and jump (step there instead of gliding); or the time and end.
Between points each setting and the noise level glide linearly; a setting given again at
the same time needs jump (it steps there from the first value); a noise colour switches
at its point (no noise before the first). # starts a comment. The plot leaves the noise out.

  0:00  beat 20 tone 200 level -24 noise pink -40 dB   # focus
  5:00  beat 20
  25:00 theta noise brown -46 dB     # glide to 6 Hz over 20 minutes
  30:00 end

A session NAME (focus, or focus.kses) is looked for in these folders, in order:
)" + placesForHelp (locations::sessionPlacesForHelp(), 2)
           + R"(
Examples:
  kestrova-render --session sessions/demo.kses --noise pink --noise-db -38 \
      --fade-in 10 --fade-out 10 --plot demo.png demo.flac
  kestrova-render --seconds 60 --set binauralFreq=6 --set levelDb=-18 out.wav

Output is written to a temporary file beside OUTPUT and renamed when complete; Ctrl-C,
SIGTERM and SIGHUP (unless ignored when it starts, as under nohup) remove it. Prints one
summary on stdout; warns on stderr when samples clip (all formats but wav32f clip). Exit status: 0 done, 1 a file could not be read or written (stdout
too: a summary that cannot be written leaves the finished file in place), 2 bad options
or session.
)";
}
} // namespace render
