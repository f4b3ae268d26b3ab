#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** JUCE's dark look with two changes for the app: an alert's icon sits inside its box (JUCE's
    own lets it run off the top-left corner), and dialogs are dark like the window.
*/
class AppLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AppLookAndFeel();

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    static const juce::Colour dialogColour;
    /** The ring around the control that has the keyboard focus. */
    static const juce::Colour focusColour;

private:
    static juce::Path iconOf (juce::MessageBoxIconType type, juce::Rectangle<float> area);
};
