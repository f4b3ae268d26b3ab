/*
 * Shows one line of text on a filled strip, where a single problem flag picks both the text colour
 * in show() and the background in paint().
 */
#include "status_line.h"

namespace
{
const juce::Colour lineColour { 0xff1a1a1f };
const juce::Colour textColour { 0xffa8a8b0 };
const juce::Colour problemTextColour { 0xffffffff };
} // namespace

const juce::Colour StatusLine::problemColour { 0xff9e3a2e };

StatusLine::StatusLine()
{
    label.setMinimumHorizontalScale (0.7f);
    addAndMakeVisible (label);
    show ({}, false);
}

void StatusLine::show (const juce::String& text, bool isProblem)
{
    // Set before repaint(), because paint() takes the background from it.
    problem = isProblem;
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, problem ? problemTextColour : textColour);
    repaint();
}

void StatusLine::paint (juce::Graphics& g)
{
    g.fillAll (problem ? problemColour : lineColour);
}

void StatusLine::resized()
{
    label.setBounds (getLocalBounds().reduced (6, 0));
}
