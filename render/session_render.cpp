#include "session_render.h"

#include "file_output.h"
#include "noise_player.h"
#include "plugin_host.h"
#include "session_driver.h"
#include "tone_analysis.h"

namespace render
{
namespace
{
/** Keeps the plug-in's output of the render's last second, where the end frequencies are measured. */
class TailRecorder
{
public:
    TailRecorder (juce::int64 totalSamples, double sampleRate)
        : start (std::max<juce::int64> (0, totalSamples - (juce::int64) sampleRate)),
          tail (2, (int) (totalSamples - start))
    {
    }

    void record (const juce::AudioBuffer<float>& block, juce::int64 blockStart, int numSamples)
    {
        const auto from = std::max (blockStart, start);
        const auto to = blockStart + numSamples;

        if (to <= from)
            return;

        for (int channel = 0; channel < 2; ++channel)
            tail.copyFrom (channel, (int) (from - start), block, channel, (int) (from - blockStart), (int) (to - from));
    }

    std::optional<double> frequency (int channel, double sampleRate) const
    {
        return tone_analysis::measureFrequency (tail.getReadPointer (channel), (std::size_t) tail.getNumSamples(), sampleRate);
    }

private:
    juce::int64 start;
    juce::AudioBuffer<float> tail;
};

/** Mixes the noise bed and the background under the plug-in's output and applies the fades, on
    a thread of its own, block by block as the plug-in made them (so the samples are those of a
    mix in the render's own thread), and hands the result to the file.
*/
class MixStage
{
public:
    MixStage (const RenderJob& renderJob, FileOutput& fileOutput)
        : job (renderJob),
          output (fileOutput),
          worker (job.blockSize * std::max (1, ChunkWorker::typicalChunkFrames / job.blockSize), [this] (juce::AudioBuffer<float>& chunk, int numSamples)
                  { return mix (chunk, numSamples); })
    {
    }

    /** Takes the plug-in's next block; false once writing has failed. */
    bool add (const juce::AudioBuffer<float>& block, int numSamples) { return worker.add (block, numSamples); }

    /** Mixes and hands on what is left; false when writing failed. */
    bool finish() { return worker.finish() && output.finish(); }

private:
    bool mix (juce::AudioBuffer<float>& chunk, int numSamples)
    {
        for (int offset = 0; offset < numSamples; offset += job.blockSize)
        {
            const auto length = std::min (job.blockSize, numSamples - offset);
            juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), 2, offset, length);

            const auto noiseNow = job.session.noiseAt ((double) (mixed + offset) / job.sampleRate);
            noise.addTo (block.getArrayOfWritePointers(), length, noiseNow.colour, noiseNow.levelDb);

            if (job.background != nullptr)
                job.background->addTo (block, length);

            job.fades.apply (block, mixed + offset, length);
        }

        mixed += numSamples;
        return output.add (chunk, numSamples);
    }

    const RenderJob& job;
    FileOutput& output;
    noise_and_fades::NoisePlayer noise { job.sampleRate };
    juce::int64 mixed = 0;
    ChunkWorker worker; // last: its thread stops before the rest goes
};

/** Kestrova takes its level when it is prepared and ramps to later changes over 50 ms, so the
    plug-in is prepared at the session's first values and the render starts at them. JUCE's VST3
    hosting hands a parameter value to the plug-in at once only on the message thread; on any
    other thread (the app exports on one of its own) it queues the value for the next block, or
    for a timer on the message thread. So the values go in, the plug-in takes them in one block
    with the transport stopped (silent, thrown away), and it is prepared again: it then starts at
    the session's values whichever thread renders, and whenever that timer runs.
*/
void prepareAtFirstValues (juce::AudioPluginInstance& plugin, const RenderJob& job, SessionDriver& driver, plugin_host::Transport& transport)
{
    driver.applyAt (job.session, 0.0);
    plugin.prepareToPlay (job.sampleRate, job.blockSize);

    juce::AudioBuffer<float> silent (std::max (2, plugin.getTotalNumOutputChannels()), job.blockSize);
    juce::MidiBuffer midi;
    transport.playing = false;
    plugin.processBlock (silent, midi);
    transport.playing = true;

    plugin.releaseResources();
    plugin.prepareToPlay (job.sampleRate, job.blockSize);
}

} // namespace

//==============================================================================
std::optional<RenderSummary> renderSession (juce::AudioPluginInstance& plugin,
                                            const RenderJob& job,
                                            juce::AudioFormatWriter& writer,
                                            const std::function<void (juce::int64)>& progress,
                                            juce::String& error)
{
    auto driver = SessionDriver::find (plugin, error);

    if (driver == nullptr)
        return std::nullopt;

    plugin_host::Transport transport;
    plugin.setPlayHead (&transport);
    prepareAtFirstValues (plugin, job, *driver, transport);

    juce::AudioBuffer<float> block (std::max (2, plugin.getTotalNumOutputChannels()), job.blockSize);
    juce::MidiBuffer midi;
    FileOutput output (writer, job.sampleRate);
    MixStage mixStage (job, output);
    TailRecorder tail (job.totalSamples, job.sampleRate);
    RenderSummary summary;
    summary.samples = job.totalSamples;

    bool cancelled = false;

    for (juce::int64 start = 0; start < job.totalSamples; start += job.blockSize)
    {
        if (job.cancel != nullptr && job.cancel->load (std::memory_order_relaxed))
        {
            cancelled = true;
            break;
        }

        const auto length = (int) std::min<juce::int64> (job.blockSize, job.totalSamples - start);
        driver->applyAt (job.session, (double) start / job.sampleRate);

        block.setSize (block.getNumChannels(), length, false, false, true);
        plugin.processBlock (block, midi);
        midi.clear();
        transport.advance (length);
        tail.record (block, start, length);

        if (! mixStage.add (block, length))
            break;

        progress (start + length);
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);

    if (! mixStage.finish() || cancelled)
    {
        error = cancelled ? "the render was cancelled" : "writing the audio failed (is the disk full?)";
        return std::nullopt;
    }

    summary.leftHz = tail.frequency (0, job.sampleRate);
    summary.rightHz = tail.frequency (1, job.sampleRate);
    summary.peak = output.filePeak();
    summary.peakBeforeClipping = output.peak();
    summary.clippedSamples = output.clippedSamples();
    summary.loudnessLufs = output.integratedLoudness();
    return summary;
}
} // namespace render
