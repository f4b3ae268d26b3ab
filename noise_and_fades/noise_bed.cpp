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
} // namespace

NoiseBed::NoiseBed (NoiseColour noiseColour, double sampleRate, double levelDb, juce::uint32 seed)
    : colour (noiseColour),
      brownLeak (std::exp (-juce::MathConstants<double>::twoPi * brownCornerHz / sampleRate))
{
    channels[0].random.setSeed ((juce::int64) seed * 2 + 1);
    channels[1].random.setSeed ((juce::int64) seed * 2 + 2);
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

double NoiseBed::nextSample (Channel& channel) const
{
    const auto white = (double) channel.random.nextFloat() * 2.0 - 1.0;

    switch (colour)
    {
        case NoiseColour::pink:
        {
            auto& state = channel.pink;
            auto sum = state[6] + white * pinkDirect;

            for (int i = 0; i < 6; ++i)
            {
                state[i] = pinkPoles[i] * state[i] + white * pinkInputs[i];
                sum += state[i];
            }

            state[6] = white * pinkDelayed;
            return sum;
        }
        case NoiseColour::brown:
            channel.brown = brownLeak * channel.brown + white;
            return channel.brown;
        case NoiseColour::white:
        case NoiseColour::none:
            break;
    }

    return white;
}

void NoiseBed::addTo (juce::AudioBuffer<float>& buffer, int numSamples)
{
    if (colour == NoiseColour::none)
        return;

    for (int channel = 0; channel < 2; ++channel)
    {
        auto* data = buffer.getWritePointer (channel);

        for (int i = 0; i < numSamples; ++i)
            data[i] += (float) (nextSample (channels[channel]) * gain);
    }
}
} // namespace noise_and_fades
