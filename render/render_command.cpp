#include "render_command.h"

#include "durable_file.h"
#include "float_wav_header.h"
#include "locations.h"
#include "plot.h"
#include "plugin_host.h"
#include "render_options.h"
#include "session_render.h"
#include "tags.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <iterator>
#include <unistd.h>
#include <vector>

#if ! JUCE_WINDOWS
#include <sys/ioctl.h>
#endif

namespace render
{
namespace
{
constexpr const char* programName = "kestrova-render";

//==============================================================================
/** The temporary files an interrupted render leaves behind, removed by the signal handler. */
struct TemporaryFilesToRemove
{
    static constexpr std::size_t maximumPath = 4096;
    char paths[2][maximumPath] {};
};

TemporaryFilesToRemove temporaryFiles;

extern "C" void removeTemporaryFilesAndExit (int signalNumber)
{
    for (auto* path : temporaryFiles.paths)
        if (path[0] != 0)
            ::unlink (path);

    ::_exit (128 + signalNumber);
}

// The signals that end a render early (Windows has no SIGHUP).
#ifdef SIGHUP
constexpr int interruptSignals[] = { SIGINT, SIGTERM, SIGHUP };
#else
constexpr int interruptSignals[] = { SIGINT, SIGTERM };
#endif

#if JUCE_WINDOWS
using SignalAction = void (*) (int);

SignalAction setSignalAction (int signalNumber, SignalAction action)
{
    const auto previous = std::signal (signalNumber, action);

    if (previous == SIG_IGN)
        std::signal (signalNumber, SIG_IGN);

    return previous;
}

void restoreSignalAction (int signalNumber, SignalAction previous) { std::signal (signalNumber, previous); }
#else
using SignalAction = struct sigaction;

/** Sets what a signal does, unless it is ignored (as nohup leaves SIGHUP): that stays. Returns
    what it did before.
*/
SignalAction setSignalAction (int signalNumber, void (*handler) (int))
{
    SignalAction previous {};
    ::sigaction (signalNumber, nullptr, &previous);

    if (previous.sa_handler != SIG_IGN)
    {
        SignalAction action {};
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }

    return previous;
}

void restoreSignalAction (int signalNumber, const SignalAction& previous) { ::sigaction (signalNumber, &previous, nullptr); }
#endif

/** While alive, the interrupt signals that were not ignored when it began remove the given
    temporary files before exiting; and a file-size limit fails the write (EFBIG) instead of
    ending the process, so that the failed write's path removes them.
*/
class RemoveOnInterrupt
{
public:
    explicit RemoveOnInterrupt (const juce::StringArray& files)
    {
        for (int i = 0; i < std::min (files.size(), 2); ++i)
            std::strncpy (temporaryFiles.paths[i], files[i].toRawUTF8(), TemporaryFilesToRemove::maximumPath - 1);

        for (std::size_t i = 0; i < std::size (interruptSignals); ++i)
            previousActions[i] = setSignalAction (interruptSignals[i], removeTemporaryFilesAndExit);

#ifdef SIGXFSZ
        previousFileSizeAction = setSignalAction (SIGXFSZ, SIG_IGN);
#endif
    }

    ~RemoveOnInterrupt()
    {
        for (std::size_t i = 0; i < std::size (interruptSignals); ++i)
            restoreSignalAction (interruptSignals[i], previousActions[i]);

#ifdef SIGXFSZ
        restoreSignalAction (SIGXFSZ, previousFileSizeAction);
#endif

        for (auto* path : temporaryFiles.paths)
            path[0] = 0;
    }

private:
    SignalAction previousActions[std::size (interruptSignals)] {};
#ifdef SIGXFSZ
    SignalAction previousFileSizeAction {};
#endif

    JUCE_DECLARE_NON_COPYABLE (RemoveOnInterrupt)
};

/** A hidden temporary file beside target, named after it: ".name_temp1a2b3c4d.wav". Once the
    target's name is long, the part taken from it is shortened so that the temporary name is no
    longer than the target's: it fits wherever the target's name fits.
*/
juce::File temporaryFileBeside (const juce::File& target)
{
    constexpr int shortNameBytes = 64;
    const auto extension = target.getFileExtension();
    const auto longestBytes = std::max (shortNameBytes, (int) target.getFileName().getNumBytesAsUTF8());

    for (;;)
    {
        const auto unique = "_temp" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8);
        auto stem = target.getFileNameWithoutExtension();

        while (stem.isNotEmpty() && (int) ("." + stem + unique + extension).getNumBytesAsUTF8() > longestBytes)
            stem = stem.dropLastCharacters (1);

        const auto file = target.getSiblingFile ("." + stem + unique + extension);

        if (! file.exists())
            return file;
    }
}

//==============================================================================
/** A progress line on stderr: percent, elapsed, time left and speed. Drawn only on a terminal,
    only once the render has taken a second, and at most ten times a second.
*/
class ProgressBar
{
public:
    ProgressBar (std::ostream& stream, juce::int64 totalSamples, double sampleRate, bool enabled)
        : err (stream), total (totalSamples), rate (sampleRate), shown (enabled && ::isatty (STDERR_FILENO) == 1)
    {
    }

