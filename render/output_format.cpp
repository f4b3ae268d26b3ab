#include "output_format.h"

namespace render
{
namespace
{
struct FormatInfo
{
    OutputFormat format;
    const char* name;
    const char* extension;
    const char* description;
    int bitsPerSample;
};

constexpr FormatInfo formats[] {
    { OutputFormat::wav16, "wav16", ".wav", "WAV 16-bit", 16 },
    { OutputFormat::wav24, "wav24", ".wav", "WAV 24-bit", 24 },
    { OutputFormat::wav32f, "wav32f", ".wav", "WAV 32-bit float", 32 },
    { OutputFormat::flac16, "flac16", ".flac", "FLAC 16-bit", 16 },
    { OutputFormat::flac24, "flac24", ".flac", "FLAC 24-bit", 24 },
    { OutputFormat::ogg, "ogg", ".ogg", "Ogg Vorbis 192 kbps", 16 },
};

const FormatInfo& infoOf (OutputFormat format)
{
    for (const auto& info : formats)
        if (info.format == format)
            return info;

    jassertfalse;
    return formats[0];
}

// JUCE's quality options: FLAC's compression levels 0-8, Vorbis's bit rates from 64 kbps.
constexpr int flacCompressionIndex = 5;
constexpr int vorbis192kbpsIndex = 6;
} // namespace

std::optional<OutputFormat> formatNamed (const juce::String& name)
{
    for (const auto& info : formats)
        if (name == info.name)
            return info.format;

    return std::nullopt;
}

std::optional<OutputFormat> formatForExtension (const juce::String& extension)
{
    const auto lower = extension.toLowerCase();

    if (lower == ".wav")
        return OutputFormat::wav24;

    if (lower == ".flac")
        return OutputFormat::flac24;

    if (lower == ".ogg")
        return OutputFormat::ogg;

    return std::nullopt;
}

juce::String extensionOf (OutputFormat format) { return infoOf (format).extension; }

juce::String describe (OutputFormat format) { return infoOf (format).description; }

bool isSupportedRate (double sampleRate)
{
    return sampleRate == 44100.0 || sampleRate == 48000.0 || sampleRate == 96000.0;
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (OutputFormat format, const juce::File& file, double sampleRate)
{
    // A large buffer: an hour of 24-bit audio is a gigabyte, written in few calls.
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream (1 << 20);

    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<juce::AudioFormat> audioFormat;
    auto quality = 0;

    if (format == OutputFormat::flac16 || format == OutputFormat::flac24)
    {
        audioFormat = std::make_unique<juce::FlacAudioFormat>();
        quality = flacCompressionIndex;
    }
    else if (format == OutputFormat::ogg)
    {
        audioFormat = std::make_unique<juce::OggVorbisAudioFormat>();
        quality = vorbis192kbpsIndex;
    }
    else
    {
        audioFormat = std::make_unique<juce::WavAudioFormat>();
    }

    std::unique_ptr<juce::AudioFormatWriter> writer (
        audioFormat->createWriterFor (stream.get(), sampleRate, 2, infoOf (format).bitsPerSample, {}, quality));

    if (writer != nullptr)
        stream.release(); // the writer owns the stream now

    return writer;
}
} // namespace render
