#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace noise_and_fades
{
/** The fade-in and fade-out of a render: a raised-cosine gain that is exactly 0 at the first and
    the last sample and exactly 1 between the fades.
*/
class Fades
{
public:
    Fades (double inSeconds, double outSeconds, juce::int64 totalSamples, double sampleRate);

    /** The gain at a sample of the render. */
    double gainAt (juce::int64 sample) const;

    /** Multiplies a block that starts at a sample of the render by the fade gains. */
    void apply (juce::AudioBuffer<float>&, juce::int64 startSample, int numSamples) const;

    juce::int64 inSamples() const { return fadeIn; }
    juce::int64 outSamples() const { return fadeOut; }

private:
    juce::int64 fadeIn, fadeOut, total;
};
} // namespace noise_and_fades
