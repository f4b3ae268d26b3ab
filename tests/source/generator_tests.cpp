// The rendered sound: frequencies, levels, the level ramp, the transport gate and block independence.

#include "processor_fixture.h"
#include "tone_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
constexpr double twoPi = 6.283185307179586;

double measuredFrequency (const std::vector<float>& channel, double sampleRate)
{
    // A failed measurement becomes 0 Hz, which lies outside the tolerance of each check here, so
    // the test fails on the comparison and no empty optional is read.
    const auto frequency = tone_analysis::measureFrequency (channel.data(), channel.size(), sampleRate);
    return frequency.value_or (0.0);
}

float peak (const std::vector<float>& channel)
{
    return tone_analysis::peakLevel (channel.data(), channel.size());
}

/** The gain applied to sample n of a sine of the given frequency that started at phase 0. */
double gainAt (const std::vector<float>& channel, size_t n, double frequency, double sampleRate)
{
    // Undefined where the sine is zero, so sample 0 cannot be used, and rounding error grows near
    // the crossings. Callers pick samples near a crest, such as n = 60 for 200 Hz at 48 kHz
    // (exactly a quarter cycle), or skip those with a small sine.
    return (double) channel[n] / std::sin (twoPi * frequency * (double) n / sampleRate);
}

// Compares exactly, without a tolerance: a faint residue or a NaN counts as sound, and a buffer
// with no samples counts as silent.
bool allZero (const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (channel, i) != 0.0f)
                return false;

    return true;
}

struct FrequencyCase
{
    double sampleRate;
    float tone, beat;
};

class Frequencies : public testing::TestWithParam<FrequencyCase>
{
};

TEST_P (Frequencies, LeftIsTheToneAndRightTheTonePlusTheBeat)
{
    const auto c = GetParam();
    ProcessorDriver driver (c.sampleRate);
    driver.set ("baseFreq", c.tone);
    driver.set ("binauralFreq", c.beat);

    const auto out = driver.render ((int) c.sampleRate * 2);

    EXPECT_NEAR (measuredFrequency (out[0], c.sampleRate), c.tone, 0.001);
    EXPECT_NEAR (measuredFrequency (out[1], c.sampleRate), (double) c.tone + (double) c.beat, 0.001);
}

// The cases take in both ends of the tone range (100 and 500 Hz) and of the beat range (0.5 and 40
// Hz), besides the defaults at two rates.
INSTANTIATE_TEST_SUITE_P (Generator,
                          Frequencies,
                          testing::Values (FrequencyCase { 48000.0, 200.0f, 20.0f },
                                           FrequencyCase { 44100.0, 200.0f, 20.0f },
                                           FrequencyCase { 44100.0, 100.0f, 0.5f },
                                           FrequencyCase { 48000.0, 500.0f, 40.0f },
                                           FrequencyCase { 96000.0, 333.0f, 7.5f }),
                          [] (const testing::TestParamInfo<FrequencyCase>& param)
                          {
                              const auto& c = param.param;
                              // GoogleTest accepts only letters, digits and underscores here and
                              // needs each name to be unique, so the beat is written in tenths:
                              // 7.5 Hz gives "96000Hz_tone333_beat75tenths".
                              return (juce::String ((int) c.sampleRate) + "Hz_tone" + juce::String ((int) c.tone) + "_beat"
                                      + juce::String (juce::roundToInt (c.beat * 10.0f)) + "tenths")
                                  .toStdString();
                          });

TEST (Generator, SamplesFollowTheIdealSineAtTheDefaults)
{
    ProcessorDriver driver (48000.0);
    const auto out = driver.render (48000);
    // The default level of -24 dB as a gain: 10^(-24/20) = 10^-1.2, about 0.0631.
    const auto gain = std::pow (10.0, -1.2);

    // The 200 Hz tone repeats every 240 samples, and 97 shares no factor with 240, so the 495
    // samples checked fall on every position in that cycle.
    for (size_t n = 0; n < out[0].size(); n += 97)
    {
        EXPECT_NEAR (out[0][n], gain * std::sin (twoPi * 200.0 * (double) n / 48000.0), 1.0e-6) << n;
        EXPECT_NEAR (out[1][n], gain * std::sin (twoPi * 220.0 * (double) n / 48000.0), 1.0e-6) << n;
    }
}

