/*
 * Builds the plug-in window and carries a change of preset over to the beat. Picks in the box's
 * popup and changes reported by the preset parameter both end in requestPreset, which stores the
 * request in one atomic slot and triggers an asynchronous update. The message thread then takes
 * the request out and sets the beat under the processor's presetChangeLock. A beat change or a
 * completed state restore in between makes the request void.
 */
#include "editor.h"

namespace
{
const juce::Colour backgroundColour { 0xff1e1e23 };
const juce::Colour hintColour { 0xff808080 };

constexpr int margin = 24;
constexpr int controlX = 132;
constexpr int captionWidth = 96;
// The rows start at 154, 202 and 250, so the last ends at 278, above the hint that paint() draws
// at 302 in a window 330 high.
constexpr int firstRowY = 154;
constexpr int rowSpacing = 48;
constexpr int rowHeight = 28;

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
    // The items must exist before the attachment is made below, because it selects one of them
    // from the parameter's value straight away.
    fillPresetBox();
    addAndMakeVisible (presetBox);

    presetLabel.setText ("Preset", juce::dontSendNotification);
    addAndMakeVisible (presetLabel);

    bandLabel.setJustificationType (juce::Justification::centred);
    bandLabel.setColour (juce::Label::textColourId, accentColour);
    bandLabel.setFont (plainFont (15.0f));
    addAndMakeVisible (bandLabel);

    setupRow (toneRow, plugin_facts::tone.id, "Tone", juce::String (" ") + plugin_facts::tone.unit);
    setupRow (binauralRow, plugin_facts::beat.id, "Binaural", juce::String (" ") + plugin_facts::beat.unit);
    setupRow (levelRow, plugin_facts::level.id, "Level", juce::String (" ") + plugin_facts::level.unit);

    presetParameter = audioProcessor.parameters.getParameter (plugin_facts::presetId);
    beatParameter = audioProcessor.parameters.getParameter (plugin_facts::beat.id);

    if (presetParameter != nullptr)
    {
        presetAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (audioProcessor.parameters, plugin_facts::presetId, presetBox);
        presetParameter->addListener (this);
    }

    if (beatParameter != nullptr)
        beatParameter->addListener (this);

    binauralRow.slider.onValueChange = [this]
    { updateBandLabel(); };

    // setupRow's attachment moved the slider before the callback above was set, so the label is
    // filled once here.
    updateBandLabel();
    // Setting the size calls resized(), so it comes after the children are set up.
    setSize (540, 330);
}

OrlaneAudioProcessorEditor::~OrlaneAudioProcessorEditor()
{
    // Once removed, the parameters cannot be calling in from another thread.
    if (presetParameter != nullptr)
        presetParameter->removeListener (this);

    if (beatParameter != nullptr)
        beatParameter->removeListener (this);

    // Comes after the listeners are removed; the other way round, a late parameter change could
    // trigger a new update after the cancel.
    cancelPendingUpdate();
    // The callback holds a plain pointer to this window, so it must not run while the members are
    // being destroyed.
    binauralRow.slider.onValueChange = nullptr;
}

void OrlaneAudioProcessorEditor::fillPresetBox()
{
    auto* preset = dynamic_cast<juce::AudioParameterChoice*> (audioProcessor.parameters.getParameter (plugin_facts::presetId));

    if (preset == nullptr)
        return;

    // Item IDs start at 1 because a ComboBox keeps 0 for "nothing selected"; the index counted
    // below starts at 0, like the parameter's choices.
    presetBox.addItemList (preset->choices, 1);

    // The box reports a pick only when it selects another item; the popup reports every pick,
    // so picking the preset the box shows applies its beat again. The popup calls the action
    // with a later message, which may come after the window has closed.
    int index = 0;

    for (juce::PopupMenu::MenuItemIterator item (*presetBox.getRootMenu()); item.next(); ++index)
        item.getItem().action = [window = SafePointer<OrlaneAudioProcessorEditor> (this), index]
        {
            if (window != nullptr)
                window->requestPreset (index);
        };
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

    // Without the parameter the row is still shown, but its slider is bound to nothing.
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
    // 162 is controlX plus a right margin of 30: at a width of 540 the controls are 378 wide and
    // end at 510.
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
void OrlaneAudioProcessorEditor::parameterValueChanged (int parameterIndex, float newValue)
{
    // The window listens to two parameters, so a change that is not the preset's is the beat's. It
    // is the later choice and clears a waiting preset, unless applyPresetFromBox is setting the
    // beat itself.
    if (presetParameter != nullptr && parameterIndex == presetParameter->getParameterIndex())
        requestPreset (juce::roundToInt (presetParameter->convertFrom0to1 (newValue)));
    else if (! applyingPreset)
        pendingPresetChange = noPresetChange;
}

void OrlaneAudioProcessorEditor::requestPreset (int index)
{
    // The restore count marks when the request was made: one stored at count 3 is dropped if a
    // restore has raised the count to 4 before it is handled. Requests made before the update runs
    // overwrite each other, so the last one wins.
    pendingPresetChange = { index, audioProcessor.getNumRestores() };
    triggerAsyncUpdate();
}

void OrlaneAudioProcessorEditor::handleAsyncUpdate()
{
    applyPresetFromBox();
}

void OrlaneAudioProcessorEditor::applyPresetFromBox()
{
    // setStateInformation holds the same lock while it replaces the state and raises the count, so
    // no restore can slip in between the check below and the setting of the beat.
    const juce::ScopedLock lock (audioProcessor.presetChangeLock);
    // Taking and clearing in one step means that a request arriving from another thread after this
    // is kept for the next update. An index of -1 means nothing is waiting, as after a beat
    // change.
    const auto change = pendingPresetChange.exchange (noPresetChange);

    // A restore completed since the change holds the beat the project was saved with.
    if (change.index < 0 || change.numRestores != audioProcessor.getNumRestores())
        return;

    const auto index = juce::jlimit (0, (int) presetTable.size() - 1, change.index);

    if (beatParameter != nullptr)
    {
        // Setting the beat calls parameterValueChanged before it returns; without the flag, that
        // call would wipe out a newer preset request stored meanwhile by another thread.
        applyingPreset = true;
        beatParameter->setValueNotifyingHost (beatParameter->convertTo0to1 (presetTable[(size_t) index].beatHz));
        applyingPreset = false;
    }
}

void OrlaneAudioProcessorEditor::updateBandLabel()
{
    const auto hz = (float) binauralRow.slider.getValue();
    const auto text = juce::String (plugin_facts::bandOf (hz).name) + "  (" + juce::String (hz, 1) + " Hz)";
    bandLabel.setText (text, juce::dontSendNotification);
}
