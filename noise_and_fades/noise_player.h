#pragma once

#include "noise_bed.h"

#include <array>
#include <memory>

namespace noise_and_fades
{
/** The noise bed as it plays, block by block: the renderer and the app both mix their noise
    through it, so that a session's noise sounds the same in both. Each block heads for a colour
    and a level; a new colour crossfades from the old one and a new level glides to its value,
    each over rampSeconds, so that no change clicks. The first block starts at its values.
*/
class NoisePlayer
{
public:
    explicit NoisePlayer (double sampleRate, juce::uint32 seed = 1);

    /** Adds the next numSamples of noise to two channels, heading for a colour and an RMS level
        in dBFS. Real-time safe.
    */
    void addTo (float* const* channels, int numSamples, NoiseColour, double levelDb) noexcept;

    /** How long a change of colour or level takes. */
    static constexpr double rampSeconds = 0.05;

private:
    void headFor (NoiseColour, double levelDb) noexcept;
    void render (NoiseColour, juce::AudioBuffer<float>&, int numSamples) noexcept;

    static constexpr int chunkFrames = 1024;

    std::array<std::unique_ptr<NoiseBed>, noiseColourWords.size()> beds; // none for NoiseColour::none
    juce::AudioBuffer<float> incoming { 2, chunkFrames }, outgoing { 2, chunkFrames };
    juce::LinearSmoothedValue<float> gain;
    NoiseColour colour = NoiseColour::none, previousColour = NoiseColour::none;
    int crossfadeLength, crossfadeDone = 0;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoisePlayer)
};
} // namespace noise_and_fades
