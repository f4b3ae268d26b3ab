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
    ogg
};

/** "wav16", "flac24", "ogg", ... (the --format names), or empty. */
std::optional<OutputFormat> formatNamed (const juce::String& name);

/** The format a file's extension implies: .wav 24-bit, .flac 24-bit, .ogg Vorbis; or empty. */
std::optional<OutputFormat> formatForExtension (const juce::String& extension);

/** The extension a format's files have: ".wav", ".flac" or ".ogg". */
juce::String extensionOf (OutputFormat);

/** "WAV 24-bit", "FLAC 16-bit", "Ogg Vorbis 192 kbps", ... */
juce::String describe (OutputFormat);

/** Every --format name, in the order of the format table. */
juce::StringArray formatNames();

/** The extensions of the formats, each once: ".wav", ".flac", ".ogg". */
juce::StringArray outputExtensions();

/** The sample rates the renderer writes: 44100, 48000 and 96000 Hz. */
std::vector<double> supportedRates();
bool isSupportedRate (double sampleRate);

/** A stereo writer of the format onto a new file, or null when it cannot be created. Every write
    to the file is checked, up to the last buffer and the header that the writer writes when it
    is deleted: writeResult holds the first failure once the writer is gone.
*/
std::unique_ptr<juce::AudioFormatWriter> createWriter (OutputFormat,
                                                       const juce::File&,
                                                       double sampleRate,
                                                       const juce::StringPairArray& metadata,
                                                       juce::Result& writeResult);
} // namespace render
