// The integrated loudness against libebur128, the reference implementation of EBU R 128: the same
// figure within 0.01 LU for sines at several levels and rates, the gates, noise, silence and
// audio shorter than one block, fed in pieces of every size.

#include "integrated_loudness.h"

#include <cmath>
#include <ebur128.h>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace
{
// Both channels must have the same length: the loops below take their bound from left.size() and
// index right with it.
struct Stereo
{
    std::vector<float> left, right;
};

using Shape = std::function<void (Stereo&, double sampleRate)>;

// The vectors start out zeroed, so a shape writes only the samples that sound. The empty shape of
// the silence case leaves the whole signal at 0.
Stereo makeSignal (double seconds, double sampleRate, const Shape& shape)
{
    // Rounding keeps a product that lands just under a whole number from losing a frame. At 44.1
    // kHz, 0.39 s gives 17199 frames and 0.41 s gives 18081, either side of the 17640 in one 400
    // ms gating block.
    const auto frames = (std::size_t) std::llround (seconds * sampleRate);
    Stereo signal { std::vector<float> (frames), std::vector<float> (frames) };
    shape (signal, sampleRate);
    return signal;
}

// The levels are peak levels: -20 dB scales the sine to a peak of 0.1. The start is a frame index,
// not a time, so 96000 means 2 s at 48 kHz and 1 s at 96 kHz; samples before it are left as they
// were.
Shape sine (double hz, double db, double rightDb, std::size_t from = 0)
{
    // Captures by copy, because the shape runs after this function has returned and its parameters
    // are gone.
    return [=] (Stereo& signal, double sampleRate)
    {
        for (auto i = from; i < signal.left.size(); ++i)
        {
            const auto value = std::sin (2.0 * M_PI * hz * (double) i / sampleRate);
            signal.left[i] = (float) (value * std::pow (10.0, db / 20.0));
            signal.right[i] = (float) (value * std::pow (10.0, rightDb / 20.0));
        }
    };
}

Shape noise (double db)
{
    return [=] (Stereo& signal, double)
    {
        // Seeded inside the lambda, so each call draws the same sequence and a failure can be
        // repeated. The level is an RMS level here: -25 dB gives a standard deviation of 0.056.
        std::mt19937 random (7);
        std::normal_distribution<float> normal (0.0f, (float) std::pow (10.0, db / 20.0));

        for (std::size_t i = 0; i < signal.left.size(); ++i)
            signal.left[i] = normal (random), signal.right[i] = normal (random);
    };
}

/** A quiet minute with a loud passage in its middle: the relative gate leaves the quiet part out. */
Shape quietThenLoud()
{
    return [] (Stereo& signal, double sampleRate)
    {
        sine (1000.0, -50.0, -50.0) (signal, sampleRate);
        // The middle third is raised by 40 dB, a factor of 100, from -50 to -10 dBFS. Averaged
        // with the quiet parts the minute comes to about -14.8 LUFS, which puts the relative gate
        // near -24.8. The quiet thirds fall below that but stay above the absolute gate at -70, so
        // only the relative gate can remove them.
        const auto loudFrom = signal.left.size() / 3, loudTo = 2 * signal.left.size() / 3;

        for (auto i = loudFrom; i < loudTo; ++i)
        {
            signal.left[i] *= (float) std::pow (10.0, 40.0 / 20.0);
            signal.right[i] *= (float) std::pow (10.0, 40.0 / 20.0);
        }
    };
}

// With no block above the gates libebur128 reports minus infinity, which is turned into an empty
// optional here so that it compares directly with what the meter returns.
std::optional<double> reference (const Stereo& signal, double sampleRate)
{
    auto* state = ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I);
    std::vector<float> interleaved;

    for (std::size_t i = 0; i < signal.left.size(); ++i)
        interleaved.push_back (signal.left[i]), interleaved.push_back (signal.right[i]);

    // The library takes interleaved samples but counts frames, hence the length of one channel and
    // not of the interleaved vector.
    ebur128_add_frames_float (state, interleaved.data(), signal.left.size());
    double lufs = 0.0;
    const auto measured = ebur128_loudness_global (state, &lufs) == EBUR128_SUCCESS && std::isfinite (lufs);
    ebur128_destroy (&state);
    return measured ? std::optional<double> (lufs) : std::nullopt;
}

