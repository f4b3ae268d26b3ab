/*
 * Generates two sines while the host's transport rolls: the tone on the left and the tone plus the
 * beat on the right. processBlock decides whether to play, aims the gain smoother and renders in
 * chunks, where a serial pass fills phase and gain arrays that the sine kernel turns into samples.
 * The audio code reads the parameters through atomic pointers taken in the constructor. A state
 * restore runs under presetChangeLock, and leaves a count for the window and a flag for the audio
 * code.
 */
#include "processor.h"
#include "editor.h"

#include "saved_state.h"
#include "sine_kernel.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr double twoPi = 6.283185307179586;
// A level change is spread over this time to avoid a click: 2205 samples at 44100 Hz.
constexpr double gainRampSeconds = 0.05;
constexpr double fallbackSampleRate = 44100.0;

juce::ParameterID idWithVersion (const char* id)
{
    return { id, 1 };
}

std::unique_ptr<juce::AudioParameterFloat> makeFloatParameter (const plugin_facts::FloatParameter& facts)
{
    return std::make_unique<juce::AudioParameterFloat> (idWithVersion (facts.id),
                                                        facts.name,
                                                        juce::NormalisableRange<float> (facts.minimum, facts.maximum, facts.interval, facts.skew),
                                                        facts.defaultValue);
}

// The names keep the table's order because the choice's index is also used as an index into
// presetTable.
juce::StringArray presetNames()
{
    juce::StringArray names;

    for (const auto& preset : presetTable)
        names.add (preset.name);

    return names;
}
} // namespace

//==============================================================================
OrlaneAudioProcessor::OrlaneAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      baseFreqValue (parameters.getRawParameterValue (plugin_facts::tone.id)),
      binauralFreqValue (parameters.getRawParameterValue (plugin_facts::beat.id)),
      levelDbValue (parameters.getRawParameterValue (plugin_facts::level.id)),
      runsAsLv2 (wrapperType == wrapperType_LV2)
{
}

OrlaneAudioProcessor::~OrlaneAudioProcessor() = default;

// The constructor looks up the tone, beat and level by id in what is built here, and the audio
// code loads through those pointers without a null check, so floatParameters has to contain all
// three.
juce::AudioProcessorValueTreeState::ParameterLayout OrlaneAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (idWithVersion (plugin_facts::presetId), plugin_facts::presetName, presetNames(), plugin_facts::defaultPresetIndex));

    for (const auto& facts : plugin_facts::floatParameters)
        layout.add (makeFloatParameter (facts));

    return layout;
}

//==============================================================================
const juce::String OrlaneAudioProcessor::getName() const { return "Kestrova"; }
bool OrlaneAudioProcessor::acceptsMidi() const { return true; }
bool OrlaneAudioProcessor::producesMidi() const { return false; }
bool OrlaneAudioProcessor::isMidiEffect() const { return false; }
double OrlaneAudioProcessor::getTailLengthSeconds() const { return 0.0; }

// VST3 hosts see the single program as a one-entry program list, and validators reject a
// program without a name. LV2 hosts list the programs as presets (JUCE writes them into the
// bundle): there the preset box's presets follow, each setting "preset" and its beat only.
int OrlaneAudioProcessor::getNumPrograms() { return runsAsLv2 ? 1 + (int) presetTable.size() : 1; }
int OrlaneAudioProcessor::getCurrentProgram() { return 0; }

// Program 0 is "Default" and stands for no preset, so program 1 is table entry 0. Outside LV2 no
// index maps to a preset, and setCurrentProgram then changes nothing.
std::optional<size_t> OrlaneAudioProcessor::presetOfProgram (int index) const
{
    if (runsAsLv2 && index >= 1 && index <= (int) presetTable.size())
        return (size_t) index - 1;

    return std::nullopt;
}

void OrlaneAudioProcessor::setCurrentProgram (int index)
{
    if (const auto preset = presetOfProgram (index))
    {
        // The preset goes first: an open window answers it by queuing that preset's beat, and the
        // beat set next cancels the request as the later choice.
        setPlainValue (plugin_facts::presetId, (float) *preset);
        setPlainValue (plugin_facts::beat.id, presetTable[*preset].beatHz);
    }
}

const juce::String OrlaneAudioProcessor::getProgramName (int index)
{
    if (const auto preset = presetOfProgram (index))
        return presetTable[*preset].name;

    return "Default";
}

// Takes a value in the parameter's own units and converts it to the 0 to 1 range that hosts work
// with; an unknown id is ignored.
void OrlaneAudioProcessor::setPlainValue (const char* parameterID, float value)
{
    if (auto* parameter = parameters.getParameter (parameterID))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void OrlaneAudioProcessor::changeProgramName (int, const juce::String&) {}

bool OrlaneAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* OrlaneAudioProcessor::createEditor()
{
    return new OrlaneAudioProcessorEditor (*this);
}

bool OrlaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void OrlaneAudioProcessor::releaseResources() {}

//==============================================================================
void OrlaneAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Playback starts from phase zero. The smoother is put straight at the current level, so the
    // first block does not fade in from an older gain.
    leftPhase = 0.0;
    rightPhase = 0.0;
    playedLastBlock = false;
    hostTransportRolling = false;
    smoothedGain.reset (sampleRate, gainRampSeconds);
    smoothedGain.setCurrentAndTargetValue (currentLevelGain());
}

