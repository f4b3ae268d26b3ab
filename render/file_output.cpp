#include "file_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace render
{
namespace
{
/** Float samples as JUCE's writers of integer formats take them: full-scale 32-bit integers,
    clipped at -1 and +1 and rounded as roundToInt rounds. The same numbers as
    AudioFormatWriter::writeFromFloatArrays makes, without a branch per sample, so that the
    compiler vectorises the loop (this file is compiled without trapping maths for it).
*/
void toFullScaleIntegers (const float* source, int* destination, int numSamples)
{
    constexpr auto fullScale = (double) std::numeric_limits<int>::max();
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto roundingOffset = 6755399441055744.0; // 1.5 * 2^52: the integer lands in the low bits

    for (int i = 0; i < numSamples; ++i)
    {
        const double sample = source[i];
        const auto rounded = (sample <= -1.0 ? lowest : std::min (fullScale * sample, fullScale)) + roundingOffset;
        juce::uint64 bits;
        std::memcpy (&bits, &rounded, sizeof (bits));
        destination[i] = (int) (juce::uint32) bits;
    }
}

int numBeyondFullScale (const float* samples, int numSamples)
{
    return (int) std::count_if (samples, samples + numSamples, [] (float sample)
                                { return std::abs (sample) > 1.0f; });
}
} // namespace

FileOutput::FileOutput (juce::AudioFormatWriter& fileWriter, double sampleRate)
    : writer (fileWriter),
      loudness (sampleRate),
      worker (ChunkWorker::typicalChunkFrames, [this] (juce::AudioBuffer<float>& chunk, int numSamples)
              { return writeOut (chunk, numSamples); })
{
    for (auto& channel : integers)
        channel.resize (ChunkWorker::typicalChunkFrames);
}

bool FileOutput::writeOut (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    for (int channel = 0; channel < 2; ++channel)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (chunk.getReadPointer (channel), numSamples);
        measuredPeak = std::max ({ measuredPeak, -range.getStart(), range.getEnd() });

        if (clips() && (range.getStart() < -1.0f || range.getEnd() > 1.0f))
            numClipped += numBeyondFullScale (chunk.getReadPointer (channel), numSamples);
    }

    loudness.add (chunk.getReadPointer (0), chunk.getReadPointer (1), numSamples);
    return writeToFile (chunk, numSamples);
}

bool FileOutput::writeToFile (const juce::AudioBuffer<float>& chunk, int numSamples)
{
    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (chunk, 0, numSamples);

    for (int channel = 0; channel < 2; ++channel)
        toFullScaleIntegers (chunk.getReadPointer (channel), integers[(std::size_t) channel].data(), numSamples);

    const int* channels[] = { integers[0].data(), integers[1].data(), nullptr };
    return writer.write (channels, numSamples);
}
} // namespace render