std::optional<double> measure (const Stereo& signal, double sampleRate, int pieceFrames)
{
    loudness::IntegratedLoudness meter (sampleRate);

    for (std::size_t start = 0; start < signal.left.size(); start += (std::size_t) pieceFrames)
    {
        // The last piece is whatever remains: 19680 frames in pieces of 511 end with one of 262.
        const auto length = std::min (signal.left.size() - start, (std::size_t) pieceFrames);
        meter.add (signal.left.data() + start, signal.right.data() + start, (int) length);
    }

    return meter.lufs();
}
} // namespace

TEST (IntegratedLoudness, AgreesWithLibebur128)
{
    struct Case
    {
        const char* name;
        double seconds;
        Shape shape;
        // Whether a figure is expected at all; false for signals that leave no block to average.
        bool measurable;
    };

    const Case cases[] = {
        { "1 kHz at -20 dBFS", 10.0, sine (1000.0, -20.0, -20.0), true },
        { "1 kHz full scale", 10.0, sine (1000.0, 0.0, 0.0), true },
        { "100 Hz at -40 dBFS, right 12 dB lower", 10.0, sine (100.0, -40.0, -52.0), true },
        { "40 Hz at -6 dBFS (the high-pass)", 10.0, sine (40.0, -6.0, -6.0), true },
        { "10 kHz at -30 dBFS (the shelf)", 10.0, sine (10000.0, -30.0, -30.0), true },
        { "1 kHz at -75 dBFS, under the absolute gate", 10.0, sine (1000.0, -75.0, -75.0), false },
        { "quiet, loud, quiet", 60.0, quietThenLoud(), true },
        { "noise at -25 dBFS", 20.0, noise (-25.0), true },
        { "silence", 5.0, [] (Stereo&, double) {}, false },
        { "0.39 s of a loud sine, less than one block", 0.39, sine (1000.0, -3.0, -3.0), false },
        { "0.41 s of a sine, one block", 0.41, sine (1000.0, -10.0, -10.0), true },
        { "silence, then a sine after 2 s", 10.0, sine (500.0, -18.0, -18.0, 96000), true },
        { "a loud sine, then silence where the filters ring out", 10.0, [] (Stereo& signal, double sampleRate)
          {
              sine (3000.0, 0.0, 0.0) (signal, sampleRate);
              // Must follow the sine, which writes the whole length. Silence replaces everything
              // after the first second, so the filters' decay is all that is left to measure
              // there.
              std::fill (signal.left.begin() + (long) sampleRate, signal.left.end(), 0.0f);
              std::fill (signal.right.begin() + (long) sampleRate, signal.right.end(), 0.0f);
          },
          true },
    };

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& c : cases)
        {
            const auto signal = makeSignal (c.seconds, sampleRate, c.shape);
            const auto expected = reference (signal, sampleRate);
            // Checks the table against the reference first, so a wrong expectation is not mistaken
            // for an error of the meter.
            ASSERT_EQ (expected.has_value(), c.measurable) << c.name << " at " << sampleRate << " Hz: the reference";

            // From a single frame per call to the whole signal in one: the longest here, 60 s at
            // 96 kHz, has 5760000 frames, fewer than 1 << 24.
            for (const auto pieceFrames : { 1, 511, 65536, 1 << 24 })
            {
                const auto measured = measure (signal, sampleRate, pieceFrames);
                ASSERT_EQ (measured.has_value(), c.measurable) << c.name << " at " << sampleRate << " Hz in pieces of " << pieceFrames;

                if (c.measurable)
                {
                    EXPECT_NEAR (*measured, *expected, 0.01) << c.name << " at " << sampleRate << " Hz in pieces of " << pieceFrames;
                }
            }
        }
    }
}

// Tests against a fixed figure without libebur128, so an error that the meter and the reference
// had in common would still show.
TEST (IntegratedLoudness, FullScaleSineAtOneKilohertzReadsAsTheStandardSays)
{
    // BS.1770: a 0 dBFS 1 kHz sine in one channel reads -3.01 LKFS; in both, 3 dB more.
    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto signal = makeSignal (5.0, sampleRate, sine (1000.0, 0.0, 0.0));
        EXPECT_NEAR (*measure (signal, sampleRate, 4096), 0.0, 0.02) << sampleRate;
    }
}
