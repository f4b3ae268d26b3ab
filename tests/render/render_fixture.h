#pragma once

#include "module_path.h"
#include "temporary_folder.h"
#include "tone_analysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>

/** Runs the built kestrova-render as a process in a scratch folder and reads what it wrote. */
struct RendererRun
{
    int exitCode = -1;
    juce::String out, err;
};

class RenderFolder
{
public:
    ~RenderFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

    juce::File writeText (const juce::String& name, const juce::String& text) const
    {
        const auto target = file (name);
        target.replaceWithText (text);
        return target;
    }

    /** Runs the renderer with the built module (unless the arguments name one), in this folder,
        after shell commands that set up its process (limits, signals), if given. Its standard
        output is read back unless stdoutRedirect sends it elsewhere (">/dev/full", ">&-").
    */
    RendererRun run (juce::StringArray args, const juce::String& shellSetup = {}, const juce::String& stdoutRedirect = {}) const
    {
        if (! args.contains ("--plugin"))
        {
            args.insert (0, builtModule().getFullPathName());
            args.insert (0, "--plugin");
        }

        juce::String command = "cd " + quoted (folder.getFullPathName()) + " && " + shellSetup + quoted (KESTROVA_RENDER_PATH);

        for (const auto& arg : args)
            command << " " << quoted (arg);

        const auto outFile = folder.getSiblingFile (folder.getFileName() + ".out");
        const auto errFile = folder.getSiblingFile (folder.getFileName() + ".err");
        command << " " << (stdoutRedirect.isNotEmpty() ? stdoutRedirect : ">" + quoted (outFile.getFullPathName())) << " 2>" << quoted (errFile.getFullPathName());

        RendererRun result;
        const auto status = std::system (command.toRawUTF8());
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        result.out = outFile.loadFileAsString();
        result.err = errFile.loadFileAsString();
        outFile.deleteFile();
        errFile.deleteFile();
        return result;
    }

    /** The names of the files in the folder, hidden ones included. */
    juce::StringArray fileNames() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }

    static juce::String quoted (const juce::String& text) { return "'" + text.replace ("'", "'\\''") + "'"; }

    const juce::File folder = makeTemporaryFolder ("kestrova-render-test");
};

/** A decoded audio file. */
struct Decoded
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::String formatName;
};

inline std::optional<Decoded> decodeWithJuce (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return std::nullopt;

    Decoded decoded;
    decoded.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&decoded.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    decoded.sampleRate = reader->sampleRate;
    decoded.bitsPerSample = (int) reader->bitsPerSample;
    decoded.floatingPoint = reader->usesFloatingPointData;
    decoded.formatName = reader->getFormatName();
    return decoded;
}

/** Decodes an MP3 or Opus file with one of Debian's decoders, through a float WAV file beside it
    (removed again). mpg123 and opusdec give exactly the samples encoded: they take the LAME
    tag's delay and padding and Opus's pre-skip and end off. sox reads MP3 through libmad in
    whole frames, the encoder's delay and padding included. formatName names the file's format.
*/
inline std::optional<Decoded> decodeWith (const juce::String& decoder, const juce::File& file)
{
    const auto wav = file.getSiblingFile ("." + file.getFileName() + ".decoded.wav");
    const auto in = RenderFolder::quoted (file.getFullPathName()), out = RenderFolder::quoted (wav.getFullPathName());
    const std::map<juce::String, juce::String> commands {
        { "mpg123", "mpg123 --quiet --encoding f32 -w " + out + " " + in },
        { "opusdec", "opusdec --quiet --float " + in + " " + out },
        { "sox", "sox " + in + " -e floating-point -b 32 " + out },
    };

    if (commands.count (decoder) == 0 || std::system ((commands.at (decoder) + " 2>/dev/null").toRawUTF8()) != 0)
        return std::nullopt;

    auto decoded = decodeWithJuce (wav);
    wav.deleteFile();

    if (decoded)
        decoded->formatName = file.hasFileExtension ("mp3") ? "MP3 file" : "Ogg Opus file";

    return decoded;
}

/** Decodes any file the renderer writes: MP3 with mpg123, Opus with opusdec, the rest with JUCE. */
inline std::optional<Decoded> decode (const juce::File& file)
{
    if (file.hasFileExtension ("mp3"))
        return decodeWith ("mpg123", file);

    if (file.hasFileExtension ("opus"))
        return decodeWith ("opusdec", file);

    return decodeWithJuce (file);
}

/** The frequency of one channel between two times, by zero crossings. */
inline double frequencyBetween (const Decoded& decoded, int channel, double fromSeconds, double toSeconds)
{
    const auto from = (int) std::lround (fromSeconds * decoded.sampleRate);
    const auto to = std::min (decoded.audio.getNumSamples(), (int) std::lround (toSeconds * decoded.sampleRate));
    const auto hz = tone_analysis::measureFrequency (decoded.audio.getReadPointer (channel, from), (std::size_t) (to - from), decoded.sampleRate);
    return hz.value_or (0.0);
}

inline double rmsDb (const float* samples, int numSamples)
{
    double sum = 0.0;

    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * (double) samples[i];

    return 10.0 * std::log10 (sum / numSamples);
}
