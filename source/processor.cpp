#include "processor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double gainRampSeconds = 0.05;
constexpr double fallbackSampleRate = 44100.0;

juce::ParameterID idWithVersion (const char* id)
{
    return { id, 1 };
}

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const char* id,
                                                               const char* name,
                                                               float minimum,
                                                               float maximum,
                                                               float interval,
                                                               float skew,
                                                               float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (idWithVersion (id),
                                                        name,
                                                        juce::NormalisableRange<float> (minimum, maximum, interval, skew),
                                                        defaultValue);
}

juce::StringArray presetNames()
{
    juce::StringArray names;

    for (const auto& preset : presetTable)
        names.add (preset.name);

    return names;
}

// JUCE's XML reader recurses once per nested element, so a damaged block of deeply nested
// tags could exhaust the stack. The blocks Kestrova writes hold six tags.
constexpr std::ptrdiff_t maxTagsInState = 256;

bool hasFewEnoughTags (const void* data, int sizeInBytes)
{
    const auto* bytes = static_cast<const char*> (data);
    return std::count (bytes, bytes + juce::jmax (0, sizeInBytes), '<') <= maxTagsInState;
}

// JUCE reads a saved value of "nan" as a number and would pass it on to the parameter, the
// generator and every later save; such an entry keeps the parameter's present value instead.
void keepPresentValueWhereNaN (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : state)
    {
        const auto* present = parameters.getRawParameterValue (child.getProperty ("id").toString());

        if (present != nullptr && std::isnan (static_cast<double> (child.getProperty ("value"))))
            child.setProperty ("value", present->load(), nullptr);
    }
}
} // namespace

//==============================================================================
OrlaneAudioProcessor::OrlaneAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      baseFreqValue (parameters.getRawParameterValue ("baseFreq")),
      binauralFreqValue (parameters.getRawParameterValue ("binauralFreq")),
      levelDbValue (parameters.getRawParameterValue ("levelDb"))
{
}

OrlaneAudioProcessor::~OrlaneAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout OrlaneAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (idWithVersion ("preset"), "Preset", presetNames(), 0));
    layout.add (makeFloatParameter ("baseFreq", "Tone (Hz)", 100.0f, 500.0f, 1.0f, 0.6f, 200.0f));
    layout.add (makeFloatParameter ("binauralFreq", "Binaural (Hz)", 0.5f, 40.0f, 0.1f, 1.0f, 20.0f));
    layout.add (makeFloatParameter ("levelDb", "Level (dB)", -60.0f, 0.0f, 0.1f, 1.0f, -24.0f));
    return layout;
}

//==============================================================================
const juce::String OrlaneAudioProcessor::getName() const { return "Kestrova"; }
bool OrlaneAudioProcessor::acceptsMidi() const { return true; }
bool OrlaneAudioProcessor::producesMidi() const { return false; }
bool OrlaneAudioProcessor::isMidiEffect() const { return false; }
double OrlaneAudioProcessor::getTailLengthSeconds() const { return 0.0; }

int OrlaneAudioProcessor::getNumPrograms() { return 1; }
int OrlaneAudioProcessor::getCurrentProgram() { return 0; }
void OrlaneAudioProcessor::setCurrentProgram (int) {}

// VST3 hosts see the single program as a one-entry program list, and validators
// reject a program without a name.
const juce::String OrlaneAudioProcessor::getProgramName (int) { return "Default"; }
void OrlaneAudioProcessor::changeProgramName (int, const juce::String&) {}

bool OrlaneAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* OrlaneAudioProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}

bool OrlaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void OrlaneAudioProcessor::releaseResources() {}

//==============================================================================
void OrlaneAudioProcessor::prepareToPlay (double sampleRate, int)
{
    leftPhase = 0.0;
    rightPhase = 0.0;
    playedLastBlock = false;
    smoothedGain.reset (sampleRate, gainRampSeconds);
    smoothedGain.setCurrentAndTargetValue (currentLevelGain());
}

float OrlaneAudioProcessor::currentLevelGain() const
{
    return juce::Decibels::decibelsToGain (levelDbValue->load());
}

double OrlaneAudioProcessor::currentSampleRate() const
{
    const auto rate = getSampleRate();
    return rate > 0.0 ? rate : fallbackSampleRate;
}

bool OrlaneAudioProcessor::shouldPlay (const juce::AudioBuffer<float>& buffer) const
{
    if (buffer.getNumChannels() < 2)
        return false;

    const auto* host = getPlayHead();

    if (host == nullptr)
        return false;

    const auto position = host->getPosition();
    return position.hasValue() && position->getIsPlaying();
}

void OrlaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    midiMessages.clear();

    if (! shouldPlay (buffer))
    {
        buffer.clear();
        playedLastBlock = false;
        return;
    }

    updateGainTarget();
    renderTone (buffer);
    playedLastBlock = true;
}

void OrlaneAudioProcessor::updateGainTarget()
{
    const auto gain = currentLevelGain();
    const auto restoredWhileSilent = stateRestored.exchange (false) && ! playedLastBlock;

    if (restoredWhileSilent)
        smoothedGain.setCurrentAndTargetValue (gain);
    else
        smoothedGain.setTargetValue (gain);
}

void OrlaneAudioProcessor::renderTone (juce::AudioBuffer<float>& buffer)
{
    const auto sampleRate = currentSampleRate();
    const auto tone = static_cast<double> (baseFreqValue->load());
    const auto beat = static_cast<double> (binauralFreqValue->load());
    const auto leftIncrement = tone * twoPi / sampleRate;
    const auto rightIncrement = (tone + beat) * twoPi / sampleRate;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto gain = smoothedGain.getNextValue();
        left[i] = static_cast<float> (std::sin (leftPhase)) * gain;
        right[i] = static_cast<float> (std::sin (rightPhase)) * gain;

        leftPhase += leftIncrement;
        rightPhase += rightIncrement;

        if (leftPhase >= twoPi)
            leftPhase -= twoPi;

        if (rightPhase >= twoPi)
            rightPhase -= twoPi;
    }
}

//==============================================================================
void OrlaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrlaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! hasFewEnoughTags (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // XmlElement::hasTagName ignores case, and a restored "parameters" root would become the
    // root of every later save.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
        return;

    auto state = juce::ValueTree::fromXml (*xml);
    keepPresentValueWhereNaN (state, parameters);
    parameters.replaceState (state);
    stateRestored = true;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrlaneAudioProcessor();
}
