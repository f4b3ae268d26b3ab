#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

//==============================================================================
/** The app's transport as the processor sees it, exactly as a DAW's play head: whether it plays
    and where it is. The audio thread owns the state and moves it; the window reads a published
    copy. A stopped transport stands at the start; a paused one stands where it paused.
*/
class TransportPlayHead : public juce::AudioPlayHead
{
public:
    TransportPlayHead() = default;

    //==============================================================================
    // Audio thread.
    void prepare (double newSampleRate);
    /** Plays on from where the transport stands. */
    void start();
    /** Stands still where it is. */
    void pause();
    /** Stands still at the start. */
    void stop();
    /** Stands at a time, playing on from there if it plays. */
    void moveTo (double seconds);
    void advance (int numSamples);

    bool isPlaying() const { return playing; }
    double seconds() const { return static_cast<double> (samplePosition) / sampleRate; }
    double secondsAfter (int numSamples) const { return static_cast<double> (samplePosition + numSamples) / sampleRate; }
    double getSampleRate() const { return sampleRate; }

    juce::Optional<PositionInfo> getPosition() const override;

    //==============================================================================
    // Any thread.
    bool isPlayingPublished() const { return publishedPlaying.load(); }
    double elapsedSecondsPublished() const { return publishedSeconds.load(); }

private:
    void publish();

    bool playing = false;
    juce::int64 samplePosition = 0;
    double sampleRate = 48000.0;

    std::atomic<bool> publishedPlaying { false };
    std::atomic<double> publishedSeconds { 0.0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportPlayHead)
};
