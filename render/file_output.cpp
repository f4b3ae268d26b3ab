#include "file_output.h"

namespace render
{
FileOutput::FileOutput (juce::AudioFormatWriter& fileWriter, double sampleRate)
    : writer (fileWriter),
      loudness (sampleRate)
{
    for (auto& chunk : chunks)
        chunk.setSize (2, chunkFrames);

    thread = std::thread ([this]
                          { run(); });
}

FileOutput::~FileOutput()
{
    {
        std::unique_lock<std::mutex> lock (mutex);
        waitUntilIdle (lock);
        stopping = true;
    }

    changed.notify_all();
    thread.join();
}

bool FileOutput::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int done = 0; done < numSamples;)
    {
        const auto length = std::min (numSamples - done, chunkFrames - framesFilled);

        for (int channel = 0; channel < 2; ++channel)
            chunks[(std::size_t) filling].copyFrom (channel, framesFilled, buffer, channel, done, length);

        framesFilled += length;
        done += length;

        if (framesFilled == chunkFrames)
            handOverFilledChunk();
    }

    std::lock_guard<std::mutex> lock (mutex);
    return ! failed;
}

bool FileOutput::finish()
{
    handOverFilledChunk();
    std::unique_lock<std::mutex> lock (mutex);
    waitUntilIdle (lock);
    return ! failed;
}

void FileOutput::handOverFilledChunk()
{
    if (framesFilled == 0)
        return;

    {
        std::unique_lock<std::mutex> lock (mutex);
        waitUntilIdle (lock); // the other chunk is free again
        handedOver = &chunks[(std::size_t) filling];
        handedOverFrames = framesFilled;
    }

    changed.notify_all();
    filling = 1 - filling;
    framesFilled = 0;
}

void FileOutput::waitUntilIdle (std::unique_lock<std::mutex>& lock)
{
    changed.wait (lock, [this]
                  { return handedOver == nullptr; });
}

void FileOutput::run()
{
    for (;;)
    {
        std::unique_lock<std::mutex> lock (mutex);
        changed.wait (lock, [this]
                      { return handedOver != nullptr || stopping; });

        if (handedOver == nullptr)
            return;

        const auto* chunk = handedOver;
        const auto frames = handedOverFrames;
        const auto skip = failed;
        lock.unlock();

        if (! skip)
            writeOut (*chunk, frames);

        lock.lock();
        handedOver = nullptr;
        lock.unlock();
        changed.notify_all();
    }
}

void FileOutput::writeOut (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (chunk.getReadPointer (channel), numSamples);
        measuredPeak = std::max ({ measuredPeak, -range.getStart(), range.getEnd() });
    }

    loudness.add (chunk.getReadPointer (0), chunk.getReadPointer (1), numSamples);

    if (! writer.writeFromAudioSampleBuffer (chunk, 0, numSamples))
    {
        std::lock_guard<std::mutex> lock (mutex);
        failed = true;
    }
}
} // namespace render
