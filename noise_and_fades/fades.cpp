/*
 * Turns fade lengths in seconds into sample counts once, then derives each gain from the sample's
 * position in the whole render, so no state passes between blocks.
 */
#include "fades.h"

namespace noise_and_fades
{
Fades::Fades (double inSeconds, double outSeconds, juce::int64 totalSamples, double sampleRate)
    : fadeIn ((juce::int64) std::llround (inSeconds * sampleRate)),
      fadeOut ((juce::int64) std::llround (outSeconds * sampleRate)),
      total (totalSamples)
{
}

double Fades::gainAt (juce::int64 sample) const
{
    const auto raisedCosine = [] (juce::int64 position, juce::int64 length)
    { return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (double) position / (double) length); };

    auto gain = 1.0;

    // With fadeIn at 4, samples 0 to 3 get 0, 0.146, 0.5 and 0.854. Where fades overlap, both
    // gains multiply.
    if (sample < fadeIn)
        gain *= raisedCosine (sample, fadeIn);

    const auto fromEnd = total - 1 - sample;

    if (fromEnd < fadeOut)
        gain *= raisedCosine (fromEnd, fadeOut);

    return gain;
}

void Fades::apply (juce::AudioBuffer<float>& buffer, juce::int64 startSample, int numSamples) const
{
    const auto endSample = startSample + numSamples;

    // The end is exclusive: with total 1000 and fadeOut 100, a block ending at 900 is left
    // untouched.
    if (startSample >= fadeIn && endSample <= total - fadeOut)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = (float) gainAt (startSample + i);

        for (int channel = 0; channel < 2; ++channel)
        {
            auto& sample = buffer.getWritePointer (channel)[i];
            sample = gain == 0.0f ? 0.0f : sample * gain; // exact silence, never -0
        }
    }
}
} // namespace noise_and_fades
