// The audio thread neither allocates nor frees memory nor takes a lock while processing.

#include "processor_fixture.h"
#include "realtime_guard.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
// The guard still exists while these checks run, so the expectations themselves must not allocate
// when they pass.
void expectRealtimeSafe (const RealtimeGuard& guard)
{
    EXPECT_EQ (guard.allocations(), 0);
    EXPECT_EQ (guard.frees(), 0);
    EXPECT_EQ (guard.locks(), 0);
}

TEST (RealtimeGuard, CountsWhatItIsMeantToCatch)
{
    RealtimeGuard guard;
    // Two allocations: the vector object and its storage for 100 ints. The reset below gives both
    // back.
    auto vector = std::make_unique<std::vector<int>> (100);
    vector.reset();
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();
    // JUCE's lock is taken alongside the standard one, so the expected two locks are one of each
    // kind.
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
        // The event goes in before the guard exists, so memory the MIDI buffer may need for it is
        // not charged to processBlock.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
        RealtimeGuard guard;
        driver.processor.processBlock (buffer, midi);
        expectRealtimeSafe (guard);
    };

    process (stereo); // playing
    driver.set ("levelDb", 0.0f);
    driver.set ("baseFreq", 321.0f);
    process (stereo); // playing, ramping, new frequency
    // One channel and 512 samples, where the driver was made for blocks of 4096.
    process (mono);
    driver.playHead.playing = false;
    process (stereo);
    driver.playHead.hasPosition = false;
    process (stereo);
    driver.processor.setPlayHead (nullptr);
    process (stereo);
}
} // namespace
