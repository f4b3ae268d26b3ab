// The render's file output: the same bytes as JUCE's writer makes of the same samples in every
// integer format (rounding, and the clipping at and beyond +-1), with the header and tags, and
// the peak of what it was given and of what it wrote, and the samples it clipped; and the
// writers that are refused before a file is made.

#include "file_output.h"
#include "output_format.h"
#include "render_fixture.h"

#include <random>

namespace
{
/** Every value where the conversion to integers has an edge, then random samples beyond +-1. */
juce::AudioBuffer<float> edgeSamples()
{
    // Besides full scale and its nearest neighbours, the list has half steps of the 24-bit
    // (1/8388608) and 16-bit (1/32768) grids, where rounding has to choose between two integers.
    const float edges[] = { -2.0f, -1.0000001f, -1.0f, std::nextafter (-1.0f, 0.0f), -0.5f, -1.0e-9f, -0.0f, 0.0f, 1.0e-9f, 1.0e-40f, 0.5f, std::nextafter (1.0f, 0.0f), 1.0f, 1.0000001f, 2.0f, 0.5f / 8388608.0f, 1.5f / 8388608.0f, 0.5f / 32768.0f, 1.5f / 32768.0f, -0.5f / 32768.0f };
    juce::AudioBuffer<float> samples (2, 100000);
    // The fixed seed gives both writers and each format the same samples.
    std::mt19937 random (3);
    std::uniform_real_distribution<float> uniform (-1.2f, 1.2f);

    // The first 20 frames hold the edges, with channel 1 one place ahead: frame 0 is -2.0 and
    // -1.0000001, and in frame 19 channel 1 wraps round to -2.0. The two channels thus meet
    // different edges in the same frame.
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            samples.setSample (channel, i, i < (int) std::size (edges) ? edges[((std::size_t) i + (std::size_t) channel) % std::size (edges)] : uniform (random));

    return samples;
}

juce::File writeWithJuce (const juce::AudioBuffer<float>& samples, render::OutputFormat format, const juce::File& file, const juce::StringPairArray& tags)
{
    auto result = juce::Result::ok();
    auto writer = render::createWriter (format, file, 48000.0, tags, result);

    // 100000 samples make 195 blocks of 512 and a last one of 160.
    for (int start = 0; start < samples.getNumSamples(); start += 512)
        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (samples, start, std::min (512, samples.getNumSamples() - start)));

    // Destroying the writer completes and closes the file, which has to happen before the caller
    // compares its bytes.
    writer.reset();
    EXPECT_TRUE (result.wasOk());
    return file;
}

/** What the file output measured of what it wrote. */
struct Measured
{
    float peak = 0.0f, filePeak = 0.0f;
    juce::int64 clippedSamples = 0;
};

juce::File writeWithFileOutput (const juce::AudioBuffer<float>& samples, render::OutputFormat format, const juce::File& file, const juce::StringPairArray& tags, Measured& measured)
{
    auto result = juce::Result::ok();
    auto writer = render::createWriter (format, file, 48000.0, tags, result);

    {
        // The output works on the writer by reference, so this scope ends it before the writer is
        // reset below.
        render::FileOutput output (*writer, 48000.0);
        juce::AudioBuffer<float> block (2, 512);

        for (int start = 0; start < samples.getNumSamples(); start += 512)
        {
            // The last block has 160 samples. The buffer keeps its size of 512, with older samples
            // behind them, so the length is passed to add as well.
            const auto length = std::min (512, samples.getNumSamples() - start);

            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, samples, channel, start, length);

            EXPECT_TRUE (output.add (block, length));
        }

        // The measurements are read after finish, once the output has been given everything, and
        // before the scope ends the output.
        EXPECT_TRUE (output.finish());
        measured = { output.peak(), output.filePeak(), output.clippedSamples() };
    }

    writer.reset();
    EXPECT_TRUE (result.wasOk());
    return file;
}
} // namespace