TEST (Generator, PeakEqualsTheLevelGain)
{
    struct Case
    {
        float levelDb;
        float gain;
    };

    for (const auto& c : { Case { -24.0f, 0.0630957f }, Case { -60.0f, 0.001f }, Case { 0.0f, 1.0f } })
    {
        SCOPED_TRACE (c.levelDb);
        ProcessorDriver driver (48000.0);
        driver.set ("levelDb", c.levelDb);
        // Preparing again makes the level take effect without a ramp. Otherwise the -60 dB case
        // would begin near the default gain of 0.063 and its peak would be far above 0.001.
        driver.prepare (48000.0, 512);

        const auto out = driver.render (48000);
        // The tolerance scales with the gain, so the quiet case is held as tightly as the loud
        // one: 1.0e-7 at -60 dB.
        EXPECT_NEAR (peak (out[0]), c.gain, c.gain * 1.0e-4f);
        EXPECT_NEAR (peak (out[1]), c.gain, c.gain * 1.0e-4f);
    }
}

TEST (Generator, LevelChangeRampsLinearlyOverExactly2400SamplesAt48k)
{
    ProcessorDriver driver (48000.0);
    driver.set ("levelDb", 0.0f);
    const auto out = driver.render (4800, { 4800 });

    const auto start = std::pow (10.0, -1.2);
    const auto step = (1.0 - start) / 2400.0;

    for (size_t n = 1; n < 2400; ++n)
    {
        // The gain moves before a sample is scaled: sample 0 already has one step and sample 2399
        // has all 2400, which is exactly 1.
        const auto expected = start + step * (double) (n + 1);

        // Dividing by a sine above 0.2 enlarges the sample's rounding error at most fivefold,
        // which keeps it well inside the tolerance.
        if (std::abs (std::sin (twoPi * 200.0 * (double) n / 48000.0)) > 0.2)
        {
            ASSERT_NEAR (gainAt (out[0], n, 200.0, 48000.0), expected, 1.0e-4) << n;
        }
    }

    // Covers samples 0 to 2398, all before the ramp ends. The last crest among them is sample
    // 2340, where the gain is about 0.977.
    EXPECT_LT (peak ({ out[0].begin(), out[0].begin() + 2399 }), 0.9999f);

    for (size_t n = 2399; n < out[0].size(); ++n)
        ASSERT_NEAR (out[0][n], std::sin (twoPi * 200.0 * (double) n / 48000.0), 1.0e-6) << n;
}

TEST (Generator, LevelChangesApplyAtOnceWhenTheRateIsUnknown)
{
    // A rate of 0 stands for a host that has given none. The checks below measure at 44100 Hz, so
    // they pass only if the oscillators run at that rate.
    ProcessorDriver driver (0.0);
    driver.set ("levelDb", 0.0f);
    const auto out = driver.render (44100);

    EXPECT_NEAR (measuredFrequency (out[0], 44100.0), 200.0, 0.001);
    EXPECT_NEAR (measuredFrequency (out[1], 44100.0), 220.0, 0.001);
    // Sample 55 is almost a quarter cycle in (200 * 55 / 44100 = 0.249), so the division is
    // accurate. It comes early enough that a 50 ms ramp would still be below 0.1 there.
    EXPECT_NEAR (gainAt (out[0], 55, 200.0, 44100.0), 1.0, 1.0e-5);
}

TEST (Generator, SilentAndHeldWhileNotPlaying)
{
    enum class Pause
    {
        stopped,
        noPlayHead,
        noPosition
    };

    for (auto pause : { Pause::stopped, Pause::noPlayHead, Pause::noPosition })
    {
        SCOPED_TRACE ((int) pause);
        ProcessorDriver reference, paused;
        const auto expected = reference.render (3000, { 1000 });

        const auto first = paused.render (1000, { 1000 });

        // Each case breaks one condition only: without a play head or a position, the transport
        // still says it is playing, so the silence cannot come from the playing flag.
        paused.playHead.playing = pause != Pause::stopped;
        paused.playHead.hasPosition = pause != Pause::noPosition;

        if (pause == Pause::noPlayHead)
            paused.processor.setPlayHead (nullptr);

        paused.set ("baseFreq", 300.0f); // read only by played blocks
        // The two silent blocks total 778 samples, which is not a whole number of 240-sample
        // cycles. Phases that ran on during the pause would therefore show in the comparison
        // below.
        EXPECT_TRUE (allZero (paused.block (777)));
        EXPECT_TRUE (allZero (paused.block (1)));
        paused.set ("baseFreq", 200.0f);

        paused.playHead.playing = true;
        paused.playHead.hasPosition = true;
        paused.processor.setPlayHead (&paused.playHead);
        const auto rest = paused.render (2000, { 1000 });

        for (int channel = 0; channel < 2; ++channel)
        {
            auto joined = first[(size_t) channel];
            joined.insert (joined.end(), rest[(size_t) channel].begin(), rest[(size_t) channel].end());
            // Exact equality: the 1000 samples before the pause and the 2000 after it must match
            // the unbroken run bit for bit.
            EXPECT_EQ (joined, expected[(size_t) channel]);
        }
    }
}

