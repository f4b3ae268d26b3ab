#pragma once

#include "noise_player.h"
#include "output_stage.h"
#include "session.h"
#include "transport_play_head.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <limits>

//==============================================================================
/** Plays a processor on the audio device as a DAW would: the processor reads the transport from
    a play head and sounds only while it plays. Around the processor the engine keeps the app's
    own controls (stop fades, the headphone check, the sleep timer), so the processor never
    knows that it runs in a stand-alone app.

    The controls are called on the message thread; the audio thread picks them up each block
    through atomics, without locking or allocating.
*/
class PlayerEngine : public juce::AudioIODeviceCallback
{
public:
    explicit PlayerEngine (juce::AudioProcessor& processorToPlay);
    ~PlayerEngine() override;

    //==============================================================================
    /** Plays from where the transport stands, the start or where it was paused, fading in; or
        returns false when no device runs to play on.
    */
    bool play();
    /** Makes the next start, by play(), begin at a time rather than where the transport stands. */
    void startNextPlayAt (double seconds);
    /** Fades out and stands still where it is. */
    void pause();
    /** Fades out, then returns the transport to the start. */
    void stop();
    /** True from play() until stop(), also while the device is lost and found again. */
    bool isPlaying() const;
    bool isPaused() const;
    double elapsedSeconds() const;

    /** True between the device's start and stop: blocks are coming. */
    bool isDeviceRunning() const;

    void setEars (OutputStage::Ears ears);

    /** The app's volume, a gain after the processor (0 mutes); no session changes it. */
    void setVolume (float gain);

    /** The listener's noise bed under the processor's sound while the transport plays, at an RMS
        level before the volume; NoiseColour::none for none. Changes glide.
    */
    void setNoise (noise_and_fades::NoiseColour colour, double levelDb);

    /** Fades out over the last part of the given time and then stops; 0 turns the timer off.
        Counts from now while playing, else from the next start.
    */
    void setSleepTimer (double seconds);
    /** The seconds until the sleep timer stops the transport, or empty when it is off. */
    std::optional<double> sleepSecondsLeft() const;

    /** How long Play, Pause and Stop fade in or out. */
    static constexpr double transportFadeSeconds = OutputStage::transportRampSeconds;

    /** The fade of a sleep timer of the given length: the last 30 s, or half of a shorter timer. */
    static double sleepFadeSeconds (double timerSeconds);

    //==============================================================================
    /** Called on the audio thread before the processor renders each block, while the transport
        plays, with the transport's time in seconds. Set before the device opens.
    */
    std::function<void (double seconds)> beforeEachPlayingBlock;

    /** Called on the audio thread: the time at which the transport stops by itself (the end of a
        session), or infinity.
    */
    std::function<double()> endOfPlay;

    /** Called on the audio thread for each playing block: the noise bed at the transport's time,
        given the listener's own (a session's noise). Unset, the listener's own plays.
    */
    std::function<session::Noise (double seconds, const session::Noise& own)> noiseAt;

    //==============================================================================
    // The device's callbacks, on the audio thread.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    //==============================================================================
    void followPlayRequest (bool requested);
    float sleepGainAt (double seconds) const;
    void stopWhenDone (int numSamples, int numSoundingSamples);
    void addNoise (float* const* outputChannelData, int numOutputChannels, int numSamples);

    static constexpr double never = std::numeric_limits<double>::infinity();

    juce::AudioProcessor& processor;
    juce::AudioProcessorPlayer player;
    TransportPlayHead playHead;
    OutputStage outputStage;

    std::atomic<bool> playRequested { false };
    std::atomic<bool> rewindWhenSilent { true };
    std::atomic<bool> deviceRunning { false };
    std::atomic<double> nextStartSeconds { -1.0 }; // none when negative
    std::atomic<OutputStage::Ears> ears { OutputStage::Ears::both };
    std::atomic<float> volume { 1.0f };

    // Made before the device starts, at its rate.
    std::unique_ptr<noise_and_fades::NoisePlayer> noisePlayer;
    std::atomic<noise_and_fades::NoiseColour> noiseColour { noise_and_fades::NoiseColour::none };
    std::atomic<double> noiseDb { noise_and_fades::noiseLevel.defaultValue };
    std::atomic<double> sleepTimerSeconds { 0.0 };
    std::atomic<double> sleepDeadline { never };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayerEngine)
};
