#pragma once

#include "render_options.h"
#include "session_render.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <iosfwd>
#include <optional>

namespace render
{
/** The program's name, as its messages start. */
inline constexpr const char* programName = "kestrova-render";

/** Runs kestrova-render with its arguments (without the program's name): reads them, renders
    the session through the module into the output file and its plot, and prints one summary
    to out; progress and errors go to err. Returns the exit status: 0 done, 1 a file could not
    be read or written (out included: it is flushed and checked at the end), 2 bad options or
    session text.
*/
/** What the caller of renderToFile sees of it and how it stops it. */
struct RenderControl
{
    /** Told the samples done, of the total, after each block, on the rendering thread. */
    std::function<void (juce::int64 samplesDone, juce::int64 totalSamples)> progress;
    /** When set, the render stops at the next block and leaves no file. */
    const std::atomic<bool>* cancel = nullptr;
    /** For a command: an interrupting signal removes the temporary files and ends the process. */
    bool removeTemporaryFilesOnSignal = false;
};

/** Renders checked options into their output file (and plot), as kestrova-render does: into
    hidden temporary files beside the targets, every write checked, the tags added, then renamed
    into place. Empty, with error set (one line), on any failure or a cancel: then neither the
    targets nor any temporary file are left.
*/
std::optional<RenderSummary> renderToFile (const RenderOptions&, const RenderControl&, juce::String& error);

int runRenderCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
} // namespace render
