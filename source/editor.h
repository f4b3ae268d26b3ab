#pragma once

#include "processor.h"

#include <atomic>

//==============================================================================
/** The plug-in window: a preset box, a readout of the beat's brainwave band and three
    sliders bound to the parameters.

    While the window is open, a change of "preset" moves the beat to that preset's: a pick in
    the box (even of the preset it already shows) or the host's automation. Nothing else does:
    not the window opening, not the box catching up with the parameter, not a state restore,
    and not a change of "preset" followed by a change of the beat before the window's step.
*/
class OrlaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   private juce::AudioProcessorParameter::Listener,
                                   private juce::AsyncUpdater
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

    /** A preset change waiting for the message thread, and the restores completed when it was made. */
    struct PresetChange
    {
        int index;
        juce::uint32 numRestores;
    };

    static constexpr PresetChange noPresetChange { -1, 0 };

    void setupRow (SliderRow& row, const juce::String& parameterID, const juce::String& caption, const juce::String& suffix);
    void fillPresetBox();
    void requestPreset (int index);
    void applyPresetFromBox();
    void updateBandLabel();

    // Called on whichever thread changes "preset" or the beat: the message thread, the host's
    // audio thread or a thread restoring a state. The beat is set later, on the message thread,
    // and outside the host's own parameter callback, so that the host hears of the new beat too;
    // a beat set in the meantime is the later choice and stays.
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;

    //==============================================================================
    OrlaneAudioProcessor& audioProcessor;

    juce::ComboBox presetBox;
    juce::Label presetLabel;
    juce::Label bandLabel;
    SliderRow toneRow;
    SliderRow binauralRow;
    SliderRow levelRow;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> presetAttachment;
    juce::RangedAudioParameter* presetParameter = nullptr;
    juce::RangedAudioParameter* beatParameter = nullptr;
    std::atomic<PresetChange> pendingPresetChange { noPresetChange };
    /** Set while the window sets a preset's beat: that change of the beat is its own. */
    std::atomic<bool> applyingPreset { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrlaneAudioProcessorEditor)
};
