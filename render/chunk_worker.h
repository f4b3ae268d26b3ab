#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace render
{
/** A thread of its own that works on stereo audio in chunks: one producer fills a chunk while
    the thread works on the other, so that the two run side by side.
*/
class ChunkWorker
{
public:
    /** What the thread does with a chunk, on that thread; false when it failed. */
    using Work = std::function<bool (juce::AudioBuffer<float>& chunk, int numSamples)>;

    /** About the size of the chunks the renderer hands on (1.4 s at 48 kHz): large enough that
        handing one over costs next to nothing beside the work on it.
    */
    static constexpr int typicalChunkFrames = 1 << 16;

    ChunkWorker (int chunkFrames, Work);

    /** Waits for the chunk being worked on; the rest is dropped unless finish() was called. */
    ~ChunkWorker();

    /** Takes the next numSamples of the buffer's first two channels; false once the work has failed. */
    bool add (const juce::AudioBuffer<float>&, int numSamples);

    /** Hands over what is left and waits until the thread is done with it; false when the work failed. */
    bool finish();

private:
    void handOverFilledChunk();
    void waitUntilIdle (std::unique_lock<std::mutex>&);
    void run();

    const Work work;
    std::array<juce::AudioBuffer<float>, 2> chunks;
    std::size_t filling = 0;
    int framesFilled = 0;

    // Shared with the thread, under the mutex.
    std::mutex mutex;
    std::condition_variable changed;
    juce::AudioBuffer<float>* handedOver = nullptr;
    int handedOverFrames = 0;
    bool failed = false, stopping = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChunkWorker)
};
} // namespace render