    void update (juce::int64 done)
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();

        if (! shown || now - started < 1000.0 || now - lastDrawn < 100.0)
            return;

        lastDrawn = now;
        draw (done, (now - started) / 1000.0);
        drawn = true;
    }

    void finish()
    {
        if (drawn)
        {
            draw (total, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
            err << "\n";
        }
    }

private:
    void draw (juce::int64 done, double elapsed)
    {
        const auto fraction = (double) done / (double) total;
        const auto speed = (double) done / rate / std::max (elapsed, 1.0e-3);
        const auto left = speed > 0.0 ? (double) (total - done) / rate / speed : 0.0;
        const std::vector<std::string> details { std::to_string (juce::roundToInt (fraction * 100.0)) + "%",
                                                 session::formatTime (std::round (elapsed)) + " elapsed",
                                                 session::formatTime (std::round (left)) + " left",
                                                 std::to_string (juce::roundToInt (speed)) + "x real time" };

        // Spaces clear what a longer line drawn before left at the end.
        const auto line = fittedLine (fraction, details, terminalColumns() - 1);
        err << "\r" << line << std::string (longestDrawn - std::min (longestDrawn, line.size()), ' ') << std::flush;
        longestDrawn = std::max (longestDrawn, line.size());
    }

    /** The bar and as many of the details as fit in the width, the bar shortened first: a line
        longer than the terminal would wrap, and each redraw would start a new line.
    */
    static std::string fittedLine (double fraction, const std::vector<std::string>& details, int width)
    {
        constexpr int longestBar = 30, shortestBar = 10;

        for (auto kept = details.size(); kept > 0; --kept)
        {
            std::string text;

            for (std::size_t i = 0; i < kept; ++i)
                text += (i > 0 ? "  " : "") + details[i];

            const auto barWidth = std::min (longestBar, width - (int) text.size() - 3);

            if (barWidth >= shortestBar)
            {
                const auto filled = (std::size_t) (fraction * barWidth);
                return "[" + std::string (filled, '#') + std::string ((std::size_t) barWidth - filled, '.') + "] " + text;
            }
        }

        return details.front().substr (0, (std::size_t) std::max (0, width));
    }

    static int terminalColumns()
    {
#if ! JUCE_WINDOWS
        winsize size {};

        if (::ioctl (STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
            return size.ws_col;
#endif
        return 80;
    }

    std::ostream& err;
    juce::int64 total;
    double rate;
    bool shown, drawn = false;
    std::size_t longestDrawn = 0;
    double started = juce::Time::getMillisecondCounterHiRes(), lastDrawn = 0.0;
};

//==============================================================================
/** The places a module is looked for, for the message that none holds one. */
juce::String searchedModules()
{
    juce::StringArray paths;

    for (const auto& candidate : locations::moduleCandidates())
        paths.add (candidate.getFullPathName());

    return paths.joinIntoString (" and ");
}

juce::String decibelsText (float gain)
{
    return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain), 2) + " dBFS" : "-inf dBFS (silent)";
}

juce::String frequencyText (std::optional<double> hz)
{
    return hz ? juce::String (*hz, 3) + " Hz" : juce::String ("no tone");
}

void printSummary (std::ostream& out, const RenderOptions& options, const RenderSummary& summary)
{
    const auto seconds = (double) summary.samples / options.sampleRate;

    out << "file: " << options.output.getFullPathName() << "\n"
        << "length: " << session::formatTime (seconds) << " (" << summary.samples << " samples)\n"
        << "format: " << describe (options.format, options.encoding) << ", " << options.sampleRate << " Hz, stereo\n"
        << "end frequency: left " << frequencyText (summary.leftHz) << ", right " << frequencyText (summary.rightHz) << "\n"
        << "peak: " << decibelsText (summary.peak) << "\n"
        << "loudness: " << (summary.loudnessLufs ? juce::String (*summary.loudnessLufs, 1) + " LUFS" : juce::String ("below -70 LUFS (gated out)"))
        << "\n";
}

/** One line on stderr when samples were clipped: how many, and how far the level must come down. */
void warnOfClipping (std::ostream& err, const RenderSummary& summary)
{
    if (summary.clippedSamples == 0)
        return;

    const auto excessDb = std::ceil (juce::Decibels::gainToDecibels (summary.peakBeforeClipping) * 100.0f) / 100.0f;
    err << programName << ": warning: " << summary.clippedSamples << " samples clipped at full scale; lower the level by "
        << juce::String (excessDb, 2) << " dB (levelDb, --noise-db or --background-db) to avoid it, or write wav32f\n";
}

juce::int64 totalSamplesOf (const RenderOptions& options)
{
    return (juce::int64) std::llround (options.seconds * options.sampleRate);
}

/** Renders already checked options into their files: hidden temporary files beside the targets,
    every write checked, the tags added, then renamed into place. Any failure or a cancel leaves
    neither the targets nor the temporary files.
*/
class FileRender
{
public:
    FileRender (const RenderOptions& renderOptions, const RenderControl& renderControl, juce::String& errorMessage)
        : options (renderOptions), control (renderControl), error (errorMessage)
    {
    }

