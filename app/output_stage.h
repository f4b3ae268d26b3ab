#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

//==============================================================================
/** What the app does to the processor's output before it reaches the device: it can mute either
    ear (the headphone check), fade the whole output (stopping, the sleep timer) and set its
    volume. Every change is ramped, so none of them clicks.
*/
class OutputStage
{
public:
    enum class Ears
    {
        both,
        leftOnly,
        rightOnly
    };

    OutputStage() = default;

    /** Starts silent: whatever the device played before, the next start fades in. */
    void prepare (double sampleRate);

    /** How long the transport's fades take. */
    static constexpr double transportRampSeconds = 0.03;

    /** Mutes the other ear. The processor's left channel is the left ear. While the transport
        is silent the ears change at once, so that a start sounds only in the chosen ears.
    */
    void setEars (Ears ears);

    /** Fades the transport in (1) or out (0) along an S-shaped curve, from whatever phase the
        processor's tone is at: neither end clicks.
    */
    void fadeTransportTo (float target);
    bool isTransportSilent() const;

    /** How many of the next samples still sound: all of them, unless a fade to silence ends
        sooner. The fade's last step is silence itself, so it is not counted.
    */
    int samplesStillSounding (int numSamples) const;

    /** Ramps the volume (a gain) to a new value. */
    void setVolume (float gain);

    /** Applies the gains to the first two channels and silences the rest. The sleep gain is
        given at the block's start and end and followed linearly in between, held within 0 to 1
        sample by sample (so a fade can end inside a block).
    */
    void process (float* const* channels, int numChannels, int numSamples, float sleepGainAtStart, float sleepGainAtEnd);

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    struct TransportRamp : Ramp
    {
        int stepsLeft() const { return countdown; }
    };

    std::array<Ramp, 2> earGains;
    TransportRamp transportGain;
    Ramp volume { 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputStage)
};
