// kestrova-render: plays a Kestrova.vst3 module with a running transport, writes the output to
// a stereo WAV file and prints the measured frequencies and peak level of both channels.

#include "plugin_host.h"
#include "tone_analysis.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>

namespace
{
struct Options
{
    double seconds = 5.0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    juce::File module = plugin_host::defaultModule();
    juce::File output;
    juce::StringPairArray settings;
};

void printUsage()
{
    std::cerr << "usage: kestrova-render [--plugin Kestrova.vst3] [--seconds S] [--sample-rate R]\n"
                 "                       [--block-size N] [--set id=value]... output.wav\n"
                 "  ids: preset (0-2), baseFreq (Hz), binauralFreq (Hz), levelDb (dB)\n";
}

void addSetting (Options& options, const juce::String& idAndValue)
{
    options.settings.set (idAndValue.upToFirstOccurrenceOf ("=", false, false),
                          idAndValue.fromFirstOccurrenceOf ("=", false, false));
}

std::optional<Options> parseOptions (const juce::StringArray& args)
{
    Options options;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto hasValue = i + 1 < args.size();

        if (arg == "--seconds" && hasValue)
            options.seconds = args[++i].getDoubleValue();
        else if (arg == "--sample-rate" && hasValue)
            options.sampleRate = args[++i].getDoubleValue();
        else if (arg == "--block-size" && hasValue)
            options.blockSize = args[++i].getIntValue();
        else if (arg == "--plugin" && hasValue)
            options.module = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (arg == "--set" && hasValue && args[i + 1].contains ("="))
            addSetting (options, args[++i]);
        else if (! arg.startsWith ("--") && options.output == juce::File())
            options.output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
            return std::nullopt;
    }

    const auto valid = options.output != juce::File() && options.seconds > 0.0 && options.sampleRate >= 8000.0
                       && options.blockSize > 0;
    return valid ? std::optional<Options> (options) : std::nullopt;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const Options& options)
{
    plugin_host::Transport transport;
    plugin.setPlayHead (&transport);
    plugin.prepareToPlay (options.sampleRate, options.blockSize);

    const auto totalSamples = juce::roundToInt (options.seconds * options.sampleRate);
    auto output = plugin_host::render (plugin, transport, totalSamples, options.blockSize);

    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return output;
}

bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release(); // the writer owns the stream now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

void printMeasurements (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto samples = static_cast<std::size_t> (audio.getNumSamples());
    const char* names[] = { "left", "right" };

    for (int channel = 0; channel < 2; ++channel)
    {
        const auto* data = audio.getReadPointer (channel);
        const auto frequency = tone_analysis::measureFrequency (data, samples, sampleRate);
        const auto peak = tone_analysis::peakLevel (data, samples);

        std::cout << names[channel] << ": ";

        if (frequency)
            std::cout << juce::String (*frequency, 3) << " Hz";
        else
            std::cout << "no tone";

        std::cout << ", peak " << juce::String (juce::Decibels::gainToDecibels (peak, -200.0f), 2) << " dBFS\n";
    }
}

int run (const Options& options)
{
    juce::String error;
    auto plugin = plugin_host::loadPlugin (options.module, options.sampleRate, options.blockSize, error);

    if (plugin == nullptr)
    {
        std::cerr << "kestrova-render: " << error << "\n";
        return 1;
    }

    for (const auto& id : options.settings.getAllKeys())
    {
        if (! plugin_host::setParameter (*plugin, id, options.settings[id]))
        {
            std::cerr << "kestrova-render: no parameter \"" << id << "\"\n";
            return 2;
        }
    }

    const auto audio = render (*plugin, options);

    if (! writeWav (audio, options.sampleRate, options.output))
    {
        std::cerr << "kestrova-render: cannot write " << options.output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << options.output.getFullPathName() << " (" << options.seconds << " s at "
              << options.sampleRate << " Hz)\n";
    printMeasurements (audio, options.sampleRate);
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto options = parseOptions (args);

    if (! options)
    {
        printUsage();
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return run (*options);
}
