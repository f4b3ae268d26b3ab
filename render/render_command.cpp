/*
 * Takes the render command from its arguments to an exit status. runRenderCommand() has the
 * arguments parsed, passes valid options through runRender() and renderToFile() to FileRender, and
 * lets flushOutput() settle the status. FileRender opens its inputs, renders into temporary files
 * and moves them to their targets as the last step, so a failure before the move does not touch
 * the targets. Failures travel as an empty optional, with the reason in the caller's error string.
 */
#include "render_command.h"

#include "durable_file.h"
#include "float_wav_header.h"
#include "locations.h"
#include "plot.h"
#include "plugin_host.h"
#include "progress_bar.h"
#include "render_options.h"
#include "render_summary.h"
#include "session_render.h"
#include "tags.h"
#include "temporary_files.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace render
{
namespace
{
//==============================================================================
/** The places a module is looked for, for the message that none holds one. */
juce::String searchedModules()
{
    juce::StringArray paths;

    for (const auto& candidate : locations::moduleCandidates())
        paths.add (candidate.getFullPathName());

    return paths.joinIntoString (" and ");
}

juce::int64 totalSamplesOf (const RenderOptions& options)
{
    // The progress bar and the render both take their total from here, so they agree on where the
    // end is. The product is rounded to the nearest sample, not cut off, because a decimal length
    // can come out just below a whole number.
    return (juce::int64) std::llround (options.seconds * options.sampleRate);
}

/** Renders already checked options into their files: hidden temporary files beside the targets,
    every write checked, the tags added, then renamed into place. Any failure or a cancel leaves
    neither the targets nor the temporary files.
*/
class FileRender
{
public:
    // Keeps references only: the options, the control and the error string have to outlive the
    // object.
    FileRender (const RenderOptions& renderOptions, const RenderControl& renderControl, juce::String& errorMessage)
        : options (renderOptions), control (renderControl), error (errorMessage)
    {
    }

    std::optional<RenderSummary> run()
    {
        const auto totalSamples = totalSamplesOf (options);
        noise_and_fades::Fades fades (options.fadeInSeconds, options.fadeOutSeconds, totalSamples, options.sampleRate);
        std::unique_ptr<Background> background;

        // A default File means that no background was asked for; the pointer then stays null and
        // goes to the job as such.
        if (options.background != juce::File())
            if ((background = Background::open (options.background, options.sampleRate, options.backgroundDb, error)) == nullptr)
                return std::nullopt;

        auto plugin = loadModule();

        if (plugin == nullptr)
            return std::nullopt;

        // Checked before the render, so that a target that cannot be replaced is reported at once
        // and not after the whole session has been computed.
        if (options.output.isDirectory())
            return fail ("cannot write " + options.output.getFullPathName() + ": it is a folder");

        // Without a plot the audio's name with .png stands in, so that plotFile can be built in
        // either case; nothing is drawn or moved there then. TemporaryFile deletes its file when
        // it goes out of scope, which is how each early return below cleans up.
        const auto plotTarget = options.plot == juce::File() ? options.output.withFileExtension ("png") : options.plot;
        juce::TemporaryFile audioFile (options.output, temporaryFileBeside (options.output));
        juce::TemporaryFile plotFile (plotTarget, temporaryFileBeside (plotTarget));
        // Declared after the two temporary files, so it is destroyed before they are.
        std::optional<RemoveOnInterrupt> removeOnInterrupt;

        if (control.removeTemporaryFilesOnSignal)
            removeOnInterrupt.emplace (juce::StringArray { audioFile.getFile().getFullPathName(), plotFile.getFile().getFullPathName() });

        // The plot needs no rendered audio, so it is written first: a failure here costs no render
        // time. It stays under its temporary name until the audio is finished too.
        if (options.plot != juce::File() && ! plot::writePng (plot::draw (options.session, options.seconds, fades, options.sampleRate), plotFile.getFile()))
            return fail ("cannot write the plot " + options.plot.getFullPathName());

        // The job gets a plain pointer to the background, which this method owns, so the
        // background has to live until renderInto() returns.
        RenderJob job { options.session, options.sampleRate, options.blockSize, totalSamples, fades, background.get(), control.cancel };
        auto summary = renderInto (audioFile.getFile(), *plugin, job);

        if (! summary || ! moveIntoPlace (audioFile, options.plot != juce::File() ? &plotFile : nullptr))
            return std::nullopt;

        return summary;
    }

private:
    std::unique_ptr<juce::AudioPluginInstance> loadModule()
    {
        // A default File means that there is no path to try, so the message lists the places
        // searched; a path that does not exist gets its own message below.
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
        // Has to be declared before the writer, which reports into it even while being deleted; on
        // an early exit the writer is then destroyed first.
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
                // The callback may be empty, and calling an empty std::function throws.
                if (control.progress)
                    control.progress (done, job.totalSamples);
            },
            error);
        writer.reset(); // writes the last buffer and the header

        // Can be judged only now that the writer is gone. It comes before the check of the summary
        // so that a failed write is reported as such, replacing what renderSession() may have put
        // in the error string.
        if (writeResult.failed())
        {
            error = "cannot write " + options.output.getFullPathName() + ": " + writeResult.getErrorMessage();
            return std::nullopt;
        }

        if (! summary)
        {
            // renderSession() was given the same error string, so its reason is kept and only the
            // file's path is put in front.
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
        // FLAC files get their tags in a separate step on the closed file, and 32-bit float WAV
        // files their final header. Both steps change the file, so the sync to disk has to stay
        // after them.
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
        // The data is synced before the rename, so that a crash cannot leave the final name on a
        // file whose contents never reached the disk. The audio needs no sync here, because
        // completionProblem() has already done it.
        if (plotFile != nullptr && ! (durable_file::syncToDisk (plotFile->getFile()) && plotFile->overwriteTargetFileWithTemporary()))
        {
            error = "cannot write the plot " + options.plot.getFullPathName();
            return false;
        }

        if (! audioFile.overwriteTargetFileWithTemporary())
        {
            // The plot is already under its final name at this point, so it is removed by hand;
            // plotFile no longer has a temporary file to clean up.
            if (plotFile != nullptr)
                options.plot.deleteFile();

            error = "cannot write " + options.output.getFullPathName();
            return false;
        }

        // The result is not used: the files are in place, so a failure here does not fail the
        // render.
        durable_file::syncToDisk (options.output.getParentDirectory()); // the renames themselves
        return true;
    }

    // Returning nullopt_t lets run() set the message and leave in one return statement.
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
    // The callback refers to the local progress bar, which outlives the call to renderToFile().
    // The total it is passed goes unused, as the bar was given its own.
    control.progress = [&progress] (juce::int64 done, juce::int64)
    { progress.update (done); };
    control.removeTemporaryFilesOnSignal = true;

    juce::String error;
    const auto summary = renderToFile (options, control, error);
    // Comes before any message, so that an error or a clipping warning does not continue the bar's
    // line.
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
    // Exit statuses: 2 for a command line that is wrong in itself, 1 for a file problem or a
    // failed render, 0 for success, help and version.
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
        // Cleared so that a value left by an earlier call is not given as the reason. If the
        // stream had already failed, the flush is skipped and the check below reports it.
        errno = 0;
        out.flush();
    }

    if (out.good())
        return status;

    const auto reason = errno != 0 ? std::strerror (errno) : "the stream failed";
    err << programName << ": cannot write to standard output: " << reason << "\n";
    // An earlier failure keeps its status: 2 stays 2, and only 0 becomes 1.
    return status == 0 ? 1 : status;
}
} // namespace

std::optional<RenderSummary> renderToFile (const RenderOptions& options, const RenderControl& control, juce::String& error)
{
    // The temporary FileRender lives until the end of this statement, so its references stay valid
    // for the whole run.
    return FileRender (options, control, error).run();
}

int runRenderCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    // The inner call is an argument, so it finishes before flushOutput() starts, and the flush
    // covers what the command printed.
    return flushOutput (out, err, runWithoutFlushing (args, out, err));
}
} // namespace render
