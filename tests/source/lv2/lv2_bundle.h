#pragma once

#include "plugin_host.h"

/** The Kestrova.lv2 bundle this build produced, and its permanent URI. */
namespace lv2_bundle
{
inline const juce::String uri { KESTROVA_LV2_URI };

inline juce::File built()
{
    return juce::File (KESTROVA_LV2_BUNDLE);
}

/** An instance loaded through JUCE's LV2 hosting from the folder that holds the built bundle. */
inline std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize, juce::String& error)
{
    return plugin_host::loadLv2Plugin (built().getParentDirectory(), uri, sampleRate, blockSize, error);
}
} // namespace lv2_bundle
