#pragma once

#include "mix.h"
#include "session.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace render
{
/** Moves a hosted Kestrova's beat, tone and level parameters to a session's values. The
    plug-in's value ranges are learnt once from the plug-in (including a skewed range), so
    setting a value on every block costs no text conversion.
*/
class PluginSettings
{
public:
    /** Finds the three parameters; null (and error set) when the plug-in lacks one. */
    static std::unique_ptr<PluginSettings> find (juce::AudioProcessor&, juce::String& error);

    /** Sends the values that changed since the last call. */
    void apply (const session::Values&);

    /** The normalised value the plug-in takes for a plain value of a setting. */
    float normalised (session::Setting, double plainValue) const;

    struct Mapping
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        session::Range range {};
        double skew = 1.0;
        float lastSent = -1.0f;
    };

    explicit PluginSettings (std::array<Mapping, 3>);

private:
    std::array<Mapping, 3> mappings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginSettings)
};

//==============================================================================
/** What a render measured. */
struct RenderSummary
{
    juce::int64 samples = 0;
    std::optional<double> leftHz, rightHz; // of the plug-in's output over the last second
    float peak = 0.0f; // of the file's samples
    std::optional<double> loudnessLufs; // integrated (EBU R128); empty when all is gated out
};

/** One render: the session, its length and rate, the block size, and what is mixed in. */
struct RenderJob
{
    const session::Session& session;
    double sampleRate;
    int blockSize;
    juce::int64 totalSamples;
    Fades fades;
    NoiseBed* noise = nullptr;
    Background* background = nullptr;
};

/** Plays a session through a loaded plug-in with a running transport, setting its parameters
    at the start of every block, mixes the noise bed and the background under it, applies the
    fades and hands the result to the writer block by block. progress is told the number of
    samples done after each block. Empty (and error set) when writing fails.
*/
std::optional<RenderSummary> renderSession (juce::AudioPluginInstance&,
                                            const RenderJob&,
                                            juce::AudioFormatWriter&,
                                            const std::function<void (juce::int64)>& progress,
                                            juce::String& error);
} // namespace render
