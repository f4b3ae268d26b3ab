// The noise bed as it plays block by block: a new colour crossfades without a dip in level, and
// a new level glides instead of stepping.

#include "noise_player.h"

#include <gtest/gtest.h>

namespace
{
using noise_and_fades::NoiseColour;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480; // 10 ms
const auto rampFrames = (int) (noise_and_fades::NoisePlayer::rampSeconds * sampleRate);

/** Plays blocks of noise heading for a colour and a level, appending them to the audio. */
void play (noise_and_fades::NoisePlayer& player, juce::AudioBuffer<float>& audio, int& position, int numBlocks, NoiseColour colour, double levelDb)
{
    for (int block = 0; block < numBlocks; ++block, position += blockSize)
    {
        float* channels[] = { audio.getWritePointer (0, position), audio.getWritePointer (1, position) };
        player.addTo (channels, blockSize, colour, levelDb);
    }
}

double power (const juce::AudioBuffer<float>& audio, int start, int numFrames)
{
    double sum = 0.0;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = start; i < start + numFrames; ++i)
            sum += (double) audio.getSample (channel, i) * (double) audio.getSample (channel, i);

    return sum;
}

TEST (NoisePlayer, ANewColourCrossfadesWithoutADipInLevel)
{
    // White and pink are independent noises: a crossfade whose gains summed to one would lose
    // 1.8 dB over its length. Averaged over forty changes, the crossfade holds the power of the
    // stretches of the same length before and after it.
    noise_and_fades::NoisePlayer player (sampleRate);
    juce::AudioBuffer<float> audio (2, 40 * 10 * blockSize + blockSize);
    audio.clear();
    auto position = 0;
    double during = 0.0, around = 0.0;

    for (int change = 0; change < 40; ++change)
    {
        play (player, audio, position, 10, change % 2 == 0 ? NoiseColour::white : NoiseColour::pink, -30.0);

        if (change > 0)
        {
            const auto start = position - 10 * blockSize;
            during += power (audio, start, rampFrames);
            around += 0.5 * (power (audio, start - rampFrames, rampFrames) + power (audio, start + rampFrames, rampFrames));
        }
    }

    EXPECT_NEAR (juce::Decibels::gainToDecibels (during / around) / 2.0, 0.0, 0.5);
}

TEST (NoisePlayer, ANewLevelGlidesOverTheRamp)
{
    // White noise from -50 to -20 dB: the first 5 ms after the change stay far below the new
    // level, and it is reached once the ramp is over.
    noise_and_fades::NoisePlayer player (sampleRate);
    juce::AudioBuffer<float> audio (2, 20 * blockSize);
    audio.clear();
    auto position = 0;
    play (player, audio, position, 10, NoiseColour::white, -50.0);
    const auto change = position;
    play (player, audio, position, 10, NoiseColour::white, -20.0);

    const auto levelOver = [&] (int start, int numFrames)
    { return juce::Decibels::gainToDecibels (audio.getRMSLevel (0, start, numFrames), -200.0f); };

    EXPECT_LT (levelOver (change, 240), -30.0f);
    EXPECT_NEAR (levelOver (change + rampFrames, 2400), -20.0f, 0.5f);
}

TEST (NoisePlayer, EveryColourAtTheTopLevelStaysBelowFullScale)
{
    // Five minutes of each colour at the highest level a session, a command line or the app's
    // settings can ask for.
    const auto topDb = noise_and_fades::noiseLevel.maximum;

    for (const auto colour : { NoiseColour::white, NoiseColour::pink, NoiseColour::brown })
    {
        for (const auto rate : { 44100.0, 96000.0 })
        {
            noise_and_fades::NoisePlayer player (rate);
            juce::AudioBuffer<float> block (2, blockSize);
            double sumOfSquares = 0.0;
            float peak = 0.0f;
            const auto numBlocks = (int) (300.0 * rate) / blockSize;

            for (int i = 0; i < numBlocks; ++i)
            {
                block.clear();
                player.addTo (block.getArrayOfWritePointers(), blockSize, colour, topDb);
                peak = std::max ({ peak, block.getMagnitude (0, 0, blockSize), block.getMagnitude (1, 0, blockSize) });
                sumOfSquares += power (block, 0, blockSize);
            }

            const auto context = juce::String (noise_and_fades::wordOf (colour)) + " at " + juce::String (rate) + " Hz";
            EXPECT_NEAR (juce::Decibels::gainToDecibels (sumOfSquares / (2.0 * numBlocks * blockSize)) / 2.0, topDb, 0.2) << context;
            EXPECT_LT (peak, 1.0f) << context << ": peak " << juce::Decibels::gainToDecibels (peak) << " dBFS";
        }
    }
}
} // namespace
