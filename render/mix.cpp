#include "mix.h"

namespace render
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

//==============================================================================
std::unique_ptr<Background> Background::open (const juce::File& file, double sampleRate, double gainDb, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
    {
        error = "cannot read the background file " + file.getFullPathName()
                + (file.existsAsFile() ? " (not a WAV, FLAC or Ogg Vorbis file with audio in it)" : " (no such file)");
        return nullptr;
    }

    return std::make_unique<Background> (std::move (reader), sampleRate, gainDb);
}

Background::Background (std::unique_ptr<juce::AudioFormatReader> reader, double sampleRate, double gainDb)
    : source (reader.get(), true),
      resampler (&source, false, 2),
      gain (juce::Decibels::decibelsToGain ((float) gainDb, -200.0f))
{
    const auto fileRate = reader->sampleRate;
    reader.release(); // the source owns the reader now
    source.setLooping (true);
    resampler.setResamplingRatio (fileRate / sampleRate);
    resampler.prepareToPlay (4096, sampleRate);
}

Background::~Background() { resampler.releaseResources(); }

void Background::addTo (juce::AudioBuffer<float>& buffer, int numSamples)
{
    scratch.setSize (2, numSamples, false, false, true);
    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&scratch, 0, numSamples));

    for (int channel = 0; channel < 2; ++channel)
        buffer.addFrom (channel, 0, scratch, channel, 0, numSamples, gain);
}

//==============================================================================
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
} // namespace render
