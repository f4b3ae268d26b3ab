#include "output_stage.h"

namespace
{
constexpr double earRampSeconds = 0.02;
} // namespace

void OutputStage::prepare (double sampleRate)
{
    for (auto& gain : earGains)
        gain.reset (sampleRate, earRampSeconds);

    transportGain.reset (sampleRate, transportRampSeconds);
    volume.reset (sampleRate, transportRampSeconds);
}

void OutputStage::setEars (Ears ears)
{
    earGains[0].setTargetValue (ears == Ears::rightOnly ? 0.0f : 1.0f);
    earGains[1].setTargetValue (ears == Ears::leftOnly ? 0.0f : 1.0f);
}

void OutputStage::fadeTransportTo (float target)
{
    transportGain.setTargetValue (target);
}

void OutputStage::setTransportGain (float gain)
{
    transportGain.setCurrentAndTargetValue (gain);
}

void OutputStage::setVolume (float gain)
{
    volume.setTargetValue (gain);
}

bool OutputStage::isTransportSilent() const
{
    return ! transportGain.isSmoothing() && transportGain.getCurrentValue() == 0.0f;
}

void OutputStage::process (float* const* channels, int numChannels, int numSamples, float sleepGainAtStart, float sleepGainAtEnd)
{
    const auto sleepStep = (sleepGainAtEnd - sleepGainAtStart) / static_cast<float> (juce::jmax (1, numSamples));
    auto left = earGains[0];
    auto right = earGains[1];

    for (int i = 0; i < numSamples; ++i)
    {
        const auto sleepGain = juce::jlimit (0.0f, 1.0f, sleepGainAtStart + sleepStep * static_cast<float> (i));
        const auto shared = transportGain.getNextValue() * volume.getNextValue() * sleepGain;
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
