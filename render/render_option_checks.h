#pragma once

#include "render_options.h"

namespace render
{
/** What the command line gave that is settled only once every option is read. */
struct GivenOptions
{
    std::optional<double> seconds;
    std::optional<OutputFormat> format;
    Encoding encoding; // --bitrate and --quality, checked against the format once it is settled
    bool backgroundDb = false;
};

/** The checks that need several options together: the output's format and name, an output
    that would overwrite an input, options that need another, the length and the fades. Sets
    the format and the length; returns the one-line error, or empty.
*/
juce::String checkTogether (RenderOptions&, const GivenOptions&);
} // namespace render
