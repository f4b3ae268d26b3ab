#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Loads a built VST3 module or LV2 bundle through JUCE's hosting and plays it the way a DAW does. */
namespace plugin_host
{
/** A transport that a test or tool switches between playing and stopped. */
class Transport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;

    void advance (int numSamples);

    bool playing = true;

private:
    juce::int64 samplePosition = 0;
};

/** Creates an instance of the first plug-in class in the module, or reports why it could not. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& module,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error);

/** The library file that loadPlugin() loads from a module: the shared library inside a bundle
    folder, where JUCE's VST3 hosting looks for it, or the module itself when it is a file.
*/
juce::File moduleLibrary (const juce::File& module);

/** Creates an instance of the LV2 plug-in with the given URI, looking for it in the bundles
    inside a folder (one entry of an LV2 path, such as ~/.lv2), or reports why it could not.
    LV2 hosts take the first bundle found for a URI, and JUCE's hosting always looks in the
    per-user and system folders first: a copy installed there hides the one in the folder.
*/
std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::File& folder,
                                                          const juce::String& uri,
                                                          double sampleRate,
                                                          int blockSize,
                                                          juce::String& error);

/** The host-side parameter for a parameter ID of the plug-in ("baseFreq"), or null. */
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& parameterID);

/** Sets a parameter from its plain value as the plug-in would show it (hertz, decibels, or a
    choice's index or name). False when the parameter does not exist.
*/
bool setParameter (juce::AudioProcessor& plugin, const juce::String& parameterID, const juce::String& plainValue);

/** Plays numSamples through a prepared plug-in in consecutive blocks of blockSize (the last one
    shorter if need be), advancing the transport, and returns the stereo output.
*/
juce::AudioBuffer<float> render (juce::AudioProcessor& plugin, Transport& transport, int numSamples, int blockSize);
} // namespace plugin_host
