#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** The line at the foot of the window: the audio output the app plays on, or, on a warning
    colour, what is wrong.
*/
class StatusLine : public juce::Component
{
public:
    StatusLine();

    void show (const juce::String& text, bool isProblem);

    void paint (juce::Graphics&) override;
    void resized() override;

    static constexpr int height = 24;
    static const juce::Colour problemColour;

private:
    juce::Label label;
    bool problem = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLine)
};
