#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>
#include <vector>

namespace render
{
/** The file formats the renderer writes. */
enum class OutputFormat
{
    wav16,
    wav24,
    wav32f,
    flac16,
    flac24,
    ogg,
    mp3,
    opus
};

/** How the lossy formats that offer a choice encode: MP3 in VBR at a quality, or at a constant
    bit rate; Opus at a target bit rate. Empty values take the format's defaults.
*/
struct Encoding
{
    std::optional<int> bitrateKbps; // MP3: a constant bit rate instead of VBR; Opus: its target
    std::optional<int> quality; // MP3's VBR quality: 0 (best) to 9
};

/** MP3's VBR qualities, as LAME's -V takes them: 0 is the best and largest. */
struct Mp3Quality
{
    static constexpr int best = 0, lowest = 9, standard = 2;
};

/** Opus's bit rates for a stereo stream, in kbps: the default and the range libopus takes. */
struct OpusBitrate
{
    static constexpr int minimum = 6, maximum = 510, standard = 128;
};

/** Every format, in the order a user is offered them. */
std::vector<OutputFormat> allFormats();

/** "wav16", "flac24", "mp3", ... (the --format names), and back, or empty. */
juce::String nameOf (OutputFormat);
std::optional<OutputFormat> formatNamed (const juce::String& name);

/** The format a file's extension implies: .wav 24-bit, .flac 24-bit, .ogg Vorbis, .mp3, .opus;
    or empty.
*/
std::optional<OutputFormat> formatForExtension (const juce::String& extension);

/** The extension a format's files have: ".wav", ".flac", ".ogg", ".mp3" or ".opus". */
juce::String extensionOf (OutputFormat);

/** "WAV", "FLAC", "Ogg Vorbis", "MP3" or "Opus". */
juce::String kindOf (OutputFormat);

/** "WAV 24-bit", "Ogg Vorbis 192 kbps", "MP3 VBR quality 2", "MP3 192 kbps", "Opus 128 kbps", ... */
juce::String describe (OutputFormat, const Encoding& = {});

/** Every --format name, in the order of the format table. */
juce::StringArray formatNames();

/** The extensions of the formats, each once: ".wav", ".flac", ".ogg", ".mp3", ".opus". */
juce::StringArray outputExtensions();

/** The sample rates the renderer writes: 44100, 48000 and 96000 Hz. */
std::vector<double> supportedRates();
bool isSupportedRate (double sampleRate);

/** The sample rates a format's files can have, of those: MP3 has no 96 kHz, Opus only 48 kHz. */
std::vector<double> sampleRatesOf (OutputFormat);

/** Whether a format's files can have the rate; and the rates as text, "44100 or 48000". */
bool takesSampleRate (OutputFormat, double sampleRate);
juce::String sampleRatesText (OutputFormat);

/** Whether the format takes a bit rate, a VBR quality, and the bit rates it takes as text
    ("32, 40, ... or 320", "from 6 to 510").
*/
bool takesBitrate (OutputFormat);
bool takesQuality (OutputFormat);
juce::String bitratesText (OutputFormat);

/** The bit rates a dialog offers for the format (MP3's standard rates, a choice of Opus's). */
std::vector<int> offeredBitrates (OutputFormat);

/** Why the encoding does not fit the format (a bit rate it does not take, a quality out of
    range, a bit rate and a quality together), or empty when it fits.
*/
juce::String encodingProblem (OutputFormat, const Encoding&);

/** A stereo writer of the format onto a new file, or null (and writeResult failed) when it
    cannot be created. Every write to the file is checked, up to the last buffer and the header
    that the writer writes when it is deleted: writeResult holds the first failure once the
    writer is gone.
*/
std::unique_ptr<juce::AudioFormatWriter> createWriter (OutputFormat,
                                                       const juce::File&,
                                                       double sampleRate,
                                                       const juce::StringPairArray& metadata,
                                                       juce::Result& writeResult,
                                                       const Encoding& = {});
} // namespace render
