#include "focus_ring.h"

namespace
{
constexpr int ringWidth = 2;

bool isControl (const juce::Component& component)
{
    return dynamic_cast<const juce::Slider*> (&component) != nullptr || dynamic_cast<const juce::ComboBox*> (&component) != nullptr
           || dynamic_cast<const juce::Button*> (&component) != nullptr;
}

void keepOutOfTheTabOrder (juce::Component& component)
{
    for (auto* child : component.getChildren())
    {
        child->setWantsKeyboardFocus (false);
        keepOutOfTheTabOrder (*child);
    }
}
} // namespace

FocusRing::FocusRing (juce::Colour ringColour)
    : colour (ringColour)
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

FocusRing::~FocusRing()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void FocusRing::letTheKeysReachEveryControl (juce::Component& top)
{
    for (auto* child : top.getChildren())
    {
        const auto control = isControl (*child);
        child->setWantsKeyboardFocus (control);

        // A control's own parts (a slider's text box, a box's label) are reached through it:
        // the arrow keys move a slider, and space plays and pauses wherever the focus is.
        if (control)
            keepOutOfTheTabOrder (*child);
        else
            letTheKeysReachEveryControl (*child);
    }
}

// The ring goes around the control that holds the focus, or the one its focused part belongs to.
void FocusRing::globalFocusChanged (juce::Component* focused)
{
    auto* parent = getParentComponent();
    auto* control = focused;

    while (control != nullptr && control != parent && ! isControl (*control))
        control = control->getParentComponent();

    focusedControl = control != nullptr && parent != nullptr && parent->isParentOf (control) ? control : nullptr;
    follow();
}

void FocusRing::follow()
{
    auto* parent = getParentComponent();

    if (focusedControl == nullptr || parent == nullptr || ! focusedControl->isShowing())
    {
        setVisible (false);
        return;
    }

    setBounds (parent->getLocalArea (focusedControl->getParentComponent(), focusedControl->getBounds()).expanded (ringWidth + 1));
    setVisible (true);
    toFront (false);
}

void FocusRing::paint (juce::Graphics& g)
{
    g.setColour (colour);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (ringWidth / 2.0f), 4.0f, (float) ringWidth);
}
