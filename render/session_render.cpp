#include "session_render.h"

#include "noise_player.h"
#include "plugin_host.h"
#include "session_driver.h"
#include "tone_analysis.h"

#include <ebur128.h>
#include <future>

namespace render
{
namespace
{
/** Integrated loudness by EBU R128 (libebur128), measured beside the render: the blocks are
    gathered into large chunks, and a second thread measures one chunk while the render fills
    the next (the measurement costs more than the plug-in, the mix and the writing together).
*/
class LoudnessMeter
{
public:
    explicit LoudnessMeter (double sampleRate) : state (ebur128_init (2, (unsigned long) sampleRate, EBUR128_MODE_I))
    {
        for (auto& chunk : chunks)
            chunk.reserve (chunkFrames * 2);
    }

    ~LoudnessMeter()
    {
        waitForMeasurement();

        if (state != nullptr)
            ebur128_destroy (&state);
    }

    void add (const juce::AudioBuffer<float>& buffer, int numSamples)
    {
        auto& chunk = chunks[filling];
        const auto* left = buffer.getReadPointer (0);
        const auto* right = buffer.getReadPointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            chunk.push_back (left[i]);
            chunk.push_back (right[i]);
        }

        if (chunk.size() >= chunkFrames * 2)
            measureFilledChunk();
    }

    std::optional<double> integrated()
    {
        measureFilledChunk();
        waitForMeasurement();
        double loudness = 0.0;

        if (state == nullptr || ebur128_loudness_global (state, &loudness) != EBUR128_SUCCESS || ! std::isfinite (loudness))
            return std::nullopt;

        return loudness;
    }

private:
    void measureFilledChunk()
    {
        waitForMeasurement(); // the other chunk is free again
        auto& chunk = chunks[filling];
        filling = 1 - filling;

        if (state == nullptr || chunk.empty())
            return;

        measurement = std::async (std::launch::async, [this, &chunk]
                                  {
                                      ebur128_add_frames_float (state, chunk.data(), chunk.size() / 2);
                                      chunk.clear(); });
    }

    void waitForMeasurement()
    {
        if (measurement.valid())
            measurement.get();
    }

    static constexpr std::size_t chunkFrames = 1 << 16;
    ebur128_state* state;
    std::array<std::vector<float>, 2> chunks;
    std::size_t filling = 0;
    std::future<void> measurement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoudnessMeter)
};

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

/** Kestrova takes its level when it is prepared and ramps to later changes over 50 ms: the
    session's first values go to the plug-in before it is prepared, so the render starts at them.
*/
void prepareAtFirstValues (juce::AudioPluginInstance& plugin, const RenderJob& job, SessionDriver& driver)
{
    driver.applyAt (job.session, 0.0);
    plugin.prepareToPlay (job.sampleRate, job.blockSize);
}

float peakOf (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    float peak = 0.0f;

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (channel), numSamples);
        peak = std::max ({ peak, -range.getStart(), range.getEnd() });
    }

    return peak;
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
    prepareAtFirstValues (plugin, job, *driver);

    juce::AudioBuffer<float> block (std::max (2, plugin.getTotalNumOutputChannels()), job.blockSize);
    juce::MidiBuffer midi;
    LoudnessMeter loudness (job.sampleRate);
    TailRecorder tail (job.totalSamples, job.sampleRate);
    noise_and_fades::NoisePlayer noise (job.sampleRate);
    RenderSummary summary;
    summary.samples = job.totalSamples;

    for (juce::int64 start = 0; start < job.totalSamples; start += job.blockSize)
    {
        const auto length = (int) std::min<juce::int64> (job.blockSize, job.totalSamples - start);
        const auto seconds = (double) start / job.sampleRate;
        driver->applyAt (job.session, seconds);

        block.setSize (block.getNumChannels(), length, false, false, true);
        plugin.processBlock (block, midi);
        midi.clear();
        transport.advance (length);
        tail.record (block, start, length);

        const auto noiseNow = job.session.noiseAt (seconds);
        noise.addTo (block.getArrayOfWritePointers(), length, noiseNow.colour, noiseNow.levelDb);

        if (job.background != nullptr)
            job.background->addTo (block, length);

        job.fades.apply (block, start, length);
        summary.peak = std::max (summary.peak, peakOf (block, length));
        loudness.add (block, length);

        if (! writer.writeFromAudioSampleBuffer (block, 0, length))
        {
            error = "writing the audio failed (is the disk full?)";
            break;
        }

        progress (start + length);
    }

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);

    if (error.isNotEmpty())
        return std::nullopt;

    summary.leftHz = tail.frequency (0, job.sampleRate);
    summary.rightHz = tail.frequency (1, job.sampleRate);
    summary.loudnessLufs = loudness.integrated();
    return summary;
}
} // namespace render
