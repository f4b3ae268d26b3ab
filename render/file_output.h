#pragma once

#include "integrated_loudness.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace render
{
/** The render's second thread: it measures the peak and the loudness of the rendered audio and
    writes it to the file, one chunk while the render fills the next, so that the render's own
    thread only makes the audio.
*/
class FileOutput
{
public:
    FileOutput (juce::AudioFormatWriter&, double sampleRate);

    /** Waits for the chunk being written; the rest is dropped unless finish() was called. */
    ~FileOutput();

    /** Takes the next numSamples of the buffer's first two channels; false once writing has failed. */
    bool add (const juce::AudioBuffer<float>&, int numSamples);

    /** Writes what is left and waits for it; false when writing failed. */
    bool finish();

    float peak() const { return measuredPeak; }

    std::optional<double> integratedLoudness() const { return loudness.lufs(); }

private:
    void handOverFilledChunk();
    void waitUntilIdle (std::unique_lock<std::mutex>&);
    void run();
    void writeOut (const juce::AudioBuffer<float>&, int numSamples);
    bool writeToFile (const juce::AudioBuffer<float>&, int numSamples);

    static constexpr int chunkFrames = 1 << 16;
    juce::AudioFormatWriter& writer;
    loudness::IntegratedLoudness loudness;
    float measuredPeak = 0.0f;
    std::array<juce::AudioBuffer<float>, 2> chunks;
    std::array<std::vector<int>, 2> integers; // the chunk being written, as the writer takes it
    int filling = 0, framesFilled = 0;

    // Shared with the thread, under the mutex.
    std::mutex mutex;
    std::condition_variable changed;
    const juce::AudioBuffer<float>* handedOver = nullptr;
    int handedOverFrames = 0;
    bool failed = false, stopping = false;
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileOutput)
};
} // namespace render
