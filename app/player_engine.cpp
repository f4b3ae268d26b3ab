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
    player.setProcessor (nullptr);
    processor.setPlayHead (nullptr);
}

//==============================================================================
bool PlayerEngine::play()
{
    if (! deviceRunning)
        return false;

    // A start (from the beginning, or from a time given by startNextPlayAt) counts the sleep
    // timer from where it starts; a resume keeps the deadline it had.
    const auto startsAt = nextStartSeconds.load();

    if (! playHead.isPlayingPublished() && (! isPaused() || startsAt >= 0.0))
        sleepDeadline = sleepTimerSeconds > 0.0 ? juce::jmax (0.0, startsAt) + sleepTimerSeconds.load() : never;

    playRequested = true;
    return true;
}

void PlayerEngine::startNextPlayAt (double seconds)
{
    nextStartSeconds = juce::jmax (0.0, seconds);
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
    // Without a running device no block will come to finish a stop's fade: a stop is then done.
    return playRequested.load() || (deviceRunning && playHead.isPlayingPublished());
}

bool PlayerEngine::isPaused() const
{
    return ! isPlaying() && ! rewindWhenSilent.load() && playHead.elapsedSecondsPublished() > 0.0;
}

double PlayerEngine::elapsedSeconds() const
{
    // A stop is back at the start even when no device runs to play the blocks that rewind it.
    if (! isPlaying() && rewindWhenSilent.load())
        return 0.0;

    return playHead.elapsedSecondsPublished();
}

bool PlayerEngine::isDeviceRunning() const
{
    return deviceRunning;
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
    noiseDb = levelDb;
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

    // A transport stopped while the device was gone is back at the start; one still playing
    // (the device was lost and found again) or paused stays where it was, and fades in from there.
    if (! playRequested && rewindWhenSilent)
        playHead.stop();

    outputStage.prepare (sampleRate);

    noisePlayer = std::make_unique<noise_and_fades::NoisePlayer> (sampleRate);
    player.audioDeviceAboutToStart (device);
    deviceRunning = true;
}

void PlayerEngine::audioDeviceStopped()
{
    deviceRunning = false;
    player.audioDeviceStopped();
}

void PlayerEngine::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                     int numInputChannels,
                                                     float* const* outputChannelData,
                                                     int numOutputChannels,
                                                     int numSamples,
                                                     const juce::AudioIODeviceCallbackContext& context)
{
    // The request is read before the ears: the headphone check sets the ears before it plays,
    // so a start always sees the ears it was meant to start with.
    const auto requested = playRequested.load();
    outputStage.setEars (ears.load());
    outputStage.setVolume (volume.load());
    followPlayRequest (requested);

    if (playHead.isPlaying() && beforeEachPlayingBlock != nullptr)
        beforeEachPlayingBlock (playHead.seconds());

    // A pause or stop whose fade ends inside the block plays the processor only up to that
    // point, so that the processor's phase and the play head stand exactly where the sound did.
    const auto sounding = playHead.isPlaying() ? outputStage.samplesStillSounding (numSamples) : numSamples;

    if (sounding > 0)
        player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels, sounding, context);

    for (int channel = 0; channel < numOutputChannels; ++channel)
        juce::FloatVectorOperations::clear (outputChannelData[channel] + sounding, numSamples - sounding);

    if (playHead.isPlaying())
        addNoise (outputChannelData, numOutputChannels, sounding);

    outputStage.process (outputChannelData,
                         numOutputChannels,
                         numSamples,
                         sleepGainAt (playHead.seconds()),
                         sleepGainAt (playHead.secondsAfter (numSamples)));
    stopWhenDone (numSamples, sounding);
}

void PlayerEngine::addNoise (float* const* outputChannelData, int numOutputChannels, int numSamples)
{
    const session::Noise own { noiseColour.load(), noiseDb.load() };
    const auto noise = noiseAt != nullptr ? noiseAt (playHead.seconds(), own) : own;

    if (noisePlayer != nullptr && numOutputChannels >= 2)
        noisePlayer->addTo (outputChannelData, numSamples, noise.colour, noise.levelDb);
}

void PlayerEngine::followPlayRequest (bool requested)
{
    if (requested && ! playHead.isPlaying())
    {
        if (const auto startAt = nextStartSeconds.exchange (-1.0); startAt >= 0.0)
            playHead.moveTo (startAt);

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

void PlayerEngine::stopWhenDone (int numSamples, int numSoundingSamples)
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

    // The play head moves past what the processor played: a paused transport then resumes
    // exactly where the sound stopped.
    playHead.advance (numSoundingSamples);

    if (! outputStage.isTransportSilent())
        return;

    if (rewindWhenSilent.load())
        playHead.stop();
    else
        playHead.pause();
}
