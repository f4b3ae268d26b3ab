#pragma once

#include "sound_ranges.h"

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The strip under the transport: the app's volume and mute, which no session changes, and the
    noise bed (off, white, pink or brown) with its level.
*/
class SoundBar : public juce::Component
{
public:
    SoundBar();

    struct Settings
    {
        double volumeDb = 0.0;
        bool muted = false;
        juce::String noiseColour = sound_ranges::noiseColours()[0];
        double noiseDb = sound_ranges::defaultNoiseDb;
    };

    /** Shows the settings without calling onChange. */
    void show (const Settings& settings);
    Settings current() const;

    std::function<void (const Settings&)> onChange;

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int height = 40;

private:
    void changed();

    juce::Label volumeLabel { {}, "Volume" };
    juce::Slider volumeSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };
    juce::ToggleButton muteButton { "Mute" };
    juce::Label noiseLabel { {}, "Noise" };
    juce::ComboBox noiseBox;
    juce::Slider noiseSlider { juce::Slider::LinearHorizontal, juce::Slider::TextBoxRight };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundBar)
};