TEST (FileOutput, WritesTheSameBytesAsJucesWriter)
{
    RenderFolder folder;
    const auto samples = edgeSamples();
    // Counted strictly above 1, so a sample of exactly 1.0 or -1.0 is not expected to count as
    // clipped, while 1.0000001 is.
    juce::int64 beyondFullScale = 0;

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            beyondFullScale += std::abs (samples.getSample (channel, i)) > 1.0f ? 1 : 0;

    // Without samples beyond full scale the clipping checks below would pass with nothing to clip.
    ASSERT_GT (beyondFullScale, 0);
    juce::StringPairArray tags;
    tags.set ("INAM", "evening calm");
    tags.set ("ICMT", "session evening calm.kses");

    using render::OutputFormat;

    for (const auto format : { OutputFormat::wav16, OutputFormat::wav24, OutputFormat::wav32f, OutputFormat::flac16, OutputFormat::flac24, OutputFormat::mp3, OutputFormat::opus })
    {
        const auto name = render::describe (format);
        const auto extension = render::extensionOf (format);
        Measured measured;
        const auto expected = writeWithJuce (samples, format, folder.file ("juce" + extension), tags);
        const auto written = writeWithFileOutput (samples, format, folder.file ("output" + extension), tags, measured);
        const auto floatingPoint = format == OutputFormat::wav32f;
        const auto lossy = format == OutputFormat::mp3 || format == OutputFormat::opus;

        // A floor against two equally empty files: 100000 * 16 / 8 = 200000 bytes for the lossless
        // formats, half of what plain 16-bit stereo takes, and 12500 bytes for the lossy ones.
        EXPECT_GT (written.getSize(), (juce::int64) samples.getNumSamples() * (lossy ? 1 : 16) / 8) << name;
        EXPECT_TRUE (written.hasIdenticalContentTo (expected)) << name;
        EXPECT_EQ (measured.peak, 2.0f) << name;
        // The edges reach 2.0. The floating-point file keeps that, while for the other formats,
        // the lossy ones included, the peak written is held at 1.0 and the samples beyond it count
        // as clipped.
        EXPECT_EQ (measured.filePeak, floatingPoint ? 2.0f : 1.0f) << name;
        EXPECT_EQ (measured.clippedSamples, floatingPoint ? 0 : beyondFullScale) << name;
    }
}

TEST (FileOutput, AWriterThatCannotBeMadeSaysWhyAndMakesNoFile)
{
    struct Case
    {
        render::OutputFormat format;
        double sampleRate;
        render::Encoding encoding;
        juce::String reason;
    };

    using render::OutputFormat;
    // The encoding's two values are a bit rate in kbps and a VBR quality, each left empty when not
    // asked for. Each row breaks one rule, so the reason can be told from the others.
    const std::vector<Case> cases {
        { OutputFormat::opus, 44100.0, {}, "Opus files are 48000 Hz, not 44100" },
        { OutputFormat::mp3, 96000.0, {}, "MP3 files are 44100 or 48000 Hz, not 96000" },
        { OutputFormat::mp3, 48000.0, { 100, std::nullopt }, "MP3 files have no bit rate of 100 kbps" },
        { OutputFormat::mp3, 48000.0, { std::nullopt, -1 }, "MP3's VBR quality -1 is not one of 0 (best) to 9" },
        { OutputFormat::opus, 48000.0, { 5, std::nullopt }, "Opus takes bit rates from 6 to 510 kbps, not 5" },
        { OutputFormat::wav24, 48000.0, { 128, std::nullopt }, "WAV files take no bit rate" },
    };

    RenderFolder folder;

    for (const auto& c : cases)
    {
        auto result = juce::Result::ok();
        const auto file = folder.file ("refused" + render::extensionOf (c.format));
        EXPECT_EQ (render::createWriter (c.format, file, c.sampleRate, {}, result, c.encoding), nullptr) << c.reason;
        // The reason is matched as a beginning, so the message may go on after it.
        EXPECT_TRUE (result.getErrorMessage().startsWith (c.reason)) << result.getErrorMessage();
        // The folder is shared by the cases, so a file left by one would show here and in those
        // after it.
        EXPECT_TRUE (folder.fileNames().isEmpty()) << c.reason;
    }
}
