// A host's worst day: blocks processed without pause while other threads automate every
// parameter, save and restore the state, and the window opens and closes on the message thread.

#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <shared_mutex>
#include <thread>

namespace
{
/** How long the stress runs: a few seconds by default, longer for soak runs. */
double stressSeconds()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("KESTROVA_STRESS_SECONDS", {});
    return fromEnvironment.isNotEmpty() ? fromEnvironment.getDoubleValue() : 3.0;
}

/** Checks that a played stream is one sine per block, continued across block boundaries.

    Inside a block with angular step w, x[n+1] + x[n-1] = 2 cos (w) x[n]. The sample after a
    block still follows the block's step, whatever the next block's frequency, because the
    phase advances by the old step before the new one applies. A dropped or repeated sample
    breaks that relation at the boundary.
*/
class ContinuityChecker
{
public:
    void addBlock (const float* samples, int numSamples)
    {
        if (numSamples == 0)
            return;

        if (previousLength >= minimumBlock && previous.size() >= 2)
            checkBoundary (samples[0]);

        previous.assign (samples, samples + numSamples);
        previousLength = numSamples;
        previousCos = estimateCos (previous);
    }

    /** A stopped transport may be followed by a jump to a restored level: start afresh. */
    void restart() { previous.clear(); }

    int boundariesChecked = 0;
    int discontinuities = 0;
    double worstResidual = 0.0;

private:
    static constexpr int minimumBlock = 16;
    // Level ramps that start or end at a boundary bend the gain by up to twice the ramp step
    // (5/2400 at most for the levels used below); a dropped sample at the lowest tone and
    // level moves the next sample by up to 0.5 * 2 pi * 100 / 48000 = 0.0065.
    static constexpr double tolerance = 1.0e-3;

    static double estimateCos (const std::vector<float>& x)
    {
        double numerator = 0.0, denominator = 0.0;

        for (size_t n = 1; n + 1 < x.size(); ++n)
        {
            numerator += (double) x[n] * ((double) x[n + 1] + (double) x[n - 1]);
            denominator += 2.0 * (double) x[n] * (double) x[n];
        }

        return denominator > 0.0 ? numerator / denominator : 1.0;
    }

    void checkBoundary (float next)
    {
        const auto last = (double) previous.back();
        const auto beforeLast = (double) previous[previous.size() - 2];
        const auto residual = std::abs ((double) next + beforeLast - 2.0 * previousCos * last);

        ++boundariesChecked;
        worstResidual = std::max (worstResidual, residual);

        if (residual > tolerance)
            ++discontinuities;
    }

    std::vector<float> previous;
    int previousLength = 0;
    double previousCos = 1.0;
};

TEST (Stress, ContinuityCheckCatchesDroppedAndRepeatedSamples)
{
    ProcessorDriver driver;
    driver.set ("baseFreq", 100.0f);
    driver.set ("levelDb", -6.0f);
    driver.prepare (48000.0, 512);
    const auto out = driver.render (512 * 40)[0];

    struct Case
    {
        const char* name;
        int skip; // samples dropped (positive) or repeated (negative) after each block
        bool continuous;
    };

    for (const auto& c : { Case { "intact", 0, true }, Case { "dropped", 1, false }, Case { "repeated", -1, false } })
    {
        SCOPED_TRACE (c.name);
        ContinuityChecker checker;

        for (int start = 0; start + 600 < (int) out.size(); start += 512 + c.skip)
            checker.addBlock (out.data() + start, 512);

        EXPECT_GT (checker.boundariesChecked, 30);
        EXPECT_EQ (checker.discontinuities == 0, c.continuous) << checker.discontinuities;
    }
}

TEST (Stress, AutomationStateAndWindowWhileProcessing)
{
    ProcessorDriver driver (48000.0, 1024);
    driver.set ("levelDb", -3.0f);
    driver.prepare (48000.0, 1024);
    auto& processor = driver.processor;
    std::atomic<bool> running { true };
    std::shared_mutex restoreCheck; // automation pauses while a restore is verified
    // Taken once before the threads start: mingw-w64's pthreads library sets the lock up on first
    // use, and threads that first take it together may each get a lock of their own.
    restoreCheck.lock();
    restoreCheck.unlock();
    std::atomic<int> restoreMismatches { 0 }, restores { 0 }, blocksPlayed { 0 };
    ContinuityChecker left, right;

    std::thread audio ([&]
                       {
                           std::mt19937 random (1);
                           const int sizes[] = { 1, 7, 64, 333, 512, 1024 };
                           juce::AudioBuffer<float> buffer (2, 1024);
                           juce::MidiBuffer midi;

                           while (running)
                           {
                               const auto size = sizes[random() % 6];
                               driver.playHead.playing = random() % 8 != 0;
                               buffer.setSize (2, size, false, false, true);
                               processor.processBlock (buffer, midi);

                               if (driver.playHead.playing)
                               {
                                   left.addBlock (buffer.getReadPointer (0), size);
                                   right.addBlock (buffer.getReadPointer (1), size);
                                   ++blocksPlayed;
                               }
                               else
                               {
                                   left.restart();
                                   right.restart();
                               }
                           } });

    // Levels stay within 6 dB of full scale so that a dropped sample stands out from the ramps.
    const auto automate = [&] (const char* id, float minimum, float maximum, unsigned seed)
    {
        return std::thread ([&, id, minimum, maximum, seed]
                            {
                                std::mt19937 random (seed);
                                std::uniform_real_distribution<float> value (minimum, maximum);
                                auto* parameter = processor.parameters.getParameter (id);

                                while (running)
                                {
                                    {
                                        std::shared_lock<std::shared_mutex> lock (restoreCheck);
                                        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value (random)));
                                    }
                                    std::this_thread::sleep_for (std::chrono::microseconds (300));
                                } });
    };

    std::vector<std::thread> automation;
    automation.push_back (automate ("preset", 0.0f, 2.0f, 2));
    automation.push_back (automate ("baseFreq", 100.0f, 500.0f, 3));
    automation.push_back (automate ("binauralFreq", 0.5f, 40.0f, 4));
    automation.push_back (automate ("levelDb", -6.0f, 0.0f, 5));

    std::thread state ([&]
                       {
                           while (running)
                           {
                               juce::MemoryBlock saved, reloaded;
                               processor.getStateInformation (saved);
                               std::this_thread::sleep_for (std::chrono::milliseconds (2));

                               std::unique_lock<std::shared_mutex> lock (restoreCheck);
                               processor.setStateInformation (saved.getData(), (int) saved.getSize());
                               processor.getStateInformation (reloaded);
                               ++restores;

                               if (reloaded != saved)
                                   ++restoreMismatches;
                           } });

    const auto end = juce::Time::getMillisecondCounterHiRes() + stressSeconds() * 1000.0;
    int editorsOpened = 0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        ++editorsOpened;
    }

    running = false;
    audio.join();
    state.join();

    for (auto& thread : automation)
        thread.join();

    EXPECT_GT (editorsOpened, 10);
    EXPECT_GT (restores.load(), 10);
    EXPECT_EQ (restoreMismatches.load(), 0);
    EXPECT_GT (blocksPlayed.load(), 100);
    EXPECT_GT (left.boundariesChecked, 50);
    EXPECT_EQ (left.discontinuities, 0) << "worst residual " << left.worstResidual;
    EXPECT_EQ (right.discontinuities, 0) << "worst residual " << right.worstResidual;
}
} // namespace
