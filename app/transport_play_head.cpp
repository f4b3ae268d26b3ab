/*
 * Counts the transport's position in whole samples and works out seconds from it; each change of
 * state ends in publish(), which copies it to atomics for other threads.
 */
#include "transport_play_head.h"

#include <cmath>

void TransportPlayHead::prepare (double newSampleRate)
{
    // Keeps the earlier rate, since seconds() divides by it.
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    // The sample count stays, so a new rate changes the time: 48000 samples are 1 s at 48 kHz but
    // 0.5 s at 96 kHz.
    publish();
}

void TransportPlayHead::start()
{
    playing = true;
    publish();
}

void TransportPlayHead::pause()
{
    playing = false;
    publish();
}

void TransportPlayHead::stop()
{
    playing = false;
    samplePosition = 0;
    publish();
}

void TransportPlayHead::moveTo (double seconds)
{
    samplePosition = (juce::int64) std::llround (juce::jmax (0.0, seconds) * sampleRate);
    publish();
}

void TransportPlayHead::advance (int numSamples)
{
    if (! playing)
        return;

    samplePosition += numSamples;
    publish();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TransportPlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds (seconds());
    return info;
}

void TransportPlayHead::publish()
{
    publishedPlaying = playing;
    publishedSeconds = seconds();
}
