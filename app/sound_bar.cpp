/*
 * Lets the listener set volume, mute, noise colour and noise level, with the controls themselves
 * holding the values. show() writes settings into them silently, current() reads them back, and a
 * change made by the user goes through changed(), which hands the complete settings to onChange.
 */
#include "sound_bar.h"

namespace
{
const juce::Colour barColour { 0xff222228 };
const juce::Colour textColour { 0xffd8d8d8 };
const juce::Colour accentColour { 0xff4fd1c5 };

void setUpDecibelSlider (juce::Slider& slider, const sound_ranges::Range& range)
{
    // Levels move in steps of half a decibel, and the text box is read-only, so none can be typed.
    slider.setRange (range.minimum, range.maximum, 0.5);
    slider.setTextValueSuffix (" dB");
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, true, 58, 20);
    slider.setColour (juce::Slider::thumbColourId, accentColour);
    slider.setColour (juce::Slider::trackColourId, accentColour.withAlpha ((juce::uint8) 0xa6));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}
} // namespace

SoundBar::SoundBar()
{
    setUpDecibelSlider (volumeSlider, sound_ranges::volumeDb);
    setUpDecibelSlider (noiseSlider, sound_ranges::noiseDb);

    const auto& colours = sound_ranges::noiseColours();

    // Ids are the list index plus 1, because a ComboBox keeps 0 for no selection. Only the shown
    // text is capitalised; the settings keep the list's spelling.
    for (int i = 0; i < colours.size(); ++i)
        noiseBox.addItem (colours[i].substring (0, 1).toUpperCase() + colours[i].substring (1), i + 1);

    for (auto* label : { &volumeLabel, &noiseLabel })
    {
        label->setColour (juce::Label::textColourId, textColour);
        label->setJustificationType (juce::Justification::centredRight);
    }

    muteButton.setColour (juce::ToggleButton::textColourId, textColour);
    muteButton.setColour (juce::ToggleButton::tickColourId, accentColour);

    volumeSlider.onValueChange = [this]
    { changed(); };
    noiseSlider.onValueChange = [this]
    { changed(); };
    muteButton.onClick = [this]
    { changed(); };
    noiseBox.onChange = [this]
    { changed(); };

    for (auto* child : std::initializer_list<juce::Component*> { &volumeLabel, &volumeSlider, &muteButton, &noiseLabel, &noiseBox, &noiseSlider })
        addAndMakeVisible (*child);

    // Gives the controls their default settings without calling onChange.
    show ({});
}

void SoundBar::show (const Settings& settings)
{
    volumeSlider.setValue (settings.volumeDb, juce::dontSendNotification);
    muteButton.setToggleState (settings.muted, juce::dontSendNotification);
    // A colour not in the list has index -1, which is raised to 0 and so selects the first entry,
    // id 1.
    noiseBox.setSelectedId (juce::jmax (0, sound_ranges::noiseColours().indexOf (settings.noiseColour)) + 1, juce::dontSendNotification);
    noiseSlider.setValue (settings.noiseDb, juce::dontSendNotification);
    noiseSlider.setEnabled (settings.noiseColour != sound_ranges::noiseColours()[0]);
}

SoundBar::Settings SoundBar::current() const
{
    // Reverses the id: 3 gives index 2. With nothing selected, 0 would give -1, so the first
    // colour is used.
    return { volumeSlider.getValue(), muteButton.getToggleState(), sound_ranges::noiseColours()[juce::jmax (0, noiseBox.getSelectedId() - 1)], noiseSlider.getValue() };
}

void SoundBar::changed()
{
    // The level can be moved only while a colour other than the list's first is chosen. A disabled
    // slider keeps its value, which is still passed on.
    noiseSlider.setEnabled (current().noiseColour != sound_ranges::noiseColours()[0]);

    if (onChange != nullptr)
        onChange (current());
}

void SoundBar::paint (juce::Graphics& g)
{
    g.fillAll (barColour);
}

void SoundBar::resized()
{
    auto area = getLocalBounds().reduced (10, 8);
    volumeLabel.setBounds (area.removeFromLeft (54));
    volumeSlider.setBounds (area.removeFromLeft (136));
    area.removeFromLeft (6);
    muteButton.setBounds (area.removeFromLeft (60));
    noiseLabel.setBounds (area.removeFromLeft (44));
    area.removeFromLeft (4);
    noiseBox.setBounds (area.removeFromLeft (72));
    area.removeFromLeft (4);
    // The noise slider takes what is left: the other controls and gaps use 380 pixels and the
    // margins 20, so a bar 600 wide leaves it 200.
    noiseSlider.setBounds (area);
}