TEST (Generator, ResumedPlaybackGlidesFromTheHeldGain)
{
    ProcessorDriver driver (48000.0);
    driver.render (512);

    driver.playHead.playing = false;
    driver.set ("levelDb", 0.0f);
    // The new level arrives while nothing plays, and this block must not use up any of its ramp.
    driver.block (512);

    driver.playHead.playing = true;
    const auto out = driver.render (4800, { 4800 });
    const auto held = std::pow (10.0, -1.2);

    // After 240 samples the gain has reached only about 0.157, above the held 0.063 but far from
    // the new level.
    EXPECT_LT (peak ({ out[0].begin(), out[0].begin() + 240 }), 0.2f);
    EXPECT_GT (peak ({ out[0].begin(), out[0].begin() + 240 }), (float) held);
    EXPECT_NEAR (peak ({ out[0].begin() + 2400, out[0].end() }), 1.0f, 1.0e-4f);

    // The glide is linear and lands on 0 dB at exactly the 2400th sample.
    const auto step = (1.0 - held) / 2400.0;

    for (size_t n = 0; n < out[0].size(); ++n)
    {
        // The phase continues from the 512 samples played before the pause; the 512 silent ones do
        // not count.
        const auto sine = std::sin (twoPi * 200.0 * (double) (512 + n) / 48000.0);

        if (std::abs (sine) > 0.2)
        {
            ASSERT_NEAR ((double) out[0][n] / sine, std::min (1.0, held + step * (double) (n + 1)), 1.0e-4) << n;
        }
    }
}

TEST (Generator, OneChannelBufferIsClearedWhilePlaying)
{
    ProcessorDriver driver;
    EXPECT_TRUE (allZero (driver.block (256, 1)));
}

TEST (Generator, MidiIsConsumedAndChangesNothing)
{
    ProcessorDriver withMidi, without;

    for (int blockIndex = 0; blockIndex < 8; ++blockIndex)
    {
        // JUCE leaves new sample memory uninitialised, so the comparison also relies on
        // processBlock writing every sample of both buffers.
        juce::AudioBuffer<float> a (2, 256), b (2, 256);
        juce::MidiBuffer midi, none;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 0), 10);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 20);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 200);

        withMidi.processor.processBlock (a, midi);
        without.processor.processBlock (b, none);

        EXPECT_TRUE (midi.isEmpty());

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i));
    }
}

TEST (Generator, OutputDoesNotDependOnBlockSizes)
{
    // A fixed seed keeps the mixed sizes the same from run to run, so a failure can be repeated.
    std::mt19937 random (20261216);
    std::uniform_int_distribution<int> size (1, 3000);
    std::vector<int> mixed;

    for (int i = 0; i < 64; ++i)
        mixed.push_back (size (random));

    ProcessorDriver reference;
    reference.set ("levelDb", -3.0f); // a ramp runs across the first blocks
    const auto expected = reference.render (48000, { 48000 });

    // The ramp to -3 dB lasts 2400 samples: sizes 7 and 512 end it inside a block, while 4096
    // holds it whole.
    for (const auto& sizes : std::vector<std::vector<int>> { { 1 }, { 7 }, { 512 }, { 4096 }, mixed })
    {
        SCOPED_TRACE (sizes.size() == 1 ? sizes[0] : -1);
        ProcessorDriver driver;
        driver.set ("levelDb", -3.0f);
        // No tolerance: state that rounds differently at block borders would fail here.
        EXPECT_EQ (driver.render (48000, sizes), expected);
    }
}

TEST (Generator, PrepareRestartsPhasesAndJumpsToTheLevel)
{
    ProcessorDriver driver;
    // Leaves both oscillators mid-cycle, so a prepare that kept the phases would be noticed.
    driver.render (1234);
    driver.set ("levelDb", 0.0f);
    driver.prepare (48000.0, 512);

    const auto out = driver.render (512);
    EXPECT_NEAR (gainAt (out[0], 60, 200.0, 48000.0), 1.0, 1.0e-5);

    // Both oscillators start again from phase zero, each at its own frequency.
    const double hz[] = { 200.0, 220.0 };

    for (size_t channel = 0; channel < 2; ++channel)
    {
        SCOPED_TRACE (channel == 0 ? "left" : "right");
        EXPECT_EQ (out[channel][0], 0.0f);

        // Three samples are enough to tell the channels apart: by sample 1 the two sines already
        // differ by about 0.0026, against a tolerance of 1.0e-6.
        for (size_t i = 1; i < 4; ++i)
            EXPECT_NEAR (out[channel][i], std::sin (twoPi * hz[channel] * (double) i / 48000.0), 1.0e-6);
    }
}
} // namespace
