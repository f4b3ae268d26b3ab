#pragma once

#include "processor.h"

//==============================================================================
/** The plug-in window: a preset box, a readout of the beat's brainwave band and three
    sliders bound to the parameters.
*/
class OrlaneAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrlaneAudioProcessorEditor (OrlaneAudioProcessor&);
    ~OrlaneAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    inline static const juce::Colour accentColour { 0xff4fd1c5 };

private:
    //==============================================================================
    struct SliderRow
    {
        juce::Slider slider;
        juce::Label label;
        // Declared last, so it goes before the slider it refers to.
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void setupRow (SliderRow& row, const juce::String& parameterID, const juce::String& caption, const juce::String& suffix);
    void fillPresetBox();
    void applyPresetFromBox();
    int presetParameterIndex() const;
    void updateBandLabel();

    //==============================================================================
    OrlaneAudioProcessor& audioProcessor;

    juce::ComboBox presetBox;
    juce::Label presetLabel;
    juce::Label bandLabel;
    SliderRow toneRow;
    SliderRow binauralRow;
    SliderRow levelRow;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> presetAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrlaneAudioProcessorEditor)
};
