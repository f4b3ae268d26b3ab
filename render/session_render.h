#pragma once

#include "fades.h"
#include "mix.h"
#include "session.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <optional>

namespace render
{
/** What a render measured. */
struct RenderSummary
{
    juce::int64 samples = 0;
    std::optional<double> leftHz, rightHz; // of the plug-in's output over the last second
    float peak = 0.0f; // of the file's samples
    float peakBeforeClipping = 0.0f; // of the samples before the file's format clipped them
    juce::int64 clippedSamples = 0; // of either channel, beyond full scale in a format that clips
    std::optional<double> loudnessLufs; // integrated (EBU R128); empty when all is gated out
};

/** One render: the session, its length and rate, the block size, and what is mixed in. */
struct RenderJob
{
    const session::Session& session;
    double sampleRate;
    int blockSize;
    juce::int64 totalSamples;
    noise_and_fades::Fades fades;
    Background* background = nullptr;
    const std::atomic<bool>* cancel = nullptr; // when set, the render stops at the next block
};

/** Plays a session through a loaded plug-in with a running transport, setting its parameters
    at the start of every block, mixes the session's noise bed and the background under it, applies the
    fades and hands the result to the writer block by block. progress is told the number of
    samples done after each block. Empty (and error set) when writing fails or the job is cancelled.
*/
std::optional<RenderSummary> renderSession (juce::AudioPluginInstance&,
                                            const RenderJob&,
                                            juce::AudioFormatWriter&,
                                            const std::function<void (juce::int64)>& progress,
                                            juce::String& error);
} // namespace render
