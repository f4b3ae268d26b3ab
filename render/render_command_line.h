#pragma once

#include "option_parser.h"
#include "render_option_checks.h"

namespace render
{
/** What kestrova-render's options fill in as they are read. */
struct OptionTargets
{
    RenderOptions& options;
    GivenOptions& given;
    std::vector<session::ParameterValue>& fixedSettings;
    std::optional<juce::String>& sessionArgument;
    juce::File workingDirectory;
};

/** Declares every option of kestrova-render, once: what it takes, its help and where it goes. */
void declareOptions (command_line::OptionParser&, const OptionTargets&);
} // namespace render
