#pragma once

#include "render_options.h"
#include "session_render.h"

#include <iosfwd>

namespace render
{
/** What a finished render prints on out: the file, its length, format, end frequencies, peak
    and loudness, one per line.
*/
void printSummary (std::ostream& out, const RenderOptions& options, const RenderSummary& summary);

/** One line on err when samples were clipped: how many, and how far the level must come down. */
void warnOfClipping (std::ostream& err, const RenderSummary& summary);
} // namespace render
