#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

//==============================================================================
/** The audio output the app plays on: the listener's chosen device, else the default device of
    JACK when a JACK server runs, else of ALSA. Watched from the message thread: when there is
    none, or it is lost (a JACK server that stops), it says so and tries again each second until
    an output is there.

    Only a device picked in the audio settings is the listener's choice (onDeviceChosen): a
    default opened because the choice was not there is never taken for one.
*/
class AudioOutput : private juce::Timer,
                    private juce::ChangeListener
{
public:
    enum class State
    {
        open,
        none,
        lost
    };

    /** The kinds of device played through when none is saved, in the order they are tried. */
    static juce::StringArray preferredSystems();

    AudioOutput (juce::AudioIODeviceCallback& callbackToUse, std::unique_ptr<juce::XmlElement> chosenDevice);
    ~AudioOutput() override;

    /** Opens the output and starts watching it. */
    void open();
    /** Stops the audio thread; after this the callback is called no more. */
    void close();

    juce::AudioDeviceManager& getDeviceManager() { return deviceManager; }

    State getState() const { return state; }
    /** True unless the chosen output plays: also while a default plays in its place. */
    bool hasProblem() const { return state != State::open || problem.isNotEmpty(); }

    /** What the status line says: the output in use, or what is wrong. */
    juce::String describe() const;

    /** A device as the status line names it: "hw:0 (ALSA)", or "ALSA device" when the setup
        names only its type.
    */
    static juce::String describeDevice (const juce::String& deviceName, const juce::String& typeName);
    /** What the status line adds when the chosen setup cannot be opened, with JUCE's error. */
    static juce::String chosenIsMissing (const juce::XmlElement& setup, const juce::String& error);

    /** Called on the message thread when the state or the device changes. */
    std::function<void()> onChange;
    /** Called when the listener picks a device in the audio settings, with its setup to keep. */
    std::function<void (const juce::XmlElement& setup)> onDeviceChosen;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void openChosenOrDefault();
    juce::String openDefault();
    juce::AudioIODeviceType* preferredDeviceType();
    bool isRunning();
    void update (State newState);

    juce::AudioIODeviceCallback& callback;
    juce::AudioDeviceManager deviceManager;
    std::unique_ptr<juce::XmlElement> chosen;
    std::unique_ptr<juce::XmlElement> openedByApp;
    State state = State::none;
    juce::String deviceName, problem, described;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioOutput)
};
