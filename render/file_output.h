#pragma once

#include "chunk_worker.h"
#include "integrated_loudness.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace render
{
/** The last of the render's threads: it measures the peak and the integrated loudness of the
    finished audio and writes it to the file, one chunk while the mix fills the next.
*/
class FileOutput
{
public:
    FileOutput (juce::AudioFormatWriter&, double sampleRate);

    /** Takes the next numSamples of the buffer's first two channels; false once writing has failed. */
    bool add (const juce::AudioBuffer<float>& buffer, int numSamples) { return worker.add (buffer, numSamples); }

    /** Writes what is left and waits for it; false when writing failed. */
    bool finish() { return worker.finish(); }

    float peak() const { return measuredPeak; }

    std::optional<double> integratedLoudness() const { return loudness.lufs(); }

private:
    bool writeOut (const juce::AudioBuffer<float>&, int numSamples);
    bool writeToFile (const juce::AudioBuffer<float>&, int numSamples);

    juce::AudioFormatWriter& writer;
    loudness::IntegratedLoudness loudness;
    float measuredPeak = 0.0f;
    std::array<std::vector<int>, 2> integers; // the chunk being written, as the writer takes it
    ChunkWorker worker; // last: its thread stops before the rest goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileOutput)
};
} // namespace render
