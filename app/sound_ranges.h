#pragma once

#include "noise_facts.h"

#include <juce_core/juce_core.h>

//==============================================================================
/** The ranges of the app's own sound settings, shared by the window, the command line and the
    settings file.
*/
namespace sound_ranges
{
struct Range
{
    double minimum, maximum;

    bool contains (double value) const { return value >= minimum && value <= maximum; }
    double clamp (double value) const { return value < minimum ? minimum : (value > maximum ? maximum : value); }
};

/** The app's volume, applied after everything else; a session never changes it. */
constexpr Range volumeDb { -60.0, 0.0 };

/** The noise bed's RMS level, as kestrova-render's --noise-db and a session take it. */
constexpr Range noiseDb { noise_and_fades::noiseLevel.minimum, noise_and_fades::noiseLevel.maximum };
constexpr double defaultNoiseDb = noise_and_fades::noiseLevel.defaultValue;

/** The noise bed's colours as the settings, the window and the command line name them, in the
    order of noise_and_fades::NoiseColour; the first is no noise.
*/
inline const juce::StringArray& noiseColours()
{
    static const juce::StringArray words (noise_and_fades::noiseColourWords.data(), (int) noise_and_fades::noiseColourWords.size());
    return words;
}

/** The colour one of noiseColours() names; no noise for any other word. */
inline noise_and_fades::NoiseColour noiseColourOf (const juce::String& word)
{
    return noise_and_fades::noiseColourNamed (word.toStdString()).value_or (noise_and_fades::NoiseColour::none);
}
} // namespace sound_ranges
