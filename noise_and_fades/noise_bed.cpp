#include "noise_bed.h"

namespace noise_and_fades
{
namespace
{
// Paul Kellet's pink-noise filter: six one-pole sections and a direct path whose sum falls by
// 3 dB per octave within 0.05 dB from about 10 Hz upward at 44.1 kHz.
constexpr double pinkPoles[6] = { 0.99886, 0.99332, 0.96900, 0.86650, 0.55000, -0.7616 };
constexpr double pinkInputs[6] = { 0.0555179, 0.0750759, 0.1538520, 0.3104856, 0.5329522, -0.0168980 };
constexpr double pinkDirect = 0.5362;
constexpr double pinkDelayed = 0.115926;

// Brown noise is white noise through a leaky integrator: -6 dB per octave above this corner,
// flat below it, so the level does not wander with the slowest components.
constexpr double brownCornerHz = 20.0;

// White noise is uniform in [-1, 1): its variance is 1/3.
constexpr double whiteVariance = 1.0 / 3.0;

/** The next pink sample for a white one, through the filter's state (six poles and the delayed
    direct path).
*/
template <typename Sample>
inline Sample pinkNoise (Sample (&state)[7], Sample white)
{
    auto sum = state[6] + white * pinkDirect;

    for (int i = 0; i < 6; ++i)
    {
        state[i] = pinkPoles[i] * state[i] + white * pinkInputs[i];
        sum += state[i];
    }

    state[6] = white * pinkDelayed;
    return sum;
}
} // namespace

NoiseBed::NoiseBed (NoiseColour noiseColour, double sampleRate, double levelDb, juce::uint32 seed)
    : colour (noiseColour),
      brownLeak (std::exp (-juce::MathConstants<double>::twoPi * brownCornerHz / sampleRate))
{
    white[0].seed = (juce::uint64) seed * 2 + 1;
    white[1].seed = (juce::uint64) seed * 2 + 2;
    gain = juce::Decibels::decibelsToGain (levelDb, -200.0) / unscaledRms();
}

/** The RMS level of the unscaled noise: the white noise's deviation times the root of the
    energy of the colouring filter's impulse response.
*/
double NoiseBed::unscaledRms() const
{
    double energy = 0.0;

    if (colour == NoiseColour::pink)
    {
        double powers[6] = { 1.0, 1.0, 1.0, 1.0, 1.0, 1.0 }; // each pole to the power n

        for (int n = 0; n < 200000; ++n)
        {
            double response = n == 0 ? pinkDirect : (n == 1 ? pinkDelayed : 0.0);

            for (int i = 0; i < 6; ++i)
            {
                response += pinkInputs[i] * powers[i];
                powers[i] *= pinkPoles[i];
            }

            energy += response * response;
        }
    }
    else if (colour == NoiseColour::brown)
    {
        energy = 1.0 / (1.0 - brownLeak * brownLeak);
    }
    else
    {
        energy = 1.0;
    }

    return std::sqrt (whiteVariance * energy);
}

// The white samples of a stretch come first, from the two generators' independent chains side
// by side; then both channels' filters step together on them.
template <typename Colouring>
void NoiseBed::addColoured (juce::AudioBuffer<float>& buffer, int numSamples, Colouring colouring)
{
    constexpr int stretch = 256;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    auto state = filters;
    auto leftWhite = white[0], rightWhite = white[1];
    Pair whites[stretch];

    for (int start = 0; start < numSamples; start += stretch)
    {
        const auto length = std::min (stretch, numSamples - start);

        for (int i = 0; i < length; ++i)
            whites[i] = Pair { leftWhite.next(), rightWhite.next() };

        for (int i = 0; i < length; ++i)
        {
            const auto noise = colouring (state, whites[i]) * gain;
            left[start + i] += (float) noise[0];
            right[start + i] += (float) noise[1];
        }
    }

    filters = state;
    white[0] = leftWhite;
    white[1] = rightWhite;
}

void NoiseBed::addTo (juce::AudioBuffer<float>& buffer, int numSamples)
{
    switch (colour)
    {
        case NoiseColour::white:
            return addColoured (buffer, numSamples, [] (Filters&, Pair whiteNoise)
                                { return whiteNoise; });
        case NoiseColour::pink:
            return addColoured (buffer, numSamples, [] (Filters& state, Pair whiteNoise)
                                { return pinkNoise (state.pink, whiteNoise); });
        case NoiseColour::brown:
            return addColoured (buffer, numSamples, [leak = brownLeak] (Filters& state, Pair whiteNoise)
                                { return state.brown = leak * state.brown + whiteNoise; });
        case NoiseColour::none:
            break;
    }
}
} // namespace noise_and_fades
