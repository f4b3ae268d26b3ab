/*
 * Adds noise to two channels so that changes of colour and level are ramped across blocks. addTo
 * first sets the targets through headFor, then works through the block in chunks of at most
 * chunkFrames, rendering beds into scratch buffers and mixing them in scaled by the gain. The
 * crossfade counter and the smoothed gain persist between calls, so a ramp can span several
 * blocks.
 */
#include "noise_player.h"

namespace noise_and_fades
{
NoisePlayer::NoisePlayer (double sampleRate, juce::uint32 seed)
    : crossfadeLength (juce::jmax (1, juce::roundToInt (rampSeconds * sampleRate)))
{
    // The beds run at 0 dB because gain applies the level later. The slot of NoiseColour::none
    // stays null, which render turns into silence.
    for (const auto bedColour : { NoiseColour::white, NoiseColour::pink, NoiseColour::brown })
        beds[(std::size_t) bedColour] = std::make_unique<NoiseBed> (bedColour, sampleRate, 0.0, seed);

    gain.reset (sampleRate, rampSeconds);
}

void NoisePlayer::headFor (NoiseColour newColour, double levelDb) noexcept
{
    // A level at or below -200 dB becomes a gain of exactly zero.
    const auto newGain = juce::Decibels::decibelsToGain ((float) levelDb, -200.0f);

    if (! started)
    {
        started = true;
        colour = previousColour = newColour;
        // A full counter means that no crossfade is running.
        crossfadeDone = crossfadeLength;
        gain.setCurrentAndTargetValue (newGain);
        return;
    }

    gain.setTargetValue (newGain);

    if (newColour != colour)
    {
        previousColour = std::exchange (colour, newColour);
        crossfadeDone = 0;
    }
}

void NoisePlayer::render (NoiseColour bedColour, juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    buffer.clear (0, numSamples);

    if (auto* bed = beds[(std::size_t) bedColour].get())
        bed->addTo (buffer, numSamples);
}

// The two colours of a crossfade are independent noises: their weights keep the sum of their
// powers at one, so that the level holds through the change.
void NoisePlayer::addTo (float* const* channels, int numSamples, NoiseColour newColour, double levelDb) noexcept
{
    headFor (newColour, levelDb);

    // A fade towards none still has to be rendered, so silence alone is no reason to return.
    if (colour == NoiseColour::none && crossfadeDone >= crossfadeLength)
        return;

    for (int start = 0; start < numSamples; start += chunkFrames)
    {
        const auto frames = juce::jmin (chunkFrames, numSamples - start);
        const auto crossfading = crossfadeDone < crossfadeLength;
        render (colour, incoming, frames);

        // With nothing moving, one gain serves the whole chunk.
        if (! crossfading && ! gain.isSmoothing())
        {
            for (int channel = 0; channel < 2; ++channel)
                juce::FloatVectorOperations::addWithMultiply (channels[channel] + start, incoming.getReadPointer (channel), gain.getTargetValue(), frames);

            continue;
        }

        // When only the gain moves, outgoing is just cleared. A crossfade that ends inside the
        // chunk is caught by the check per frame below.
        render (crossfading ? previousColour : NoiseColour::none, outgoing, frames);

        for (int i = 0; i < frames; ++i)
        {
            auto inWeight = 1.0f, outWeight = 0.0f;

            if (crossfadeDone < crossfadeLength)
            {
                // At 48 kHz a crossfade lasts 2400 frames: at the 600th, position is 0.25 and the
                // weights are 0.5 and about 0.866, whose squares add up to 1.
                const auto position = (float) ++crossfadeDone / (float) crossfadeLength;
                inWeight = std::sqrt (position);
                outWeight = std::sqrt (1.0f - position);
            }

            const auto level = gain.getNextValue();

            for (int channel = 0; channel < 2; ++channel)
                channels[channel][start + i] += level * (inWeight * incoming.getSample (channel, i) + outWeight * outgoing.getSample (channel, i));
        }
    }
}
} // namespace noise_and_fades
