#include "player_engine.h"

namespace
{
constexpr double longestSleepFadeSeconds = 30.0;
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
        return "no audio output found (neither a JACK server nor an ALSA device)";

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

// JUCE lists JACK's clients as devices only while a JACK server runs.
juce::AudioIODeviceType* PlayerEngine::preferredDeviceType()
{
    juce::AudioIODeviceType* preferred = nullptr;

    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        const auto hasOutputs = ! type->getDeviceNames (false).isEmpty();

        if (hasOutputs && (type->getTypeName() == "JACK" || (preferred == nullptr && type->getTypeName() == "ALSA")))
            preferred = type;
    }

    return preferred;
}

//==============================================================================
void PlayerEngine::play()
{
    if (! playHead.isPlayingPublished() && ! isPaused())
        sleepDeadline = sleepTimerSeconds > 0.0 ? sleepTimerSeconds.load() : never;

    playRequested = true;
}

void PlayerEngine::pause()
{
    rewindWhenSilent = false;
    playRequested = false;
}

void PlayerEngine::stop()
{
    rewindWhenSilent = true;
    playRequested = false;
}

bool PlayerEngine::isPlaying() const
{
    return playRequested.load() || playHead.isPlayingPublished();
}

bool PlayerEngine::isPaused() const
{
    return ! isPlaying() && elapsedSeconds() > 0.0;
}

double PlayerEngine::elapsedSeconds() const
{
    return playHead.elapsedSecondsPublished();
}

void PlayerEngine::setEars (OutputStage::Ears newEars)
{
    ears = newEars;
}

void PlayerEngine::setVolume (float gain)
{
    volume = gain;
}

void PlayerEngine::setNoise (noise_and_fades::NoiseColour colour, double levelDb)
{
    noiseLevel = juce::Decibels::decibelsToGain (static_cast<float> (levelDb), -200.0f);
    noiseColour = colour;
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

    if (! isPlaying() && ! isPaused())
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
    const auto sampleRate = device->getCurrentSampleRate();
    playHead.prepare (sampleRate);
    outputStage.prepare (sampleRate);

    for (const auto colour : { noise_and_fades::NoiseColour::white, noise_and_fades::NoiseColour::pink, noise_and_fades::NoiseColour::brown })
        noiseBeds[(size_t) colour] = std::make_unique<noise_and_fades::NoiseBed> (colour, sampleRate, 0.0);

    noiseGain.reset (sampleRate, OutputStage::transportRampSeconds);
    noiseGain.setCurrentAndTargetValue (noiseLevel.load());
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
    outputStage.setVolume (volume.load());

    if (playHead.isPlaying() && beforeEachPlayingBlock != nullptr)
        beforeEachPlayingBlock (playHead.seconds());

    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples, context);

    if (playHead.isPlaying())
        addNoise (outputChannelData, numOutputChannels, numSamples);

    outputStage.process (outputChannelData,
                         numOutputChannels,
                         numSamples,
                         sleepGainAt (playHead.seconds()),
                         sleepGainAt (playHead.secondsAfter (numSamples)));
    stopWhenDone (numSamples);
}

void PlayerEngine::addNoise (float* const* outputChannelData, int numOutputChannels, int numSamples)
{
    auto* bed = noiseBeds[(size_t) noiseColour.load()].get();
    noiseGain.setTargetValue (noiseLevel.load());

    if (bed == nullptr || numOutputChannels < 2)
        return;

    for (int start = 0; start < numSamples; start += noiseChunkFrames)
    {
        const auto frames = juce::jmin (noiseChunkFrames, numSamples - start);
        noiseChunk.clear();
        bed->addTo (noiseChunk, frames);

        for (int i = 0; i < frames; ++i)
        {
            const auto gain = noiseGain.getNextValue();
            outputChannelData[0][start + i] += noiseChunk.getSample (0, i) * gain;
            outputChannelData[1][start + i] += noiseChunk.getSample (1, i) * gain;
        }
    }
}

void PlayerEngine::followPlayRequest()
{
    const auto requested = playRequested.load();

    if (requested && ! playHead.isPlaying())
    {
        // A paused transport fades in again from where it paused.
        if (playHead.seconds() == 0.0)
            outputStage.setTransportGain (1.0f);

        playHead.start();
    }

    if (! requested && ! playHead.isPlaying() && rewindWhenSilent.load())
        playHead.stop();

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
        stop();
        playHead.stop();
        return;
    }

    if (sessionOver)
        stop();

    // The processor has played this block, so the play head moves past it even when the fade
    // ended inside it: a paused transport then resumes exactly where the sound stopped.
    playHead.advance (numSamples);

    if (! outputStage.isTransportSilent())
        return;

    if (rewindWhenSilent.load())
        playHead.stop();
    else
        playHead.pause();
}
