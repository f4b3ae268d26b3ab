/*
 * Passes audio to a background thread through two chunks: the caller fills one while the thread
 * works on the other. handedOver, guarded by the mutex, is null when the thread is idle, and a
 * caller that gets ahead waits for that. filling and framesFilled have no lock, so add and finish
 * must be called from one thread at a time.
 */
#include "chunk_worker.h"

namespace render
{
ChunkWorker::ChunkWorker (int chunkFrames, Work workOnChunk)
    : work (std::move (workOnChunk))
{
    for (auto& chunk : chunks)
        chunk.setSize (2, chunkFrames);

    // Started last, once the chunks have their size.
    thread = std::thread ([this]
                          { run(); });
}

ChunkWorker::~ChunkWorker()
{
    {
        std::unique_lock<std::mutex> lock (mutex);
        // A chunk already handed over is still worked on, but frames in a partly filled one are
        // lost unless finish was called first.
        waitUntilIdle (lock);
        stopping = true;
    }

    changed.notify_all();
    thread.join();
}

bool ChunkWorker::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        auto& chunk = chunks[filling];
        // With 900 of 1000 frames filled, 300 new samples split into 100 that complete this chunk
        // and 200 that start the other.
        const auto length = std::min (numSamples - done, chunk.getNumSamples() - framesFilled);

        for (int channel = 0; channel < 2; ++channel)
            chunk.copyFrom (channel, framesFilled, buffer, channel, done, length);

        framesFilled += length;
        done += length;

        if (framesFilled == chunk.getNumSamples())
            handOverFilledChunk();
    }

    std::lock_guard<std::mutex> lock (mutex);
    // The work runs later, so its failure may show only in a later add or in finish.
    return ! failed;
}

bool ChunkWorker::finish()
{
    handOverFilledChunk();
    std::unique_lock<std::mutex> lock (mutex);
    waitUntilIdle (lock);
    return ! failed;
}

void ChunkWorker::handOverFilledChunk()
{
    if (framesFilled == 0)
        return;

    {
        std::unique_lock<std::mutex> lock (mutex);
        waitUntilIdle (lock); // the other chunk is free again
        handedOver = &chunks[filling];
        handedOverFrames = framesFilled;
    }

    changed.notify_all();
    // The wait above has shown that the thread is done with the other chunk, so it can be filled
    // without the lock.
    filling = 1 - filling;
    framesFilled = 0;
}

void ChunkWorker::waitUntilIdle (std::unique_lock<std::mutex>& lock)
{
    changed.wait (lock, [this]
                  { return handedOver == nullptr; });
}

void ChunkWorker::run()
{
    for (;;)
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this]
                      { return handedOver != nullptr || stopping; });

        // Checked instead of stopping, so that a chunk handed over is finished before the thread
        // ends.
        if (handedOver == nullptr)
            return;

        auto* chunk = handedOver;
        const auto frames = handedOverFrames;
        // After a failure, chunks are released without work, so the caller never waits forever.
        const auto skip = failed;
        // Unlocked during the work, so that add can go on filling meanwhile.
        lock.unlock();

        const auto worked = skip || work (*chunk, frames);

        lock.lock();
        failed = failed || ! worked;
        // Only now may the caller reuse the chunk.
        handedOver = nullptr;
        lock.unlock();
        changed.notify_all();
    }
}
} // namespace render
