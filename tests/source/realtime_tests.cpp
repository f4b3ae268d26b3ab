// The audio thread neither allocates nor frees memory nor takes a lock while processing, and
// with the window open takes nothing but what JUCE's message posts take.

#include "message_loop.h"
#include "processor_fixture.h"
#include "realtime_guard.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>

namespace
{
void expectRealtimeSafe (const RealtimeGuard& guard)
{
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.frees(), 0);
    EXPECT_EQ (guard.locks(), 0);
}

TEST (RealtimeGuard, CountsWhatItIsMeantToCatch)
{
    RealtimeGuard guard;
    auto vector = std::make_unique<std::vector<int>> (100);
    vector.reset();
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    juce::CriticalSection section;
    section.enter();
    section.exit();

    EXPECT_EQ (guard.allocations(), 2);
    EXPECT_EQ (guard.frees(), 2);
    EXPECT_EQ (guard.locks(), 2);
}

TEST (RealtimeSafety, ProcessBlockInEveryTransportState)
{
    ProcessorDriver driver (48000.0, 4096);
    juce::AudioBuffer<float> stereo (2, 4096), mono (1, 512);
    juce::MidiBuffer midi;
    midi.ensureSize (64);

    const auto process = [&] (juce::AudioBuffer<float>& buffer)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        RealtimeGuard guard;
        driver.processor.processBlock (buffer, midi);
        expectRealtimeSafe (guard);
    };

    process (stereo); // playing
    driver.set ("levelDb", 0.0f);
    driver.set ("baseFreq", 321.0f);
    process (stereo); // playing, ramping, new frequency
    process (mono);
    driver.playHead.playing = false;
    process (stereo);
    driver.playHead.hasPosition = false;
    process (stereo);
    driver.processor.setPlayHead (nullptr);
    process (stereo);
}

using Counts = std::array<int, 3>;

Counts countsOf (const RealtimeGuard& guard)
{
    return { guard.allocations(), guard.frees(), guard.locks() };
}

TEST (RealtimeSafety, AutomationWithTheWindowOpenTakesOnlyJucesMessagePosts)
{
    ProcessorDriver driver (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    const char* ids[] = { "preset", "baseFreq", "binauralFreq", "levelDb" };

    // The host's audio thread: a change of every parameter, then the block.
    const auto automateEverything = [&] (float position)
    {
        Counts counts {};
        runOnOtherThread ([&]
                          {
                              RealtimeGuard guard;

                              for (const auto* id : ids)
                              {
                                  auto* parameter = driver.processor.parameters.getParameter (id);
                                  parameter->setValueNotifyingHost (position);
                              }

                              driver.processor.processBlock (buffer, midi);
                              counts = countsOf (guard); });
        return counts;
    };

    // The allowed exceptions, all inside JUCE, while the window is open: JUCE's parameter
    // attachments ask whether they run on the message thread (MessageManager::
    // isThisTheMessageThread locks a mutex), and, like the window's preset listener, answer a
    // change from another thread with an AsyncUpdater's message post, which locks the message
    // queue and, when the queue was empty, allocates its storage again. This is what each costs.
    struct Probe : public juce::AsyncUpdater
    {
        void handleAsyncUpdate() override {}
    } first, second;
    Counts firstPost {}, laterPost {}, threadCheck {};
    deliverWaitingMessages();
    runOnOtherThread ([&]
                      {
                          {
                              RealtimeGuard guard;
                              first.triggerAsyncUpdate();
                              firstPost = countsOf (guard);
                          }
                          {
                              RealtimeGuard guard;
                              second.triggerAsyncUpdate();
                              laterPost = countsOf (guard);
                          }
                          RealtimeGuard guard;
                          juce::ignoreUnused (juce::MessageManager::getInstance()->isThisTheMessageThread());
                          threadCheck = countsOf (guard); });
    deliverWaitingMessages();
    EXPECT_LE (firstPost[0], 1);
    EXPECT_EQ (laterPost[0], 0);
    EXPECT_EQ (firstPost[2], laterPost[2]);
    EXPECT_EQ (threadCheck, (Counts { 0, 0, 1 }));

    const auto windowClosed = automateEverything (0.25f);
    EXPECT_EQ (windowClosed[0], 0);
    EXPECT_EQ (windowClosed[1], 0);

    // Four attachments check their thread on each change; they and the preset listener post
    // once, and while those messages wait, later changes post nothing more.
    constexpr int attachments = 4, posts = 5;
    const auto expectWindowOpen = [&] (Counts counts, int expectedPosts)
    {
        const auto locks = windowClosed[2] + attachments * threadCheck[2] + expectedPosts * laterPost[2];
        EXPECT_EQ (counts[2], locks);
        EXPECT_LE (counts[0], expectedPosts > 0 ? firstPost[0] : 0) << "only the emptied message queue may allocate";
        EXPECT_EQ (counts[1], 0);
    };

    std::unique_ptr<juce::AudioProcessorEditor> editor (driver.processor.createEditor());
    deliverWaitingMessages();

    expectWindowOpen (automateEverything (0.75f), posts);
    expectWindowOpen (automateEverything (0.5f), 0);
    deliverWaitingMessages();
    expectWindowOpen (automateEverything (0.25f), posts);

    editor.reset();
    deliverWaitingMessages();
    EXPECT_EQ (automateEverything (0.75f), windowClosed);
}
} // namespace
