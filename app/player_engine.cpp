#include "player_engine.h"

namespace
{
constexpr double longestSleepFadeSeconds = 30.0;

// The device types the app plays through, in order of preference. JUCE lists JACK's clients as
// devices only while a JACK server runs.
#if JUCE_WINDOWS
const juce::StringArray preferredTypeNames { "Windows Audio", "DirectSound" };
constexpr const char* noOutputMessage = "no audio output found (Windows lists no audio device)";
#else
const juce::StringArray preferredTypeNames { "JACK", "ALSA" };
constexpr const char* noOutputMessage = "no audio output found (neither a JACK server nor an ALSA device)";
#endif
} // namespace

PlayerEngine::PlayerEngine (juce::AudioProcessor& processorToPlay)
    : processor (processorToPlay)
{
    processor.setPlayHead (&playHead);
    player.setProcessor (&processor);
}

PlayerEngine::~PlayerEngine()
{
    closeAudioDevice();
    player.setProcessor (nullptr);
    processor.setPlayHead (nullptr);
}

void PlayerEngine::closeAudioDevice()
{
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();
}

//==============================================================================
juce::String PlayerEngine::openAudioDevice (const juce::XmlElement* savedState)
{
    deviceManager.addAudioCallback (this);

    if (savedState != nullptr)
    {
        const auto error = deviceManager.initialise (0, 2, savedState, false);

        if (error.isEmpty() && deviceManager.getCurrentAudioDevice() != nullptr)
            return {};
    }

    return openPreferredDeviceType();
}

juce::String PlayerEngine::openPreferredDeviceType()
{
    auto* type = preferredDeviceType();

    if (type == nullptr)
        return noOutputMessage;

    // Opened as if chosen in the settings dialog, so that the choice is saved with the settings.
    const auto names = type->getDeviceNames (false);
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", type->getTypeName());
    setup.setAttribute ("audioOutputDeviceName", names[juce::jmax (0, type->getDefaultDeviceIndex (false))]);

    const auto error = deviceManager.initialise (0, 2, &setup, false);

    if (deviceManager.getCurrentAudioDevice() == nullptr)
        return "cannot open the audio output " + type->getTypeName() + " " + setup.getStringAttribute ("audioOutputDeviceName") + ": " + error;

    return {};
}

juce::AudioIODeviceType* PlayerEngine::preferredDeviceType()
{
    for (const auto& name : preferredTypeNames)
        for (auto* type : deviceManager.getAvailableDeviceTypes())
            if (type->getTypeName() == name && ! type->getDeviceNames (false).isEmpty())
                return type;

    return nullptr;
}

//==============================================================================
void PlayerEngine::play()
{
    if (! playHead.isPlayingPublished())
        sleepDeadline = sleepTimerSeconds > 0.0 ? sleepTimerSeconds.load() : never;

    playRequested = true;
}

void PlayerEngine::stop()
{
    playRequested = false;
}

bool PlayerEngine::isPlaying() const
{
    return playRequested.load() || playHead.isPlayingPublished();
}

double PlayerEngine::elapsedSeconds() const
{
    return playHead.elapsedSecondsPublished();
}

void PlayerEngine::setEars (OutputStage::Ears newEars)
{
    ears = newEars;
}

void PlayerEngine::setSleepTimer (double seconds)
{
    sleepTimerSeconds = juce::jmax (0.0, seconds);

    if (seconds <= 0.0)
        sleepDeadline = never;
    else
        sleepDeadline = (playHead.isPlayingPublished() ? elapsedSeconds() : 0.0) + seconds;
}

std::optional<double> PlayerEngine::sleepSecondsLeft() const
{
    if (sleepTimerSeconds <= 0.0)
        return std::nullopt;

    if (! isPlaying())
        return sleepTimerSeconds.load();

    return juce::jmax (0.0, sleepDeadline - elapsedSeconds());
}

double PlayerEngine::sleepFadeSeconds (double timerSeconds)
{
    return juce::jmin (longestSleepFadeSeconds, timerSeconds * 0.5);
}

//==============================================================================
void PlayerEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    playHead.prepare (device->getCurrentSampleRate());
    outputStage.prepare (device->getCurrentSampleRate());
    outputStage.setTransportGain (playHead.isPlaying() ? 1.0f : 0.0f);
    player.audioDeviceAboutToStart (device);
}

void PlayerEngine::audioDeviceStopped()
{
    player.audioDeviceStopped();
}

void PlayerEngine::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                     int numInputChannels,
                                                     float* const* outputChannelData,
                                                     int numOutputChannels,
                                                     int numSamples,
                                                     const juce::AudioIODeviceCallbackContext& context)
{
    followPlayRequest();
    outputStage.setEars (ears.load());

    if (playHead.isPlaying() && beforeEachPlayingBlock != nullptr)
        beforeEachPlayingBlock (playHead.seconds());

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples, context);

    outputStage.process (outputChannelData,
                         numOutputChannels,
                         numSamples,
                         sleepGainAt (playHead.seconds()),
                         sleepGainAt (playHead.secondsAfter (numSamples)));
    stopWhenDone (numSamples);
}

void PlayerEngine::followPlayRequest()
{
    const auto requested = playRequested.load();

    if (requested && ! playHead.isPlaying())
    {
        playHead.start();
        outputStage.setTransportGain (1.0f);
    }

    outputStage.fadeTransportTo (requested ? 1.0f : 0.0f);
}

float PlayerEngine::sleepGainAt (double seconds) const
{
    const auto deadline = sleepDeadline.load();

    if (deadline == never)
        return 1.0f;

    // Not limited to 0 to 1 here: the output stage follows the line between two block edges.
    const auto fade = sleepFadeSeconds (sleepTimerSeconds);
    return static_cast<float> ((deadline - seconds) / juce::jmax (fade, 1.0e-3));
}

void PlayerEngine::stopWhenDone (int numSamples)
{
    if (! playHead.isPlaying())
        return;

    const auto end = playHead.secondsAfter (numSamples);
    const auto sessionOver = endOfPlay != nullptr && end >= endOfPlay();

    // The sleep timer has faded the output out by its deadline; the end of a session fades now.
    if (end >= sleepDeadline.load())
    {
        playRequested = false;
        playHead.stop();
        return;
    }

    if (sessionOver)
        playRequested = false;

    if (outputStage.isTransportSilent())
        playHead.stop();
    else
        playHead.advance (numSamples);
}