float OrlaneAudioProcessor::currentLevelGain() const
{
    // The level is in decibels and the result is a linear factor: 0 dB gives 1 and -20 dB gives
    // 0.1.
    return juce::Decibels::decibelsToGain (levelDbValue->load());
}

double OrlaneAudioProcessor::currentSampleRate() const
{
    const auto rate = getSampleRate();
    // The rate is 0 until a host has set one, and renderTone divides by it.
    return rate > 0.0 ? rate : fallbackSampleRate;
}

bool OrlaneAudioProcessor::shouldPlay (const juce::AudioBuffer<float>& buffer)
{
    // The transport is asked first so that hostTransportRolling is updated even for a buffer with
    // too few channels. renderTone writes channels 0 and 1, hence the minimum of two.
    return transportIsRolling() && buffer.getNumChannels() >= 2;
}

bool OrlaneAudioProcessor::transportIsRolling()
{
    const auto* host = getPlayHead();
    const auto position = host != nullptr ? host->getPosition() : juce::nullopt;

    // LV2 hosts may send the position only when it changes, so there a block without one keeps the
    // last known state. In other formats a missing position counts as stopped.
    if (position.hasValue())
        hostTransportRolling = position->getIsPlaying();
    else if (! runsAsLv2)
        hostTransportRolling = false;

    return hostTransportRolling;
}

void OrlaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    midiMessages.clear();

    if (! shouldPlay (buffer))
    {
        // The buffer may arrive with old content, so silence has to be written. The phases are
        // left alone, and the tone later resumes from where they stood.
        buffer.clear();
        playedLastBlock = false;
        return;
    }

    updateGainTarget();
    renderTone (buffer);
    // Set after updateGainTarget, which needs the value from the block before.
    playedLastBlock = true;
}

void OrlaneAudioProcessor::updateGainTarget()
{
    const auto gain = currentLevelGain();
    // The exchange stands first so that the flag is used up even while playing; left set, it would
    // make the gain jump after some later pause. Silent blocks do not get here, so a restore made
    // during a pause waits for the first audible block, which starts at the restored level without
    // a ramp.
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
    // Increments are radians per sample. A tone of 200 Hz with a beat of 10 Hz at 44100 Hz gives
    // about 0.0285 on the left and 0.0299 on the right, for 210 Hz. They are fixed for the whole
    // buffer, but the phases run on, so a new frequency causes no jump in the wave.
    const auto leftIncrement = tone * twoPi / sampleRate;
    const auto rightIncrement = (tone + beat) * twoPi / sampleRate;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int start = 0; start < buffer.getNumSamples(); start += chunkFrames)
    {
        const auto numFrames = std::min (chunkFrames, buffer.getNumSamples() - start);
        // Must run before the two fills, which read its arrays. Both channels share chunkGains, so
        // their levels stay equal throughout a ramp.
        stepPhasesAndGain (leftIncrement, rightIncrement, numFrames);
        sine_kernel::fillSines (leftPhases.data(), chunkGains.data(), left + start, numFrames);
        sine_kernel::fillSines (rightPhases.data(), chunkGains.data(), right + start, numFrames);
    }
}

// The phases form one serial chain of additions and wraps, and every sample depends on the
// exact phase values, so this pass stays sample by sample; only the sines are vectorised.
// The smoother is stepped as a local copy so that its ramp stays in registers: written through
// member storage, each step would wait for the previous store.
void OrlaneAudioProcessor::stepPhasesAndGain (double leftIncrement, double rightIncrement, int numFrames)
{
    auto gain = smoothedGain;
    auto left = leftPhase;
    auto right = rightPhase;

    for (int i = 0; i < numFrames; ++i)
    {
        chunkGains[(size_t) i] = gain.getNextValue();
        leftPhases[(size_t) i] = left;
        rightPhases[(size_t) i] = right;

        left += leftIncrement;
        right += rightIncrement;

        // One subtraction is enough as long as an increment is below a full turn, that is, the
        // frequency is below the sample rate.
        if (left >= twoPi)
            left -= twoPi;

        if (right >= twoPi)
            right -= twoPi;
    }

    // Written back so that the next chunk, or the next block, continues the same ramp and waves.
    smoothedGain = gain;
    leftPhase = left;
    rightPhase = right;
}

//==============================================================================
void OrlaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState first brings the tree up to date with the parameters' current values, so recent
    // changes are saved too.
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrlaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The checks here and below return before anything is changed, so refused data leaves the
    // current parameters as they were.
    if (! saved_state::isSafeToParse (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // XML names are case-sensitive, but XmlElement::hasTagName ignores case.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
        return;

    const auto state = saved_state::restoredState (*xml, parameters);
    // Taken only once the new state is ready, so the window's preset step waits no longer than the
    // swap itself.
    const juce::ScopedLock lock (presetChangeLock);
    parameters.replaceState (state);
    // Raised after replaceState and still under the lock: a preset change that the restore itself
    // reports carries the old count, so the window drops it and the restored beat stays.
    ++numRestores;
    // Set after the new values are in place; set earlier, the audio thread could use the flag up
    // while still reading the old level.
    stateRestored = true;
}

juce::uint32 OrlaneAudioProcessor::getNumRestores() const noexcept
{
    return numRestores.load();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in wrapper calls this for each instance and owns the object returned.
    return new OrlaneAudioProcessor();
}
