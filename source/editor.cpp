#include "editor.h"

namespace
{
const juce::Colour backgroundColour { 0xff1e1e23 };
const juce::Colour hintColour { 0xff808080 };

constexpr int margin = 24;
constexpr int controlX = 132;
constexpr int captionWidth = 96;
constexpr int firstRowY = 154;
constexpr int rowSpacing = 48;
constexpr int rowHeight = 28;

struct Band
{
    float upperLimitHz;
    const char* text;
};

// Each boundary belongs to the band above it; the last band takes everything that is left.
constexpr Band bands[] = {
    { 4.0f, "Delta - deep sleep" },
    { 8.0f, "Theta - meditation" },
    { 13.0f, "Alpha - calm" },
    { 30.0f, "Beta - focus" },
};

const char* bandTextFor (float hz)
{
    for (const auto& band : bands)
        if (hz < band.upperLimitHz)
            return band.text;

    return "Gamma";
}

juce::Font plainFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
#else
    return juce::Font (height);
#endif
}
} // namespace

//==============================================================================
OrlaneAudioProcessorEditor::OrlaneAudioProcessorEditor (OrlaneAudioProcessor& p)
    : AudioProcessorEditor (&p),
      audioProcessor (p)
{
    fillPresetBox();
    addAndMakeVisible (presetBox);

    presetLabel.setText ("Preset", juce::dontSendNotification);
    addAndMakeVisible (presetLabel);

    bandLabel.setJustificationType (juce::Justification::centred);
    bandLabel.setColour (juce::Label::textColourId, accentColour);
    bandLabel.setFont (plainFont (15.0f));
    addAndMakeVisible (bandLabel);

    setupRow (toneRow, "baseFreq", "Tone", " Hz");
    setupRow (binauralRow, "binauralFreq", "Binaural", " Hz");
    setupRow (levelRow, "levelDb", "Level", " dB");

    // A restore from before this window existed has nothing left to deliver to it, so its mark
    // must not swallow a later pick.
    audioProcessor.takeRestoredPreset();

    if (audioProcessor.parameters.getParameter ("preset") != nullptr)
        presetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (audioProcessor.parameters, "preset", presetBox);

    presetBox.onChange = [this]
    { applyPresetFromBox(); };
    binauralRow.slider.onValueChange = [this]
    { updateBandLabel(); };

    updateBandLabel();
    setSize (540, 330);
}

OrlaneAudioProcessorEditor::~OrlaneAudioProcessorEditor()
{
    presetBox.onChange = nullptr;
    binauralRow.slider.onValueChange = nullptr;
}

void OrlaneAudioProcessorEditor::fillPresetBox()
{
    if (auto* preset = dynamic_cast<juce::AudioParameterChoice*> (audioProcessor.parameters.getParameter ("preset")))
        presetBox.addItemList (preset->choices, 1);
}

void OrlaneAudioProcessorEditor::setupRow (SliderRow& row,
                                           const juce::String& parameterID,
                                           const juce::String& caption,
                                           const juce::String& suffix)
{
    row.slider.setSliderStyle (juce::Slider::LinearHorizontal);
    row.slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 76, 24);
    row.slider.setTextValueSuffix (suffix);
    row.slider.setColour (juce::Slider::thumbColourId, accentColour);
    row.slider.setColour (juce::Slider::trackColourId, accentColour.withAlpha ((juce::uint8) 0xa6));
    addAndMakeVisible (row.slider);

    row.label.setText (caption, juce::dontSendNotification);
    row.label.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (row.label);

    if (audioProcessor.parameters.getParameter (parameterID) != nullptr)
        row.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.parameters, parameterID, row.slider);
}

//==============================================================================
void OrlaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    g.setColour (juce::Colours::white);
    g.setFont (plainFont (22.0f));
    g.drawFittedText ("Orlane - Free", 20, 12, getWidth() - 40, 30, juce::Justification::centred, 1, 0.0f);

    g.setColour (hintColour);
    g.setFont (plainFont (12.0f));
    g.drawFittedText ("Use stereo headphones at a comfortable volume.", 20, getHeight() - 28, getWidth() - 40, 18, juce::Justification::centred, 1, 0.0f);
}

void OrlaneAudioProcessorEditor::resized()
{
    const auto controlWidth = getWidth() - 162;

    presetLabel.setBounds (margin, 66, captionWidth, 30);
    presetBox.setBounds (controlX, 66, controlWidth, 30);
    bandLabel.setBounds (margin, 108, getWidth() - 2 * margin, 24);

    auto y = firstRowY;

    for (auto* row : { &toneRow, &binauralRow, &levelRow })
    {
        row->label.setBounds (margin, y, captionWidth, rowHeight);
        row->slider.setBounds (controlX, y, controlWidth, rowHeight);
        y += rowSpacing;
    }
}

//==============================================================================
void OrlaneAudioProcessorEditor::applyPresetFromBox()
{
    const auto index = juce::jlimit (0, (int) presetTable.size() - 1, presetBox.getSelectedItemIndex());
    // A restore running on another thread sets the beat itself. The lock is only tried: this
    // handler can run inside the preset parameter's notification, which a restore also enters.
    const juce::ScopedTryLock lock (audioProcessor.presetChangeLock);

    if (! lock.isLocked())
        return;

    // The box may still be catching up with a preset that a restore has since replaced; it
    // follows the restored one next, so only a selection that matches the parameter acts.
    if (presetParameterIndex() != index)
        return;

    // A restored project already holds the beat it was saved with; only a pick by the user or
    // the host's automation moves it to the preset's beat.
    if (audioProcessor.takeRestoredPreset() == index)
        return;

    if (auto* beat = audioProcessor.parameters.getParameter ("binauralFreq"))
        beat->setValueNotifyingHost (beat->convertTo0to1 (presetTable[(size_t) index].beatHz));
}

int OrlaneAudioProcessorEditor::presetParameterIndex() const
{
    if (auto* preset = audioProcessor.parameters.getParameter ("preset"))
        return juce::roundToInt (preset->convertFrom0to1 (preset->getValue()));

    return presetBox.getSelectedItemIndex();
}

void OrlaneAudioProcessorEditor::updateBandLabel()
{
    const auto hz = (float) binauralRow.slider.getValue();
    const auto text = juce::String (bandTextFor (hz)) + "  (" + juce::String (hz, 1) + " Hz)";
    bandLabel.setText (text, juce::dontSendNotification);
}
