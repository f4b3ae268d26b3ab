#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

//==============================================================================
/** Draws a ring around whichever control inside its parent has the keyboard focus, so that a
    listener who moves with Tab sees where the keys go. It lies over the parent's children and
    takes no clicks.
*/
class FocusRing : public juce::Component,
                  private juce::FocusChangeListener
{
public:
    explicit FocusRing (juce::Colour colour);
    ~FocusRing() override;

    /** Places the ring again, for when the controls moved. */
    void follow();

    void paint (juce::Graphics&) override;

    /** Lets Tab reach every control inside a component (sliders, boxes and buttons), and nothing
        else: a slider's text box is reached through its slider, a label not at all.
    */
    static void letTheKeysReachEveryControl (juce::Component& top);

private:
    void globalFocusChanged (juce::Component* focused) override;

    juce::Colour colour;
    juce::Component::SafePointer<juce::Component> focusedControl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusRing)
};
