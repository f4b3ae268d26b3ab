/*
 * Shows the state last passed to update() as two labels and a thin progress line. update() writes
 * the texts at once but keeps the progress as a fraction from 0 to 1, which paint() later turns
 * into a width. Both take the line's place from progressArea(), so the part repainted is the part
 * drawn.
 */
#include "session_panel.h"

#include "transport_bar.h"

namespace
{
const juce::Colour panelColour { 0xff1e1e23 };
const juce::Colour textColour { 0xffd8d8d8 };
const juce::Colour trackColour { 0xff3a3a44 };
const juce::Colour progressColour { 0xff4fd1c5 };
} // namespace

SessionPanel::SessionPanel()
{
    openButton.onClick = [this]
    {
        if (onOpen != nullptr)
            onOpen();
    };
    addAndMakeVisible (openButton);

    for (auto* label : { &nameLabel, &infoLabel })
    {
        label->setColour (juce::Label::textColourId, textColour);
        addAndMakeVisible (*label);
    }

    infoLabel.setJustificationType (juce::Justification::centredRight);
    update ({});
}

void SessionPanel::update (const State& state)
{
    if (state.sessionName.isEmpty())
    {
        nameLabel.setText ("No session: the window's settings play", juce::dontSendNotification);
        infoLabel.setText ({}, juce::dontSendNotification);
        progress = 0.0;
    }
    else
    {
        nameLabel.setText (state.sessionName, juce::dontSendNotification);
        // The time left is rounded up, so it reaches zero only at the end: 59.2 of 60 seconds
        // played leaves 0.8, shown as 1.
        infoLabel.setText (TransportBar::formatTime (std::ceil (state.lengthSeconds - state.elapsedSeconds)) + " left   "
                               + juce::String (state.beatHz, 1) + " Hz, " + state.bandName,
                           juce::dontSendNotification);
        // A length of zero gives no progress instead of a division by zero; 90 of 360 seconds
        // gives 0.25.
        progress = state.lengthSeconds > 0.0 ? juce::jlimit (0.0, 1.0, state.elapsedSeconds / state.lengthSeconds) : 0.0;
    }

    repaint (progressArea());
}

juce::Rectangle<int> SessionPanel::progressArea() const
{
    // In a strip 64 high, the line runs from y 55 to 59.
    return getLocalBounds().reduced (10, 0).removeFromBottom (14).withSizeKeepingCentre (getWidth() - 20, 4);
}

void SessionPanel::paint (juce::Graphics& g)
{
    g.fillAll (panelColour);

    const auto line = progressArea().toFloat();
    g.setColour (trackColour);
    g.fillRoundedRectangle (line, 2.0f);
    g.setColour (progressColour);
    g.fillRoundedRectangle (line.withWidth (line.getWidth() * static_cast<float> (progress)), 2.0f);
}

void SessionPanel::resized()
{
    auto area = getLocalBounds().reduced (10, 0);
    // The progress line's 14 pixels come off first, so the controls stay clear of it. At a height
    // of 64 the row is centred at y 11, then moved down to 15.
    area.removeFromBottom (14);
    auto row = area.withSizeKeepingCentre (area.getWidth(), 28).translated (0, 4);
    openButton.setBounds (row.removeFromLeft (96));
    row.removeFromLeft (8);
    infoLabel.setBounds (row.removeFromRight (240));
    nameLabel.setBounds (row);
}
