// The noise bed's spectrum: white flat, pink -3 dB and brown -6 dB per octave from 100 Hz to
// 5 kHz, at every output rate, measured by an averaged periodogram of the generator's output.

#include "noise_bed.h"

#include <complex>
#include <gtest/gtest.h>

namespace
{
// Radix-2 transform in place, without scaling. The size must be a power of two, since the
// reordering and the doubling stages both rely on it.
void fft (std::vector<std::complex<double>>& data)
{
    const auto size = data.size();

    // Puts the data in bit-reversed order. j counts in step with i but carries from the top bit
    // down: for size 8 it runs 4, 2, 6, 1 while i runs 1, 2, 3, 4.
    for (std::size_t i = 1, j = 0; i < size; ++i)
    {
        auto bit = size >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        // Swaps each pair once; without the test the second visit would undo the first.
        if (i < j)
            std::swap (data[i], data[j]);
    }

    // Each stage joins neighbouring transforms of half the length into one, so 8192 points take 13
    // stages.
    for (std::size_t length = 2; length <= size; length <<= 1)
    {
        const auto angle = -juce::MathConstants<double>::twoPi / (double) length;
        const std::complex<double> step (std::cos (angle), std::sin (angle));

        for (std::size_t start = 0; start < size; start += length)
        {
            std::complex<double> twiddle (1.0, 0.0);

            for (std::size_t k = 0; k < length / 2; ++k)
            {
                // Copied before the writes below, because both results need the old value.
                const auto even = data[start + k];
                const auto odd = data[start + k + length / 2] * twiddle;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                twiddle *= step;
            }
        }
    }
}

/** The power spectral density of one channel, averaged over Hann-windowed segments. */
std::vector<double> averagedSpectrum (const juce::AudioBuffer<float>& audio, int channel, std::size_t segment)
{
    // The input is real, so the upper half of the spectrum mirrors the lower one and is left out.
    std::vector<double> power (segment / 2, 0.0);
    std::vector<std::complex<double>> data (segment);

    // Segments overlap by half and an incomplete last one is dropped: 960000 frames give 233
    // segments of 8192.
    for (std::size_t start = 0; start + segment <= (std::size_t) audio.getNumSamples(); start += segment / 2)
    {
        for (std::size_t i = 0; i < segment; ++i)
        {
            // The taper limits leakage, which would otherwise carry the strong low end of brown
            // noise into the weak high bins and flatten its slope.
            const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) segment);
            data[i] = (double) audio.getSample (channel, (int) (start + i)) * window;
        }

        fft (data);

        for (std::size_t bin = 0; bin < power.size(); ++bin)
            power[bin] += std::norm (data[bin]);
    }

    // The sum is not divided by the number of segments: a constant factor shifts all levels by the
    // same number of dB and leaves the slope as it is.
    return power;
}

/** The slope in dB per octave of a line fitted to the mean density in third-octave bands. */
double slopePerOctave (const std::vector<double>& power, double sampleRate, std::size_t segment)
{
    std::vector<double> octaves, levels;

    // Seventeen bands, the last centred near 4032 Hz.
    for (auto centre = 100.0; centre <= 5000.0; centre *= std::pow (2.0, 1.0 / 3.0))
    {
        const auto binOf = [&] (double hz)
        { return (std::size_t) std::lround (hz * (double) segment / sampleRate); };
        // A sixth of an octave to either side. Around 100 Hz at 96 kHz these are bins 8 to 10;
        // both ends count, so a band is never empty.
        const auto from = binOf (centre * std::pow (2.0, -1.0 / 6.0)), to = binOf (centre * std::pow (2.0, 1.0 / 6.0));
        double sum = 0.0;

        for (auto bin = from; bin <= to; ++bin)
            sum += power[bin];

        octaves.push_back (std::log2 (centre));
        // The mean and not the sum: the bands widen with frequency, and summed white noise would
        // seem to rise by 3 dB per octave.
        levels.push_back (10.0 * std::log10 (sum / (double) (to - from + 1)));
    }

    const auto n = (double) octaves.size();
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;

    for (std::size_t i = 0; i < octaves.size(); ++i)
    {
        sx += octaves[i];
        sy += levels[i];
        sxx += octaves[i] * octaves[i];
        sxy += octaves[i] * levels[i];
    }

    // The least-squares slope; with log2 of the frequency as x it comes out in dB per octave.
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}
} // namespace

TEST (NoiseBed, SpectralSlopeOfEachColourAtEveryRate)
{
    struct Case
    {
        noise_and_fades::NoiseColour colour;
        const char* name;
        double slope;
    };

    constexpr std::size_t segment = 8192;

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : { Case { noise_and_fades::NoiseColour::white, "white", 0.0 }, Case { noise_and_fades::NoiseColour::pink, "pink", -3.0 }, Case { noise_and_fades::NoiseColour::brown, "brown", -6.0 } })
        {
            noise_and_fades::NoiseBed noise (c.colour, sampleRate, -20.0);
            juce::AudioBuffer<float> audio (2, (int) (20.0 * sampleRate));
            // A new JUCE buffer is not zeroed, and the noise is added to what is there.
            audio.clear();
            noise.addTo (audio, audio.getNumSamples());

            for (int channel = 0; channel < 2; ++channel)
            {
                const auto slope = slopePerOctave (averagedSpectrum (audio, channel, segment), sampleRate, segment);
                // The colours lie 3 dB apart, so a tolerance of 1 dB allows for scatter and still
                // tells them from each other.
                EXPECT_NEAR (slope, c.slope, 1.0) << c.name << " at " << sampleRate << " Hz, channel " << channel;
            }
        }
    }
}
