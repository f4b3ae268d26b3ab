/*
 * Describes the output formats in one table and creates the writer for a chosen one. The lookups
 * by name, extension and rate, and the texts shown to users, are read from the table, while bit
 * rates and VBR quality have rules of their own for MP3 and Opus. createWriter() checks the
 * encoding and the sample rate against these rules, opens the file, and hands the stream to LAME,
 * libopusenc or one of JUCE's formats.
 */
#include "output_format.h"

#include "checked_file_stream.h"
#include "mp3_writer.h"
#include "opus_writer.h"

#include <algorithm>

namespace render
{
namespace
{
//==============================================================================
struct FormatInfo
{
    // The rows of the table fill these fields by position, so a field added or moved here has to
    // be added or moved in each row.
    OutputFormat format;
    const char* name;
    const char* extension;
    const char* kind;
    // Empty for MP3 and Opus, whose text depends on the Encoding: describe() puts it together.
    const char* detail;
    // The depth createJuceWriter() asks for; JUCE's WAV writer makes floating-point samples of 32.
    int bitsPerSample;
    std::vector<double> sampleRates;
    bool impliedByExtension; // the format a file of its extension is written in without --format
};

// Has to stay above the table, which copies it: objects at this level are initialised in the order
// they are written.
const std::vector<double> allRates { 44100.0, 48000.0, 96000.0 };

/** The formats, in the order a user is offered them. MP3 and Opus take the samples as JUCE
    hands integer formats their samples: full-scale 32-bit integers, clipped at full scale.
*/
const FormatInfo formats[] {
    { OutputFormat::wav16, "wav16", ".wav", "WAV", "16-bit", 16, allRates, false },
    { OutputFormat::wav24, "wav24", ".wav", "WAV", "24-bit", 24, allRates, true },
    { OutputFormat::wav32f, "wav32f", ".wav", "WAV", "32-bit float", 32, allRates, false },
    { OutputFormat::flac16, "flac16", ".flac", "FLAC", "16-bit", 16, allRates, false },
    { OutputFormat::flac24, "flac24", ".flac", "FLAC", "24-bit", 24, allRates, true },
    { OutputFormat::ogg, "ogg", ".ogg", "Ogg Vorbis", "192 kbps", 16, allRates, true },
    { OutputFormat::mp3, "mp3", ".mp3", "MP3", "", 32, { 44100.0, 48000.0 }, true }, // MPEG-1 Layer III has no 96 kHz
    { OutputFormat::opus, "opus", ".opus", "Opus", "", 32, { 48000.0 }, true }, // Opus codes at 48 kHz: no resampling
};

// MPEG-1 Layer III's bit rates (kbps), the only constant rates an MP3 file at 44.1 or 48 kHz has.
const std::vector<int> mp3Bitrates { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };

// The reference points into the table, so it stays valid while the program runs. A format without
// a row stops a debug build here and otherwise passes for the first row, wav16, so a new format
// needs its row.
const FormatInfo& infoOf (OutputFormat format)
{
    for (const auto& info : formats)
        if (info.format == format)
            return info;

    jassertfalse;
    return formats[0];
}

/** "a, b or c" */
template <typename Number>
juce::String listText (const std::vector<Number>& values)
{
    // The last value is taken off and joined with "or": three rates give "44100, 48000 or 96000",
    // and a single one gives just "48000". An empty list gives an empty text.
    juce::StringArray texts;

    for (auto value : values)
        texts.add (juce::String (value));

    const auto last = texts.strings.getLast();
    texts.remove (texts.size() - 1);
    return texts.isEmpty() ? last : texts.joinIntoString (", ") + " or " + last;
}

// JUCE's quality options: FLAC's compression levels 0-8, Vorbis's bit rates from 64 kbps.
constexpr int flacCompressionIndex = 5;
// Counting from 0, the options run 64, 80, 96, 112, 128, 160, 192, so 6 is 192 kbps. The table's
// detail text for Ogg Vorbis states the same rate and has to change with it.
constexpr int vorbis192kbpsIndex = 6;

/** A writer of WAV, FLAC or Ogg Vorbis through JUCE's own formats, or null. */
std::unique_ptr<juce::AudioFormatWriter> createJuceWriter (OutputFormat format, juce::OutputStream* stream, double sampleRate, const juce::StringPairArray& metadata)
{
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

    // When JUCE cannot make the writer it returns null and leaves the stream alone, which
    // createWriter() relies on to dispose of it. The format object is needed only for this call.
    return std::unique_ptr<juce::AudioFormatWriter> (audioFormat->createWriterFor (stream, sampleRate, 2, (unsigned int) infoOf (format).bitsPerSample, metadata, quality));
}
} // namespace

std::vector<OutputFormat> allFormats()
{
    std::vector<OutputFormat> all;

    for (const auto& info : formats)
        all.push_back (info.format);

    return all;
}

juce::String nameOf (OutputFormat format) { return infoOf (format).name; }

// The match is exact, case included: "wav24" is found and "WAV24" is not.
std::optional<OutputFormat> formatNamed (const juce::String& name)
{
    for (const auto& info : formats)
        if (name == info.name)
            return info.format;

    return std::nullopt;
}

// The extension comes with its dot, in either case: ".WAV" gives wav24, the only .wav row marked
// as implied. With two marked rows for one extension, the earlier would win.
std::optional<OutputFormat> formatForExtension (const juce::String& extension)
{
    for (const auto& info : formats)
        if (info.impliedByExtension && extension.equalsIgnoreCase (info.extension))
            return info.format;

    return std::nullopt;
}

juce::String extensionOf (OutputFormat format) { return infoOf (format).extension; }

juce::String kindOf (OutputFormat format) { return infoOf (format).kind; }

// Gives texts such as "WAV 24-bit" or, with a constant rate set, "MP3 192 kbps". A bit rate or
// quality left unset is shown as the standard value, the same fallback the MP3 and Opus writers
// use.
juce::String describe (OutputFormat format, const Encoding& encoding)
{
    const auto kind = kindOf (format);

    if (format == OutputFormat::mp3 && encoding.bitrateKbps)
        return kind + " " + juce::String (*encoding.bitrateKbps) + " kbps";

    if (format == OutputFormat::mp3)
        return kind + " VBR quality " + juce::String (encoding.quality.value_or (Mp3Quality::standard));

    if (format == OutputFormat::opus)
        return kind + " " + juce::String (encoding.bitrateKbps.value_or (OpusBitrate::standard)) + " kbps";

    return kind + " " + infoOf (format).detail;
}

juce::StringArray formatNames()
{
    juce::StringArray names;

    for (const auto& info : formats)
        names.add (info.name);

    return names;
}

juce::StringArray outputExtensions()
{
    juce::StringArray extensions;

    // Several formats share an extension: the three WAV rows add ".wav" once.
    for (const auto& info : formats)
        extensions.addIfNotAlreadyThere (info.extension);

    return extensions;
}

std::vector<double> supportedRates() { return allRates; }

bool isSupportedRate (double sampleRate)
{
    return std::find (allRates.begin(), allRates.end(), sampleRate) != allRates.end();
}

std::vector<double> sampleRatesOf (OutputFormat format) { return infoOf (format).sampleRates; }

// Narrower than isSupportedRate(): 96000 passes there but not here for MP3, and Opus takes 48000
// alone. The comparison is exact, so 44100.5 is refused.
bool takesSampleRate (OutputFormat format, double sampleRate)
{
    const auto& rates = infoOf (format).sampleRates;
    return std::find (rates.begin(), rates.end(), sampleRate) != rates.end();
}

juce::String sampleRatesText (OutputFormat format)
{
    // Converted to whole numbers so that the text reads "44100" and not "44100.0".
    std::vector<int> rates;

    for (auto rate : infoOf (format).sampleRates)
        rates.push_back ((int) rate);

    return listText (rates);
}

bool takesBitrate (OutputFormat format) { return format == OutputFormat::mp3 || format == OutputFormat::opus; }

bool takesQuality (OutputFormat format) { return format == OutputFormat::mp3; }

juce::String bitratesText (OutputFormat format)
{
    if (format == OutputFormat::mp3)
        return listText (mp3Bitrates);

    if (format == OutputFormat::opus)
        return "from " + juce::String (OpusBitrate::minimum) + " to " + juce::String (OpusBitrate::maximum);

    return {};
}

// For Opus this is a choice to offer, not a limit: encodingProblem() accepts every whole number
// from the minimum to the maximum. For MP3 the list is the limit itself.
std::vector<int> offeredBitrates (OutputFormat format)
{
    if (format == OutputFormat::mp3)
        return mp3Bitrates;

    if (format == OutputFormat::opus)
        return { 64, 96, 128, 160, 192, 256 };

    return {};
}

// Returns the first problem found, or an empty text when there is none. The order matters: once
// the first two checks have passed, a quality can only belong to MP3, so the messages after them
// name MP3 outright.
juce::String encodingProblem (OutputFormat format, const Encoding& encoding)
{
    const auto name = kindOf (format);

    if (encoding.bitrateKbps && ! takesBitrate (format))
        return name + " files take no bit rate";

    if (encoding.quality && ! takesQuality (format))
        return name + " files take no VBR quality";

    if (encoding.quality && encoding.bitrateKbps)
        return "MP3 files are VBR at a quality or at a constant bit rate, not both";

    if (encoding.quality && (*encoding.quality < Mp3Quality::best || *encoding.quality > Mp3Quality::lowest))
        return "MP3's VBR quality " + juce::String (*encoding.quality) + " is not one of 0 (best) to 9";

    // The 0 only stands in for a rate left unset; both checks below test that one was given, so it
    // is never reported.
    const auto bitrate = encoding.bitrateKbps.value_or (0);

    if (format == OutputFormat::mp3 && encoding.bitrateKbps && std::find (mp3Bitrates.begin(), mp3Bitrates.end(), bitrate) == mp3Bitrates.end())
        return "MP3 files have no bit rate of " + juce::String (bitrate) + " kbps; they take " + bitratesText (format);

    if (format == OutputFormat::opus && encoding.bitrateKbps && (bitrate < OpusBitrate::minimum || bitrate > OpusBitrate::maximum))
        return "Opus takes bit rates " + bitratesText (format) + " kbps, not " + juce::String (bitrate);

    return {};
}

std::unique_ptr<juce::AudioFormatWriter> createWriter (OutputFormat format,
                                                       const juce::File& file,
                                                       double sampleRate,
                                                       const juce::StringPairArray& metadata,
                                                       juce::Result& writeResult,
                                                       const Encoding& encoding)
{
    // The settings are checked before the file is opened, so a refused bit rate, quality or sample
    // rate leaves an existing file as it was.
    auto problem = encodingProblem (format, encoding);

    if (problem.isEmpty() && ! takesSampleRate (format, sampleRate))
        problem = kindOf (format) + " files are " + sampleRatesText (format) + " Hz, not " + juce::String (sampleRate);

    if (problem.isNotEmpty())
    {
        writeResult = juce::Result::fail (problem);
        return nullptr;
    }

    auto stream = std::make_unique<CheckedFileStream> (file, writeResult);

    if (stream->failedToOpen())
        return nullptr;

    // The create functions get a bare pointer while the unique_ptr above keeps the stream. Until a
    // writer exists, an early return therefore still closes it.
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (format == OutputFormat::mp3)
        writer = createMp3Writer (stream.get(), sampleRate, encoding, metadata, problem);
    else if (format == OutputFormat::opus)
        writer = createOpusWriter (stream.get(), encoding, metadata, problem);
    else
        writer = createJuceWriter (format, stream.get(), sampleRate, metadata);

    if (writer == nullptr)
    {
        // The stream was given writeResult, so it goes first: the reason set on the next line is
        // then the last thing stored there. JUCE's formats give no reason of their own, hence the
        // general text.
        stream.reset();
        writeResult = juce::Result::fail (problem.isNotEmpty() ? problem : "the " + describe (format, encoding) + " writer could not be set up");
        return nullptr;
    }

    // Comes only after the null check. The writer deletes the stream in its destructor, so keeping
    // it here as well would delete it twice.
    stream.release(); // the writer owns the stream now
    return writer;
}
} // namespace render
