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

    /** The peak of the samples it was given, before any clipping. */
    float peak() const { return measuredPeak; }

    /** The peak of the file's samples: above full scale only in a floating-point file, as the
        integer formats (and Vorbis, MP3 and Opus, which are fed integers) clip at full scale.
    */
    float filePeak() const { return clips() ? std::min (measuredPeak, 1.0f) : measuredPeak; }

    /** The samples (of either channel) that were beyond full scale and clipped. */
    juce::int64 clippedSamples() const { return numClipped; }

    std::optional<double> integratedLoudness() const { return loudness.lufs(); }

private:
    bool clips() const { return ! writer.isFloatingPoint(); }
    bool writeOut (const juce::AudioBuffer<float>&, int numSamples);
    bool writeToFile (const juce::AudioBuffer<float>&, int numSamples);

    juce::AudioFormatWriter& writer;
    loudness::IntegratedLoudness loudness;
    float measuredPeak = 0.0f;
    juce::int64 numClipped = 0;
    std::array<std::vector<int>, 2> integers; // the chunk being written, as the writer takes it
    ChunkWorker worker; // last: its thread stops before the rest goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileOutput)
};
} // namespace render
