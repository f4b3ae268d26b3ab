/*
 * Keeps an audio output playing through JUCE's AudioDeviceManager. open() and, while nothing
 * plays, each timer tick go to openChosenOrDefault, which tries the chosen setup and then a
 * default; update records the result and calls onChange when the status text differs. Change
 * messages from the manager reach changeListenerCallback, which tells a device the listener picked
 * from one the app opened by comparing setups. The state is shared without locks, so calls from
 * outside belong on the message thread, where the timer and the change messages arrive.
 */
#include "audio_output.h"

#if JUCE_LINUX
#include <dlfcn.h>
#endif

namespace
{
constexpr int watchIntervalMilliseconds = 1000;

// The device types the app plays through, in order of preference. JUCE lists JACK's clients as
// devices only while a JACK server runs.
#if JUCE_WINDOWS
const juce::StringArray preferredTypeNames { "Windows Audio", "DirectSound" };
constexpr const char* noDeviceProblem = "Windows lists no audio device";
#else
const juce::StringArray preferredTypeNames { "JACK", "ALSA" };
constexpr const char* noDeviceProblem = "neither a JACK server nor an ALSA device was found";
#endif

juce::String nameOf (juce::AudioIODevice& device)
{
    return AudioOutput::describeDevice (device.getName(), device.getTypeName());
}

juce::String nameOf (const juce::XmlElement& setup)
{
    return AudioOutput::describeDevice (setup.getStringAttribute ("audioOutputDeviceName"), setup.getStringAttribute ("deviceType"));
}

#if JUCE_LINUX
void ignoreJackMessage (const char*)
{
}

// libjack writes each failed attempt to reach a server to stderr; while the app waits for one it
// would write them every second. The app says what is wrong once, in its own words.
void quietenJack()
{
    using MessageFunction = void (*) (const char*);
    using Setter = void (*) (MessageFunction);

    // The library is not closed again, so it stays loaded with these functions set. Where it is
    // missing, or lacks one of the names, nothing is set.
    if (auto* jack = dlopen ("libjack.so.0", RTLD_LAZY))
        for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
            if (auto* set = reinterpret_cast<Setter> (dlsym (jack, name)))
                set (ignoreJackMessage);
}
#else
void quietenJack()
{
}
#endif
} // namespace

juce::StringArray AudioOutput::preferredSystems() { return preferredTypeNames; }

AudioOutput::AudioOutput (juce::AudioIODeviceCallback& callbackToUse, std::unique_ptr<juce::XmlElement> chosenDevice)
    : callback (callbackToUse), chosen (std::move (chosenDevice))
{
    // Has to come before the device manager first looks for JACK.
    quietenJack();
}

AudioOutput::~AudioOutput()
{
    close();
}

void AudioOutput::open()
{
    deviceManager.addAudioCallback (&callback);
    deviceManager.addChangeListener (this);
    openChosenOrDefault();
    startTimer (watchIntervalMilliseconds);
}

void AudioOutput::close()
{
    // Without this a later tick would open the device again.
    stopTimer();
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (&callback);
    deviceManager.closeAudioDevice();
}

juce::String AudioOutput::describe() const
{
    switch (state)
    {
        case State::open:
            return "Output: " + deviceName + (problem.isEmpty() ? juce::String() : " (" + problem + ")");
        case State::none:
            return "No audio output: " + problem + ". Waiting for one...";
        case State::lost:
            return "Lost the audio output " + deviceName + ". Reconnecting...";
    }

    return {};
}

juce::String AudioOutput::describeDevice (const juce::String& deviceName, const juce::String& typeName)
{
    // Picking a device type that lists no device saves a setup without a device name.
    if (deviceName.isEmpty())
        return (typeName.isEmpty() ? juce::String ("audio") : typeName) + " device";

    return deviceName + (typeName.isEmpty() ? juce::String() : " (" + typeName + ")");
}

juce::String AudioOutput::chosenIsMissing (const juce::XmlElement& setup, const juce::String& error)
{
    return "the chosen " + nameOf (setup) + " is not available" + (error.isEmpty() ? juce::String() : ": " + error);
}

//==============================================================================
void AudioOutput::openChosenOrDefault()
{
    deviceManager.closeAudioDevice();
    problem.clear();

    if (chosen != nullptr)
    {
        // No inputs and two outputs; the false keeps JUCE from opening some other device when this
        // one fails.
        const auto error = deviceManager.initialise (0, 2, chosen.get(), false);

        if (isRunning())
            return update (State::open);

        // This stays set when a default opens below, so the status line names the default with
        // this reason in brackets.
        problem = chosenIsMissing (*chosen, error);
    }

    const auto error = openDefault();
    // Kept for changeListenerCallback: the manager's change message arrives later, and without
    // this the default would be taken for the listener's choice.
    openedByApp = deviceManager.createStateXml();

    if (isRunning())
        return update (State::open);

    problem = error;
    // A lost output stays lost through failed retries, so the status line keeps naming it.
    update (state == State::lost ? State::lost : State::none);
}

juce::String AudioOutput::openDefault()
{
    auto* type = preferredDeviceType();

    if (type == nullptr)
        return noDeviceProblem;

    const auto names = type->getDeviceNames (false);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", type->getTypeName());
    // A default index of -1 becomes the first name; there is one, as preferredDeviceType passes
    // over types without outputs.
    setup.setAttribute ("audioOutputDeviceName", names[juce::jmax (0, type->getDefaultDeviceIndex (false))]);

    const auto error = deviceManager.initialise (0, 2, &setup, false);
    return error.isEmpty() ? juce::String() : "cannot open " + nameOf (setup) + ": " + error;
}

juce::AudioIODeviceType* AudioOutput::preferredDeviceType()
{
    // The names are the outer loop, so their order decides and not that of JUCE's list. With no
    // JACK server running, JACK lists no device and ALSA is taken.
    for (const auto& name : preferredTypeNames)
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            if (type->getTypeName() == name && ! type->getDeviceNames (false).isEmpty())
                return type;

    return nullptr;
}

bool AudioOutput::isRunning()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && device->isPlaying();
}

void AudioOutput::update (State newState)
{
    // Only an open device changes the name, so the message about a lost output still names the one
    // that was playing.
    if (auto* device = deviceManager.getCurrentAudioDevice(); device != nullptr && newState == State::open)
        deviceName = nameOf (*device);

    state = newState;

    // Retries that end in the same text stay silent.
    if (auto text = describe(); text != described)
    {
        described = std::move (text);

        if (onChange != nullptr)
            onChange();
    }
}

//==============================================================================
void AudioOutput::timerCallback()
{
    // A default that plays also ends the tick here: the chosen device is tried again only once the
    // output stops.
    if (isRunning())
    {
        if (state != State::open)
            update (State::open);

        return;
    }

    if (state == State::open)
        update (State::lost);

    // JACK's clients and ALSA's cards come and go: look again before each attempt.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        type->scanForDevices();

    openChosenOrDefault();
}

void AudioOutput::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto setup = deviceManager.createStateXml();

    const auto isKnown = [&setup] (const std::unique_ptr<juce::XmlElement>& known)
    { return known != nullptr && setup->isEquivalentTo (known.get(), false); };

    if (setup == nullptr || isKnown (openedByApp) || isKnown (chosen))
        return;

    chosen = std::move (setup);

    if (onDeviceChosen != nullptr)
        onDeviceChosen (*chosen);

    problem.clear();

    // A picked device that is not running yet is left to the timer, which opens it from the new
    // choice.
    if (isRunning())
        update (State::open);
}
