#pragma once

#include <juce_core/juce_core.h>

/** The Kestrova.vst3 bundle this build produced. */
inline juce::File builtModule()
{
    return juce::File (KESTROVA_VST3_PATH);
}
