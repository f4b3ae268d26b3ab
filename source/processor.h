#pragma once

#include "plugin_facts.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

using plugin_facts::Preset;
using plugin_facts::presetTable;

//==============================================================================
/** Generates a binaural beat: a sine at the tone frequency on the left channel and
    one at the tone plus the beat frequency on the right, scaled by a ramped level.
*/
class OrlaneAudioProcessor : public juce::AudioProcessor
{
public:
    OrlaneAudioProcessor();
    ~OrlaneAudioProcessor() override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    //==============================================================================
    const juce::String getName() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    double getTailLengthSeconds() const override;

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The number of state restores completed so far. A change of "preset" that was made before
        the latest restore completed (the restore's own change among them) is history: the window
        does not move the restored beat to that preset's. Read it under presetChangeLock.
    */
    juce::uint32 getNumRestores() const noexcept;

    juce::AudioProcessorValueTreeState parameters;

    /** Held by a state restore and by the window while it applies a preset's beat, so that the
        two never interleave. Never taken on the audio thread.
    */
    juce::CriticalSection presetChangeLock;

private:
    //==============================================================================
    bool shouldPlay (const juce::AudioBuffer<float>& buffer) const;
    double currentSampleRate() const;
    float currentLevelGain() const;
    void updateGainTarget();
    void renderTone (juce::AudioBuffer<float>& buffer);
    void stepPhasesAndGain (double leftIncrement, double rightIncrement, int numFrames);

    std::atomic<float>* baseFreqValue = nullptr;
    std::atomic<float>* binauralFreqValue = nullptr;
    std::atomic<float>* levelDbValue = nullptr;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> smoothedGain { 0.0f };
    double leftPhase = 0.0;
    double rightPhase = 0.0;

    // renderTone works in chunks: a serial pass steps the phases and the gain one frame at a
    // time into these arrays, then the vectorised sine kernel turns them into samples. Fixed
    // size, so a block of any length renders without allocating, prepared or not.
    static constexpr int chunkFrames = 512;
    std::array<double, chunkFrames> leftPhases {};
    std::array<double, chunkFrames> rightPhases {};
    std::array<float, chunkFrames> chunkGains {};

    // Hosts often activate a plug-in before they restore its state; a restore that lands while
    // nothing plays must not make the next played block glide in from the level it replaced.
    std::atomic<bool> stateRestored { false };
    bool playedLastBlock = false;

    std::atomic<juce::uint32> numRestores { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrlaneAudioProcessor)
};