    std::optional<RenderSummary> run()
    {
        const auto totalSamples = totalSamplesOf (options);
        noise_and_fades::Fades fades (options.fadeInSeconds, options.fadeOutSeconds, totalSamples, options.sampleRate);
        std::unique_ptr<Background> background;

        if (options.background != juce::File())
            if ((background = Background::open (options.background, options.sampleRate, options.backgroundDb, error)) == nullptr)
                return std::nullopt;

        auto plugin = loadModule();

        if (plugin == nullptr)
            return std::nullopt;

        if (options.output.isDirectory())
            return fail ("cannot write " + options.output.getFullPathName() + ": it is a folder");

        const auto plotTarget = options.plot == juce::File() ? options.output.withFileExtension ("png") : options.plot;
        juce::TemporaryFile audioFile (options.output, temporaryFileBeside (options.output));
        juce::TemporaryFile plotFile (plotTarget, temporaryFileBeside (plotTarget));
        std::optional<RemoveOnInterrupt> removeOnInterrupt;

        if (control.removeTemporaryFilesOnSignal)
            removeOnInterrupt.emplace (juce::StringArray { audioFile.getFile().getFullPathName(), plotFile.getFile().getFullPathName() });

        if (options.plot != juce::File() && ! plot::writePng (plot::draw (options.session, options.seconds, fades, options.sampleRate), plotFile.getFile()))
            return fail ("cannot write the plot " + options.plot.getFullPathName());

        RenderJob job { options.session, options.sampleRate, options.blockSize, totalSamples, fades, background.get(), control.cancel };
        auto summary = renderInto (audioFile.getFile(), *plugin, job);

        if (! summary || ! moveIntoPlace (audioFile, options.plot != juce::File() ? &plotFile : nullptr))
            return std::nullopt;

        return summary;
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> loadModule()
    {
        if (options.module == juce::File())
        {
            error = "no plug-in module found; looked for " + searchedModules() + " (install Kestrova.vst3 or give --plugin)";
            return nullptr;
        }

        if (! options.module.exists())
        {
            error = "no plug-in module at " + options.module.getFullPathName();
            return nullptr;
        }

        juce::String loadError;
        auto plugin = plugin_host::loadPlugin (options.module, options.sampleRate, options.blockSize, loadError);

        if (plugin == nullptr)
            error = "cannot load the plug-in module " + options.module.getFullPathName() + ": " + loadError;

        return plugin;
    }

    std::optional<RenderSummary> renderInto (const juce::File& file, juce::AudioPluginInstance& plugin, const RenderJob& job)
    {
        auto writeResult = juce::Result::ok();
        const auto tags = tagsFor (options);
        auto writer = createWriter (options.format, file, options.sampleRate, writerMetadata (options.format, tags), writeResult, options.encoding);

        if (writer == nullptr)
        {
            error = "cannot write " + options.output.getFullPathName() + ": " + writeResult.getErrorMessage();
            return std::nullopt;
        }

        auto summary = renderSession (
            plugin,
            job,
            *writer,
            [this, &job] (juce::int64 done)
            {
                if (control.progress)
                    control.progress (done, job.totalSamples);
            },
            error);
        writer.reset(); // writes the last buffer and the header

        if (writeResult.failed())
        {
            error = "cannot write " + options.output.getFullPathName() + ": " + writeResult.getErrorMessage();
            return std::nullopt;
        }

        if (! summary)
        {
            error = options.output.getFullPathName() + ": " + error;
            return std::nullopt;
        }

        if (const auto problem = completionProblem (file, tags); problem.isNotEmpty())
        {
            error = "cannot write " + options.output.getFullPathName() + ": " + problem;
            return std::nullopt;
        }

        return summary;
    }

    /** Why the written file is not complete and on the disk, or empty. */
    juce::String completionProblem (const juce::File& file, const Tags& tags) const
    {
        const auto isFlac = options.format == OutputFormat::flac16 || options.format == OutputFormat::flac24;

        if (isFlac && ! addFlacComments (file, tags))
            return "its tags could not be added";

        if (options.format == OutputFormat::wav32f && ! completeFloatWavHeader (file))
            return "its header could not be completed";

        if (! durable_file::syncToDisk (file))
            return "the disk did not take the data";

        return {};
    }

    /** Renames the finished files over their targets, the plot first and the audio last: a
        failure leaves neither in place.
    */
    bool moveIntoPlace (juce::TemporaryFile& audioFile, juce::TemporaryFile* plotFile)
    {
        if (plotFile != nullptr && ! (durable_file::syncToDisk (plotFile->getFile()) && plotFile->overwriteTargetFileWithTemporary()))
        {
            error = "cannot write the plot " + options.plot.getFullPathName();
            return false;
        }

        if (! audioFile.overwriteTargetFileWithTemporary())
        {
            if (plotFile != nullptr)
                options.plot.deleteFile();

            error = "cannot write " + options.output.getFullPathName();
            return false;
        }

        durable_file::syncToDisk (options.output.getParentDirectory()); // the renames themselves
        return true;
    }

    std::nullopt_t fail (const juce::String& message)
    {
        error = message;
        return std::nullopt;
    }

    const RenderOptions& options;
    const RenderControl& control;
    juce::String& error;
};

/** Runs the render of already checked options with a progress bar on err; returns the exit status. */
int runRender (const RenderOptions& options, std::ostream& out, std::ostream& err)
{
    ProgressBar progress (err, totalSamplesOf (options), options.sampleRate, ! options.quiet);
    RenderControl control;
    control.progress = [&progress] (juce::int64 done, juce::int64)
    { progress.update (done); };
    control.removeTemporaryFilesOnSignal = true;

    juce::String error;
    const auto summary = renderToFile (options, control, error);
    progress.finish();

    if (! summary)
    {
        err << programName << ": " << error << "\n";
        return 1;
    }

    warnOfClipping (err, *summary);
    printSummary (out, options, *summary);
    return 0;
}
} // namespace

namespace
{
/** Runs the command; what it prints to out is written only when it returns. */
int runWithoutFlushing (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    const auto commandLine = parseCommandLine (args, juce::File::getCurrentWorkingDirectory(), locations::pluginModule());

    switch (commandLine.outcome)
    {
        case CommandLine::Outcome::help:
            out << helpText();
            return 0;
        case CommandLine::Outcome::version:
            out << programName << " (Kestrova) " << JucePlugin_VersionString << "\n";
            return 0;
        case CommandLine::Outcome::usageError:
            err << programName << ": " << commandLine.error << " (see --help)\n";
            return 2;
        case CommandLine::Outcome::fileError:
            err << programName << ": " << commandLine.error << "\n";
            return 1;
        case CommandLine::Outcome::run:
            break;
    }

    return runRender (commandLine.options, out, err);
}

/** Writes out what is left of the output; a failure (a full disk, a closed standard output)
    makes the exit status 1, even after a render that has put its file in place.
*/
int flushOutput (std::ostream& out, std::ostream& err, int status)
{
    if (out.good())
    {
        errno = 0;
        out.flush();
    }

    if (out.good())
        return status;

    const auto reason = errno != 0 ? std::strerror (errno) : "the stream failed";
    err << programName << ": cannot write to standard output: " << reason << "\n";
    return status == 0 ? 1 : status;
}
} // namespace

std::optional<RenderSummary> renderToFile (const RenderOptions& options, const RenderControl& control, juce::String& error)
{
    return FileRender (options, control, error).run();
}

int runRenderCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    return flushOutput (out, err, runWithoutFlushing (args, out, err));
}
} // namespace render
