#pragma once

#include "noise_bed.h"
#include "output_format.h"
#include "session.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <variant>

/** The renderer's building blocks: options, output formats, noise, background, fades, the
    render loop through a hosted plug-in, the plot and the command that ties them together.
*/
namespace render
{
using noise_and_fades::NoiseColour;

/** Everything one run of kestrova-render is asked to do. */
struct RenderOptions
{
    session::Session session;
    juce::String sessionName; // the session file, or empty for fixed settings
    double seconds = 5.0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::File module;
    juce::File output;
    OutputFormat format = OutputFormat::wav24;
    Encoding encoding; // MP3's and Opus's bit rate or quality
    double fadeInSeconds = 0.0;
    double fadeOutSeconds = 0.0;
    // --noise and --noise-db, held over the session's noise.
    std::optional<NoiseColour> noise;
    std::optional<double> noiseDb;
    juce::File background;
    double backgroundDb = 0.0;
    juce::File plot;
    bool quiet = false;
};

/** What reading a command line gives: options to run, a request for help or the version, or an error. */
struct CommandLine
{
    enum class Outcome
    {
        run,
        help,
        version,
        usageError, // bad options or session text: exit 2
        fileError // a file that could not be read: exit 1
    };

    Outcome outcome = Outcome::run;
    RenderOptions options;
    juce::String error; // one line, without the program's name
};

/** Reads kestrova-render's arguments (without the program's name). Relative paths are taken
    from workingDirectory; the module defaults to defaultModule.
*/
CommandLine parseCommandLine (const juce::StringArray& args, const juce::File& workingDirectory, const juce::File& defaultModule);

/** The --help text: every option, the session format in brief, and examples. */
juce::String helpText();
} // namespace render
