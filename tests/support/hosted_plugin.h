#pragma once

#include "module_path.h"
#include "plugin_host.h"

#include <gtest/gtest.h>

#include <functional>

/** A test with the built plug-in loaded as a host loads it, by the loader its test class gives
    (the VST3 module or the LV2 bundle), prepared at 48 kHz in 480-sample blocks with a
    transport of its own, and released after the test.
*/
class HostedPluginTest : public testing::Test
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 480;

protected:
    using Loader = std::function<std::unique_ptr<juce::AudioPluginInstance> (double sampleRate, int blockSize, juce::String& error)>;

    explicit HostedPluginTest (Loader loaderToUse) : loader (std::move (loaderToUse)) {}

    void SetUp() override
    {
        juce::String error;
        plugin = loader (sampleRate, blockSize, error);
        ASSERT_NE (plugin, nullptr) << error;
        plugin->setPlayHead (&transport);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
        {
            plugin->releaseResources();
            plugin->setPlayHead (nullptr);
        }
    }

    /** Renders numSamples in host-sized blocks and returns the left and right channels. */
    juce::AudioBuffer<float> render (int numSamples) { return plugin_host::render (*plugin, transport, numSamples, blockSize); }

    Loader loader;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    plugin_host::Transport transport;
};

/** The built Kestrova.vst3 loaded through JUCE's VST3 hosting, as a DAW loads it. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltModule (double sampleRate, int blockSize, juce::String& error)
{
    return plugin_host::loadPlugin (builtModule(), sampleRate, blockSize, error);
}
