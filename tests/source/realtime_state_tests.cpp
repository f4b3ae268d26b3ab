// A restore on another thread while the audio thread plays: the audio thread neither locks nor
// allocates, its signal stays continuous, and each block plays the values restored before it.

#include "processor_fixture.h"
#include "realtime_guard.h"
#include "state_blocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using state_blocks::Values;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int restores = 150;

/** The k-th restored state: tone and beat rise with k, so a stale value plays too low. */
Values stateNumber (int k)
{
    return { 0.0f, 150.0f + 2.0f * (float) k, 0.5f + 0.2f * (float) k, -6.0f };
}

double leftFrequencyOf (int k) { return 150.0 + 2.0 * k; }
double rightFrequencyOf (int k) { return 150.5 + 2.2 * k; }

/** The frequency of a steady sine from its samples: x[n-1] + x[n+1] = 2 cos(w) x[n]. */
double frequencyOf (const float* samples, int numSamples)
{
    double cross = 0.0, energy = 0.0;

    for (int n = 1; n + 1 < numSamples; ++n)
    {
        cross += (double) samples[n] * ((double) samples[n - 1] + (double) samples[n + 1]);
        energy += (double) samples[n] * (double) samples[n];
    }

    return std::acos (cross / (2.0 * energy)) * sampleRate / 6.283185307179586;
}

struct PlayedBlock
{
    int restoredBeforeStart;
    double left, right;
};

TEST (RealtimeSafety, RestoreWhileTheAudioThreadPlays)
{
    std::vector<juce::MemoryBlock> blocks;

    for (int k = 0; k <= restores; ++k)
        blocks.push_back (state_blocks::envelope (state_blocks::document (stateNumber (k))));

    ProcessorDriver driver (sampleRate, blockSize);
    driver.processor.setStateInformation (blocks[0].getData(), (int) blocks[0].getSize());
    driver.prepare (sampleRate, blockSize);

    std::atomic<int> published { 0 }, blocksStarted { 0 };
    std::atomic<bool> finished { false };
    int allocations = 0, frees = 0, locks = 0;
    float largestStep = 0.0f;
    std::vector<PlayedBlock> played;
    played.reserve (200000);
    PlayedBlock lastPlayed {};

    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, blockSize);
                           juce::MidiBuffer midi;
                           float last[2] = { 0.0f, 0.0f };

                           // A few blocks start after the last restore, so the final state is heard.
                           for (int blocksAfterFinish = 0; blocksAfterFinish < 4;)
                           {
                               blocksAfterFinish += finished ? 1 : 0;
                               const auto restored = published.load();
                               ++blocksStarted;

                               {
                                   RealtimeGuard guard;
                                   driver.processor.processBlock (buffer, midi);
                                   allocations += guard.allocations();
                                   frees += guard.frees();
                                   locks += guard.locks();
                               }

                               for (int channel = 0; channel < 2; ++channel)
                               {
                                   const auto* samples = buffer.getReadPointer (channel);

                                   for (int n = 0; n < blockSize; ++n)
                                   {
                                       largestStep = std::max (largestStep, std::abs (samples[n] - last[channel]));
                                       last[channel] = samples[n];
                                   }
                               }

                               lastPlayed = { restored,
                                              frequencyOf (buffer.getReadPointer (0), blockSize),
                                              frequencyOf (buffer.getReadPointer (1), blockSize) };

                               if (played.size() < played.capacity())
                                   played.push_back (lastPlayed);

                               std::this_thread::yield();
                           } });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (20);

    for (int k = 1; k <= restores; ++k)
    {
        driver.processor.setStateInformation (blocks[(size_t) k].getData(), (int) blocks[(size_t) k].getSize());
        published = k;

        // Let at least one block start after this restore, so that every state gets played.
        const auto started = blocksStarted.load();

        while (blocksStarted.load() == started && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }

    finished = true;
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_EQ (locks, 0);

    // The steepest a sine of at most 480.5 Hz at -6 dB moves in one sample is 0.0315; a phase
    // jump or a torn block would move further.
    EXPECT_LT (largestStep, 0.032f);
    EXPECT_GT (largestStep, 0.03f);

    ASSERT_GE (played.size(), (size_t) restores);
    int statesHeard = 0, previousState = -1;

    for (const auto& block : played)
    {
        SCOPED_TRACE ("restored before the block: " + std::to_string (block.restoredBeforeStart));

        // A block plays values restored before it began, or ones restored while it began: the
        // tone and the beat are separate atomics, so one block may pair values of two restores.
        const auto tone = (int) std::lround ((block.left - 150.0) / 2.0);
        const auto beat = (int) std::lround ((block.right - block.left - 0.5) / 0.2);
        ASSERT_NEAR (block.left, 150.0 + 2.0 * tone, 0.05);
        ASSERT_NEAR (block.right - block.left, 0.5 + 0.2 * beat, 0.05);
        ASSERT_GE (tone, block.restoredBeforeStart);
        ASSERT_GE (beat, block.restoredBeforeStart);

        statesHeard += tone != previousState ? 1 : 0;
        previousState = tone;
    }

    EXPECT_GT (statesHeard, restores / 2);
    EXPECT_NEAR (lastPlayed.left, leftFrequencyOf (restores), 0.05);
    EXPECT_NEAR (lastPlayed.right, rightFrequencyOf (restores), 0.05);
}
} // namespace
