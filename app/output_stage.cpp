#include "output_stage.h"

namespace
{
constexpr double earRampSeconds = 0.02;

// An S-shaped fade: its slope is zero at both ends, so that, unlike a straight line, it adds no
// step of its own where it meets silence or the full tone. A fade-in from any phase of a sine
// never moves between two samples more than the sine itself does.
float fadeShape (float progress)
{
    return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * progress);
}
} // namespace

void OutputStage::prepare (double sampleRate)
{
    for (auto& gain : earGains)
        gain.reset (sampleRate, earRampSeconds);

    transportGain.reset (sampleRate, transportRampSeconds);
    transportGain.setCurrentAndTargetValue (0.0f);
    volume.reset (sampleRate, transportRampSeconds);
}

void OutputStage::setEars (Ears ears)
{
    const std::array<float, 2> targets { ears == Ears::rightOnly ? 0.0f : 1.0f, ears == Ears::leftOnly ? 0.0f : 1.0f };

    for (size_t ear = 0; ear < earGains.size(); ++ear)
    {
        // While nothing sounds there is nothing to ramp: the next fade-in starts with these ears.
        if (isTransportSilent())
            earGains[ear].setCurrentAndTargetValue (targets[ear]);
        else
            earGains[ear].setTargetValue (targets[ear]);
    }
}

void OutputStage::fadeTransportTo (float target)
{
    transportGain.setTargetValue (target);
}

void OutputStage::setVolume (float gain)
{
    volume.setTargetValue (gain);
}

bool OutputStage::isTransportSilent() const
{
    return ! transportGain.isSmoothing() && transportGain.getCurrentValue() == 0.0f;
}

int OutputStage::samplesStillSounding (int numSamples) const
{
    if (! transportGain.isSmoothing() || transportGain.getTargetValue() > 0.0f)
        return numSamples;

    return juce::jmin (numSamples, transportGain.stepsLeft() - 1);
}

void OutputStage::process (float* const* channels, int numChannels, int numSamples, float sleepGainAtStart, float sleepGainAtEnd)
{
    const auto sleepStep = (sleepGainAtEnd - sleepGainAtStart) / static_cast<float> (juce::jmax (1, numSamples));
    auto left = earGains[0];
    auto right = earGains[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto sleepGain = juce::jlimit (0.0f, 1.0f, sleepGainAtStart + sleepStep * static_cast<float> (i));
        const auto shared = fadeShape (transportGain.getNextValue()) * volume.getNextValue() * sleepGain;
        const auto leftGain = left.getNextValue() * shared;
        const auto rightGain = right.getNextValue() * shared;

        if (numChannels > 0)
            channels[0][i] *= leftGain;

        if (numChannels > 1)
            channels[1][i] *= rightGain;
    }

    earGains = { left, right };

    for (int channel = 2; channel < numChannels; ++channel)
        juce::FloatVectorOperations::clear (channels[channel], numSamples);
}
