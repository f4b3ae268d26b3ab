#pragma once

#include "noise_bed.h"
#include "output_stage.h"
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
    /** Opens the saved device, or when there is none or it cannot be opened, the default device
        of JACK when a JACK server runs, else of ALSA. Returns an error text, empty on success.
    */
    juce::String openAudioDevice (const juce::XmlElement* savedState);
    juce::AudioDeviceManager& getDeviceManager() { return deviceManager; }

    /** Stops the audio thread; after this the engine calls nothing any more. */
    void closeAudioDevice();

    //==============================================================================
    /** Plays from where the transport stands: the start, or where it was paused. */
    void play();
    /** Fades out and stands still where it is. */
    void pause();
    /** Fades out and returns to the start. */
    void stop();
    bool isPlaying() const;
    bool isPaused() const;
    double elapsedSeconds() const;

    void setEars (OutputStage::Ears ears);

    /** The app's volume, a gain after the processor (0 mutes); no session changes it. */
    void setVolume (float gain);

    /** A noise bed under the processor's sound while the transport plays, at an RMS level
        before the volume; NoiseColour::none for none. Level changes glide.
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
    void followPlayRequest();
    float sleepGainAt (double seconds) const;
    void stopWhenDone (int numSamples);
    void addNoise (float* const* outputChannelData, int numOutputChannels, int numSamples);
    juce::String openPreferredDeviceType();
    juce::AudioIODeviceType* preferredDeviceType();

    static constexpr double never = std::numeric_limits<double>::infinity();

    juce::AudioProcessor& processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    TransportPlayHead playHead;
    OutputStage outputStage;

    std::atomic<bool> playRequested { false };
    std::atomic<bool> rewindWhenSilent { true };
    std::atomic<OutputStage::Ears> ears { OutputStage::Ears::both };
    std::atomic<float> volume { 1.0f };

    // One bed of each colour, made before the device starts, so that the audio thread only
    // picks one.
    static constexpr int noiseChunkFrames = 1024;
    std::array<std::unique_ptr<noise_and_fades::NoiseBed>, 4> noiseBeds;
    juce::AudioBuffer<float> noiseChunk { 2, noiseChunkFrames };
    juce::SmoothedValue<float> noiseGain;
    std::atomic<noise_and_fades::NoiseColour> noiseColour { noise_and_fades::NoiseColour::none };
    std::atomic<float> noiseLevel { 0.0f };
    std::atomic<double> sleepTimerSeconds { 0.0 };
    std::atomic<double> sleepDeadline { never };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayerEngine)
};
