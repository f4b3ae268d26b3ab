#pragma once

#include "module_path.h"
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <functional>

/** The built plug-in loaded as a host loads it, by a loader (the VST3 module or the LV2 bundle),
    prepared for blocks of up to largestBlock with a transport of its own, and released when it
    goes. A load that fails is a test failure, and leaves plugin empty.
*/
struct LoadedPlugin
{
    using Loader = std::function<std::unique_ptr<juce::AudioPluginInstance> (double sampleRate, int blockSize, juce::String& error)>;

    LoadedPlugin (const Loader& load, double sampleRate, int blockSize, int largestBlock)
    {
        juce::String error;
        plugin = load (sampleRate, blockSize, error);

        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return;
        }

        plugin->setPlayHead (&transport);
        plugin->prepareToPlay (sampleRate, largestBlock);
    }

    ~LoadedPlugin()
    {
        if (plugin != nullptr)
        {
            plugin->releaseResources();
            plugin->setPlayHead (nullptr);
        }
    }

    /** Renders numSamples in blocks of the given size and returns the left and right channels. */
    juce::AudioBuffer<float> render (int numSamples, int blockSize) { return plugin_host::render (*plugin, transport, numSamples, blockSize); }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    plugin_host::Transport transport;

    JUCE_DECLARE_NON_COPYABLE (LoadedPlugin)
};

/** A test with the built plug-in loaded by the loader its test class gives, at 48 kHz in
    480-sample blocks.
*/
class HostedPluginTest : public testing::Test, protected LoadedPlugin
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480;

protected:
    explicit HostedPluginTest (const Loader& loader) : LoadedPlugin (loader, sampleRate, blockSize, blockSize) {}

    void SetUp() override { ASSERT_NE (plugin, nullptr); }

    /** Renders numSamples in host-sized blocks and returns the left and right channels. */
    juce::AudioBuffer<float> render (int numSamples) { return LoadedPlugin::render (numSamples, blockSize); }
};

/** The built Kestrova.vst3 loaded through JUCE's VST3 hosting, as a DAW loads it. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltModule (double sampleRate, int blockSize, juce::String& error)
{
    return plugin_host::loadPlugin (builtModule(), sampleRate, blockSize, error);
}
