/*
 * Turns the figures a render measured into the lines a user reads at its end. The helpers in the
 * unnamed namespace choose the wording where a figure is missing or zero. Nothing is measured or
 * stored here.
 */
#include "render_summary.h"

#include "render_command.h"

#include <cmath>
#include <ostream>

namespace render
{
namespace
{
juce::String decibelsText (float gain)
{
    // A gain of zero has no logarithm, so it gets words of its own; a gain of 1.0 reads "0.00
    // dBFS".
    return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain), 2) + " dBFS" : "-inf dBFS (silent)";
}

juce::String frequencyText (std::optional<double> hz)
{
    return hz ? juce::String (*hz, 3) + " Hz" : juce::String ("no tone");
}
} // namespace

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

void warnOfClipping (std::ostream& err, const RenderSummary& summary)
{
    if (summary.clippedSamples == 0)
        return;

    // Rounded up to the next hundredth, so that lowering the level by the printed figure is
    // enough: a peak of 1.5 is 3.5218 dB over, and prints as 3.53.
    const auto excessDb = std::ceil (juce::Decibels::gainToDecibels (summary.peakBeforeClipping) * 100.0f) / 100.0f;
    err << programName << ": warning: " << summary.clippedSamples << " samples clipped at full scale; lower the level by "
        << juce::String (excessDb, 2) << " dB (levelDb, --noise-db or --background-db) to avoid it, or write wav32f\n";
}
} // namespace render
