// Both programs' command lines read in this process: what each accepts, and the one-line error
// and exit status of each mistake.

#include "command_line.h"
#include "render_options.h"

#include <gtest/gtest.h>

namespace
{
/** A folder of its own with a session or two, removed at the end. */
class SessionFolder
{
public:
    SessionFolder()
    {
        // createTempFile only picks an unused name, so the folder has to be made before anything
        // can be written into it.
        folder.createDirectory();
        // Carries a noise bed, which is what lets --noise-db stand without --noise in the
        // renderer's cases.
        folder.getChildFile ("noisy.kses").replaceWithText ("0 beat 10 noise pink -40 dB\n1:00 end\n");
        // The same session without noise, so the same --noise-db is refused there.
        folder.getChildFile ("quiet.kses").replaceWithText ("0 beat 10\n1:00 end\n");
        // Has no end line and so no length of its own: a render of it needs --seconds.
        folder.getChildFile ("endless.kses").replaceWithText ("0 beat 10\n");
    }

    ~SessionFolder() { folder.deleteRecursively(); }

    // Initialised before the constructor's body runs, which relies on the path being chosen
    // already. Each object gets its own path, so the tests do not share files.
    juce::File folder = juce::File::createTempFile ("command-line");
};

/** What a program does with its arguments: its exit status and its one line, if any. */
struct Outcome
{
    // 0 when the arguments are accepted, 2 for a mistake in them, 1 when a named file cannot be
    // read.
    int exitCode;
    std::string message;
};

// Calls the renderer's parser directly, with the folder as the working folder. The module path
// names a file that SessionFolder does not create, so a case that expects 0 must not depend on a
// module being there.
Outcome renderOutcome (const juce::StringArray& args, const juce::File& folder)
{
    const auto read = render::parseCommandLine (args, folder, folder.getChildFile ("Kestrova.vst3"));

    // The statuses are assigned here from the parser's outcome, so a case checks which kind of
    // outcome the parser chose and not the exit of a running program. Without a default label, a
    // compiler that warns about unhandled enumerators points here when an outcome is added.
    switch (read.outcome)
    {
        case render::CommandLine::Outcome::usageError:
            return { 2, read.error.toStdString() };
        case render::CommandLine::Outcome::fileError:
            return { 1, read.error.toStdString() };
        // These three share the return below: status 0 and no message, so a case cannot tell a run
        // from help or version.
        case render::CommandLine::Outcome::run:
        case render::CommandLine::Outcome::help:
        case render::CommandLine::Outcome::version:
            break;
    }

    return { 0, {} };
}

// The app's parser returns a variant, and its UsageError alternative becomes status 2. Status 1
// cannot come from here, unlike in renderOutcome: the app's session file is not read during
// parsing.
Outcome appOutcome (const juce::StringArray& args, const juce::File& folder)
{
    const auto read = parseCommandLine (args, folder);

    if (const auto* error = std::get_if<UsageError> (&read))
        return { 2, error->message.toStdString() };

    return { 0, {} };
}

struct Case
{
    juce::StringArray args;
    int exitCode;
    // Used as a prefix where the rest depends on the machine or on a longer list, such as the
    // folders searched for a session.
    std::string message; // the whole line, or its start when it ends with "..."
};

// Checks the status and the message separately, and prints the joined arguments on a failure,
// since a row of the table has no name of its own.
void expectOutcome (const Case& c, const Outcome& outcome)
{
    const auto context = c.args.joinIntoString (" ").toStdString();
    EXPECT_EQ (outcome.exitCode, c.exitCode) << context << "\n"
                                             << outcome.message;
    // The length test comes first because size() is unsigned: for an empty message, size() - 3
    // would wrap to a huge position and compare would throw. It also means that a bare "..." is
    // compared exactly and does not match every message.
    const auto prefix = c.message.size() > 3 && c.message.compare (c.message.size() - 3, 3, "...") == 0;

    // Both strings are cut to the expected length without its dots: "--set levelDb=1e1 is not a
    // number..." compares 33 characters. substr stops at the end of a shorter message, so such a
    // message fails the comparison without throwing.
    if (prefix)
        EXPECT_EQ (outcome.message.substr (0, c.message.size() - 3), c.message.substr (0, c.message.size() - 3)) << context;
    else
        EXPECT_EQ (outcome.message, c.message) << context;

    // Looks at the whole message, including the tail that a prefix comparison leaves out.
    EXPECT_EQ (outcome.message.find ('\n'), std::string::npos) << context;
}

// Feeds two tables through the helpers above, one per program. Each row is parsed afresh, so rows
// can be added or moved without affecting their neighbours.
TEST (CommandLines, EachMistakeHasItsExitStatusAndOneLine)
{
    // Made before the tables because some expected messages contain its full path, and kept until
    // both loops have run.
    SessionFolder sessions;

    // A row holds the arguments, the status and the expected line. Help and version are accepted
    // without the output file that an empty command line is refused for. Limits are tested from
    // both sides where it matters: a bit rate of 6 passes for Opus and 600 does not, with 6 to 510
    // allowed. The fades in the last row add up to 3 + 2 = 5 seconds, more than the 4 of the
    // render. Where a row could break several rules, its text also fixes which one is reported.
    const std::vector<Case> renderCases {
        { { "--seconds", "1", "out.wav" }, 0, "" },
        { { "--help", "out.wav" }, 0, "" },
        { { "--version" }, 0, "" },
        // Numbers: only what people write, and the range they fall outside.
        { { "--seconds", "1e2", "out.wav" }, 2, "--seconds 1e2: not a number" },
        { { "--seconds", "0x10", "out.wav" }, 2, "--seconds 0x10: not a number" },
        { { "--seconds", "1:30", "out.wav" }, 2, "--seconds 1:30: not a number" },
        { { "--seconds", "1.2.3", "out.wav" }, 2, "--seconds 1.2.3: not a number" },
        { { "--seconds", "", "out.wav" }, 2, "--seconds '': not a number" },
        { { "--seconds", "0.00001", "out.wav" }, 2, "--seconds 0.00001: must be from 0.001 to 86400 (24:00:00)" },
        { { "--seconds", "86401", "out.wav" }, 2, "--seconds 86401: must be from 0.001 to 86400 (24:00:00)" },
        { { "--seconds", "-3", "out.wav" }, 2, "--seconds -3: must be from 0.001 to 86400 (24:00:00)" },
        { { "--fade-in", "-1", "out.wav" }, 2, "--fade-in -1: must be from 0 to 86400 (24:00:00)" },
        { { "--sample-rate", "22050", "out.wav" }, 2, "--sample-rate 22050: must be 44100, 48000 or 96000" },
        { { "--block-size", "0.5", "out.wav" }, 2, "--block-size 0.5: must be a whole number from 1 to 65536" },
        { { "--noise-db", "-10", "--noise", "pink", "out.wav" }, 2, "--noise-db -10: must be from -90 to -18 dB" },
        { { "--background-db", "13", "out.wav" }, 2, "--background-db 13: must be from -90 to 12 dB" },
        // Words, from the tables they name.
        { { "--noise", "purple", "out.wav" }, 2, "--noise purple: must be off, white, pink or brown" },
        { { "--noise", "pi\x1bnk", "out.wav" }, 2, "--noise pi\\x1Bnk: must be off, white, pink or brown" },
        { { "--format", "mp2", "out.wav" }, 2, "--format mp2: must be wav16, wav24, wav32f, flac16, flac24, ogg, mp3 or opus" },
        // A value that is missing: the next argument is an option, or there is none.
        { { "--session", "--seconds", "1", "x.wav" }, 2, "--session needs a value" },
        { { "out.wav", "--seconds" }, 2, "--seconds needs a value" },
        { { "--set" }, 2, "--set needs a value" },
        // Given twice.
        { { "--session", "quiet.kses", "--session", "noisy.kses", "out.wav" }, 2, "--session given more than once" },
        { { "--seconds", "1", "--seconds", "2", "out.wav" }, 2, "--seconds given more than once" },
        { { "--set", "levelDb=-3", "--set", "levelDb=-4", "out.wav" }, 2, "--set levelDb given more than once" },
        // --set, read in one place.
        { { "--set", "levelDb", "out.wav" }, 2, "--set levelDb: must be id=value, for example --set binauralFreq=6" },
        { { "--set", "levelDb=5", "out.wav" }, 2, "--set levelDb=5 is out of range: levelDb takes -60 to 0 dB" },
        { { "--set", "levelDb=1e1", "out.wav" }, 2, "--set levelDb=1e1 is not a number..." },
        { { "--set", "volume=3", "out.wav" }, 2, "--set unknown parameter \"volume\"..." },
        // An option that does nothing without another.
        { { "--noise-db", "-30", "out.wav" }, 2, "--noise-db sets the level of a noise bed: give --noise COLOUR too, or a session with noise" },
        { { "--session", "quiet.kses", "--noise-db", "-30", "out.wav" }, 2, "--noise-db sets the level of a noise bed: give --noise COLOUR too, or a session with noise" },
        { { "--session", "noisy.kses", "--noise-db", "-30", "out.wav" }, 0, "" },
        { { "--background-db", "-6", "out.wav" }, 2, "--background-db sets the gain of a background file: give --background FILE too" },
        // Names of files.
        { { "" }, 2, "output '': no file name" },
        { { "--plot", "", "out.wav" }, 2, "--plot '': no file name" },
        { { "--plot", "plot.jpg", "out.wav" }, 2, "--plot plot.jpg: the picture is a PNG file; name it .png" },
        { {}, 2, "no output file given (for example out.wav)" },
        { { "a.wav", "b.wav" }, 2, "more than one output file given: b.wav" },
        { { "out.mp2" }, 2, "output out.mp2: unsupported format; use .wav, .flac, .ogg, .mp3 or .opus, or --format" },
        { { "--format", "flac16", "out.wav" }, 2, "--format flac16 writes .flac files, not .wav" },
        { { "--format", "mp3", "out.opus" }, 2, "--format mp3 writes .mp3 files, not .opus" },
        // MP3's and Opus's encodings and rates, as the format table gives them.
        { { "--quality", "4", "--bitrate", "320", "--format", "opus", "out.opus" }, 2, "Opus files take no VBR quality" },
        { { "--quality", "10", "out.mp3" }, 2, "--quality 10: must be a whole number from 0 to 9" },
        { { "--quality", "2.5", "out.mp3" }, 2, "--quality 2.5: must be a whole number from 0 to 9" },
        { { "--quality", "2", "--bitrate", "128", "out.mp3" }, 2, "MP3 files are VBR at a quality or at a constant bit rate, not both" },
        { { "--bitrate", "100", "out.mp3" }, 2, "MP3 files have no bit rate of 100 kbps; they take 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256 or 320" },
        { { "--bitrate", "600", "out.opus" }, 2, "--bitrate 600: must be a whole number from 6 to 510" },
        { { "--bitrate", "fast", "out.mp3" }, 2, "--bitrate fast: not a number" },
        { { "--bitrate", "128", "out.flac" }, 2, "FLAC files take no bit rate" },
        { { "--sample-rate", "96000", "out.mp3" }, 2, "--sample-rate 96000: MP3 files are 44100 or 48000 Hz" },
        { { "--sample-rate", "44100", "out.opus" }, 2, "--sample-rate 44100: Opus files are 48000 Hz" },
        { { "--sample-rate", "44100", "--bitrate", "320", "out.mp3" }, 0, "" },
        { { "--quality", "0", "out.mp3" }, 0, "" },
        { { "--bitrate", "6", "out.opus" }, 0, "" },
        { { "--loud", "out.wav" }, 2, "unknown option --loud" },
        // Sessions: a name that none has is a mistake, a file that cannot be read a failure.
        { { "--session", "missing", "out.wav" }, 2, "no session is named 'missing' (looked in ..." },
        { { "--session", "./missing.kses", "out.wav" }, 1, sessions.folder.getChildFile ("missing.kses").getFullPathName().toStdString() + ": cannot read the file" },
        { { "--session", "endless.kses", "--fade-in", "1", "out.wav" }, 2, "session " + sessions.folder.getChildFile ("endless.kses").getFullPathName().toStdString() + " has no length: add an end line or give --seconds" },
        { { "--seconds", "4", "--fade-in", "3", "--fade-out", "2", "out.wav" }, 2, "--fade-in and --fade-out together (5 s) are longer than the render (4 s)" },
    };

    // Relative names in the rows are looked up in the session folder, not in the directory the
    // tests run from. That decides the two missing sessions: "missing" is a name to search for and
    // gives status 2, while "./missing.kses" is a path and gives status 1 when reading it fails.
    for (const auto& c : renderCases)
        expectOutcome (c, renderOutcome (c.args, sessions.folder));

    // The app's options follow the same rules; its session file is read once the window opens.
    const std::vector<Case> appCases {
        { { "--play", "--stop-after", "1800", "--session", "noisy.kses", "--set", "levelDb=-30", "--noise", "Brown", "--noise-db", "-40" }, 0, "" },
        { { "--help", "--play" }, 0, "" },
        { { "--stop-after", "1.2.3" }, 2, "--stop-after 1.2.3: not a number" },
        { { "--stop-after", "1e20" }, 2, "--stop-after 1e20: not a number" },
        { { "--stop-after", "ten" }, 2, "--stop-after ten: not a number" },
        { { "--stop-after", "0" }, 2, "--stop-after 0: must be above 0 and at most 86400 (24:00:00)" },
        { { "--stop-after", "86400.5" }, 2, "--stop-after 86400.5: must be above 0 and at most 86400 (24:00:00)" },
        { { "--stop-after" }, 2, "--stop-after needs a value" },
        { { "--stop-after", "--play" }, 2, "--stop-after needs a value" },
        { { "--stop-after", "60", "--stop-after", "90" }, 2, "--stop-after given more than once" },
        { { "--set", "levelDb=5" }, 2, "--set levelDb=5 is out of range: levelDb takes -60 to 0 dB" },
        { { "--set", "binauralFreq=6", "--set", "binauralFreq=7" }, 2, "--set binauralFreq given more than once" },
        { { "--set", "preset=focus", "--set", "binauralFreq=7" }, 0, "" },
        { { "--noise", "blue" }, 2, "--noise blue: must be off, white, pink or brown" },
        { { "--noise-db", "-95" }, 2, "--noise-db -95: must be from -90 to -18 dB" },
        { { "--noise-db", "-2e1" }, 2, "--noise-db -2e1: not a number" },
        { { "--noise-db", "-40" }, 0, "" }, // remembered for when a noise is chosen
        { { "--session", "" }, 2, "no session is named '' (looked in ..." },
        { { "--session", "sleeep" }, 2, "no session is named 'sleeep' (looked in ..." },
        { { "--session", "quiet.kses", "--session", "noisy.kses" }, 2, "--session given more than once" },
        { { "--edit" }, 2, "--edit needs a value" },
        { { "--edit", "" }, 2, "--edit '': no file name" },
        { { "--bogus" }, 2, "unknown option --bogus" },
        { { "night.kses" }, 2, "unexpected argument: night.kses" },
    };

    // Some rows differ from the renderer's on purpose: --noise-db alone is accepted here. A
    // leading minus does not make an argument an option, so -40 is the value of --noise-db, while
    // --play after --stop-after leaves that option without a value. A preset and a beat frequency
    // may be set together, because the check for repeats goes by id. The upper limit of 86400
    // seconds is allowed, but half a second more is refused.
    for (const auto& c : appCases)
        expectOutcome (c, appOutcome (c.args, sessions.folder));
}

// Puts many options on one command line and checks each field, so a value stored in the wrong
// place shows up. The second part covers --edit, for which the file need not exist.
TEST (CommandLines, TheAppReadsEveryOptionIntoItsLaunchOptions)
{
    SessionFolder sessions;
    // "Brown" is capitalised to show that colours are matched without regard to case; the expected
    // value further down is the lower-case spelling.
    const auto read = parseCommandLine ({ "--play", "--stop-after", "1800", "--session", "noisy.kses", "--set", "preset=meditation", "--set", "levelDb=-30", "--noise", "Brown", "--noise-db", "-42" },
                                        sessions.folder);
    const auto* options = std::get_if<LaunchOptions> (&read);
    // Stops the test before the null pointer is used. The streamed part is evaluated only on
    // failure, when the variant does hold a UsageError; on success that std::get would throw.
    ASSERT_NE (options, nullptr) << std::get<UsageError> (read).message;
    EXPECT_TRUE (options->play);
    EXPECT_EQ (options->stopAfterSeconds, 1800.0);
    // The relative name has become a file in the folder passed to the parser.
    EXPECT_EQ (options->session, sessions.folder.getChildFile ("noisy.kses"));
    // Asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ (options->settings.size(), 2u);
    // Presets are stored by their position from 0: in focus, relaxation, meditation, the last is
    // number 2. The value beside it is that preset's beat, 6 Hz, the same beat the renderer's test
    // finds in its session.
    EXPECT_EQ (options->settings[0].preset, std::optional<std::size_t> (2));
    EXPECT_EQ (options->settings[0].value, 6.0);
    // Settings keep the order of the command line, so the level given after the preset is the
    // second entry.
    EXPECT_EQ (options->settings[1].setting, session::Setting::level);
    EXPECT_EQ (options->noiseColour, juce::String ("brown"));
    EXPECT_EQ (options->noiseDb, -42.0);
    EXPECT_FALSE (options->help || options->version);

    // A session to edit that does not exist yet is made where it is named.
    const auto edited = parseCommandLine ({ "--edit", "new.kses" }, sessions.folder);
    // Guards the std::get below, which would throw if the parser had returned a UsageError.
    ASSERT_TRUE (std::holds_alternative<LaunchOptions> (edited));
    EXPECT_EQ (std::get<LaunchOptions> (edited).edit, sessions.folder.getChildFile ("new.kses"));
}

// Checks the renderer's options field by field, then samples the resulting session to see that the
// command line was applied to it.
TEST (CommandLines, TheRendererReadsEveryOptionIntoItsOptions)
{
    SessionFolder sessions;
    const auto& folder = sessions.folder;
    // Mixes the ways of giving a value: --seconds=90 is joined by an equals sign, --fade-in 2 is
    // two arguments. The equals form also lets a value begin with a hyphen, as in --plot=-odd.png,
    // and after a bare -- the argument -out.flac is taken as the output file.
    const auto read = render::parseCommandLine ({ "--session", "noisy.kses", "--set", "preset=meditation", "--set", "levelDb=-18", "--seconds=90", "--fade-in", "2", "--fade-out", "3.5", "--noise", "brown", "--noise-db", "-30", "--format", "flac16", "--sample-rate", "96000", "--block-size", "64", "--background", "music.wav", "--background-db", "-6", "--plot=-odd.png", "--plugin", "k.vst3", "--quiet", "--", "-out.flac" },
                                                folder,
                                                {});
    // The fields are worth reading only after a run outcome, so anything else ends the test with
    // the parser's error.
    ASSERT_EQ (read.outcome, render::CommandLine::Outcome::run) << read.error;
    const auto& options = read.options;
    EXPECT_EQ (options.sessionName, folder.getChildFile ("noisy.kses").getFullPathName());
    EXPECT_EQ (options.seconds, 90.0);
    EXPECT_EQ (options.fadeInSeconds, 2.0);
    EXPECT_EQ (options.fadeOutSeconds, 3.5);
    EXPECT_EQ (options.noise, noise_and_fades::NoiseColour::brown);
    EXPECT_EQ (options.noiseDb, -30.0);
    EXPECT_EQ (options.format, render::OutputFormat::flac16);
    EXPECT_EQ (options.sampleRate, 96000.0);
    EXPECT_EQ (options.blockSize, 64);
    // Neither this file nor the module below exists in the folder: parsing resolves their paths
    // and leaves opening them to later.
    EXPECT_EQ (options.background, folder.getChildFile ("music.wav"));
    EXPECT_EQ (options.backgroundDb, -6.0);
    EXPECT_EQ (options.plot, folder.getChildFile ("-odd.png"));
    EXPECT_EQ (options.module, folder.getChildFile ("k.vst3"));
    EXPECT_TRUE (options.quiet);
    EXPECT_EQ (options.output, folder.getChildFile ("-out.flac"));

    // The command line holds over the session: the preset's beat and the level, the noise.
    const auto values = options.session.valuesAt (30.0);
    // The file says beat 10; the meditation preset on the command line replaces it with 6.
    EXPECT_EQ (values.beatHz, 6.0);
    EXPECT_EQ (values.levelDb, -18.0);
    // The file's pink noise at -40 dB gives way to brown at -30 dB, at a moment inside the session
    // and not just in the options.
    EXPECT_EQ (options.session.noiseAt (30.0).colour, noise_and_fades::NoiseColour::brown);
    EXPECT_EQ (options.session.noiseAt (30.0).levelDb, -30.0);
}

// Compares the help with ranges and word lists that also appear in the error messages above, so
// the two cannot drift apart unnoticed.
TEST (CommandLines, HelpNamesWhatTheTablesHold)
{
    const auto renderHelp = render::helpText();

    // Each fragment must stand unbroken in the help, since contains compares plain characters: a
    // line wrapped in the middle of one fails the test although the words are there.
    for (const auto* text : { "wav16, wav24, wav32f, flac16, flac24, ogg, mp3 or opus", ".mp3 VBR quality 2", "32, 40, 48, 56, 64, 80, 96,", "kbps (default 128)", "off, white, pink or brown", "44100, 48000 or 96000", "-90 to -18 dB (default -40)", "binauralFreq 0.5-40 Hz", "preset 0-2 or focus, relaxation, meditation", "0.001 to 86400 (24:00:00)", "(-90 to -18)" })
        EXPECT_TRUE (renderHelp.contains (text)) << text;

    // The device types are passed in, so the expected "the first of JACK, ALSA" does not depend on
    // the audio systems of the machine.
    const auto appHelp = usageText ({ "JACK", "ALSA" });

    for (const auto* text : { "off, white, pink or brown", "-90 to -18 dB (default -40", "binauralFreq 0.5-40 Hz", "above 0 and at most 86400 (24:00:00)", "demo, focus, meditation, power-nap", "the first of JACK, ALSA that has a device" })
        EXPECT_TRUE (appHelp.contains (text)) << text;

    // Holds both texts to 92 characters a line; a line of exactly 92 passes, and one that is too
    // long is printed.
    for (const auto& help : { renderHelp, appHelp })
        for (const auto& line : juce::StringArray::fromLines (help))
            EXPECT_LE (line.length(), 92) << line;
}
} // namespace
