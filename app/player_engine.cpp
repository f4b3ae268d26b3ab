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

    if (! playHead.isPlayingPublished())
        sleepDeadline = sleepTimerSeconds > 0.0 ? sleepTimerSeconds.load() : never;

    playRequested = true;
    return true;
}

void PlayerEngine::stop()
{
    playRequested = false;
}

bool PlayerEngine::isPlaying() const
{
    // Without a running device no block will come to finish a stop's fade: a stop is then done.
    return playRequested.load() || (deviceRunning && playHead.isPlayingPublished());
}

double PlayerEngine::elapsedSeconds() const
{
    return isPlaying() ? playHead.elapsedSecondsPublished() : 0.0;
}

bool PlayerEngine::isDeviceRunning() const
{
    return deviceRunning;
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

    // A transport stopped while the device was gone is back at the start; one still playing
    // (the device was lost and found again) fades in where it was.
    if (! playRequested)
        playHead.stop();

    outputStage.prepare (device->getCurrentSampleRate());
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
    followPlayRequest (requested);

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

void PlayerEngine::followPlayRequest (bool requested)
{
    if (requested && ! playHead.isPlaying())
        playHead.start();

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
