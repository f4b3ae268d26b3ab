#include "processor.h"
#include "editor.h"

#include "sine_kernel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

namespace
{
constexpr double twoPi = 6.283185307179586;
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

juce::StringArray presetNames()
{
    juce::StringArray names;

    for (const auto& preset : presetTable)
        names.add (preset.name);

    return names;
}

// JUCE's XML reader, which getXmlFromBinary uses, recurses once per nested element, and some
// damaged texts make it read past their end (broken UTF-8, an entity cut short) or loop forever
// (a processing instruction followed by text inside an element). It only gets text of the kind
// Kestrova writes: printable ASCII without entities, comments or declarations other than the XML
// declaration at the start, and at most 256 tags (Kestrova's own blocks hold six).
constexpr std::ptrdiff_t maxTagsInState = 256;

bool isPlainText (std::string_view text)
{
    const auto isPlainCharacter = [] (char c)
    { return c >= 0x20 && c <= 0x7e && c != '&'; };

    return std::all_of (text.begin(), text.end(), isPlainCharacter)
           && std::count (text.begin(), text.end(), '<') <= maxTagsInState
           && text.find ("<!") == std::string_view::npos
           && text.find ("<?", 1) == std::string_view::npos;
}

/** True unless the text that getXmlFromBinary would parse is not plain text. */
bool isSafeToParse (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8)
        return true;

    const auto* text = static_cast<const char*> (data) + 8;
    const auto length = juce::jmin (sizeInBytes - 8, static_cast<int> (juce::ByteOrder::littleEndianInt (text - 4)));
    const auto* end = std::find (text, text + juce::jmax (0, length), '\0');
    return isPlainText ({ text, static_cast<size_t> (end - text) });
}

/** The number a saved value holds: a finite decimal number, optionally signed and surrounded by
    spaces, as JUCE's XML writer stores values. Anything else ("abc", "", "inf", "1e999", "nan",
    "5 dB") holds none.
*/
std::optional<double> savedNumber (const juce::String& text)
{
    auto digits = text.trim().toStdString();

    if (! digits.empty() && digits.front() == '+' && digits.find ('-') != 1)
        digits.erase (0, 1);

    double value = 0.0;
    const auto* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars (digits.data(), end, value);

    if (error != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

/** The entry a restore reads for one parameter: its ID and, when saved, its value as a number.
    A saved value that holds no number keeps the parameter's present value: read as JUCE reads
    it, "abc" or "inf" would restore the level at full scale, the loudest the plug-in plays.
*/
juce::ValueTree restoredEntry (const juce::XmlElement& saved, float presentValue)
{
    juce::ValueTree entry ("PARAM", { { "id", saved.getStringAttribute ("id") } });

    if (saved.hasAttribute ("value"))
        entry.setProperty ("value", savedNumber (saved.getStringAttribute ("value")).value_or (presentValue), nullptr);

    return entry;
}

/** The parameter entries of a saved state, the last one for each parameter as JUCE would read
    it, and nothing else: whatever else a damaged block holds does not travel on into later saves.
*/
juce::ValueTree restoredState (const juce::XmlElement& saved, juce::AudioProcessorValueTreeState& parameters)
{
    std::map<juce::String, const juce::XmlElement*> lastEntries;

    for (const auto* child : saved.getChildIterator())
        if (child->getTagName() == "PARAM" && parameters.getParameter (child->getStringAttribute ("id")) != nullptr)
            lastEntries[child->getStringAttribute ("id")] = child;

    juce::ValueTree state (parameters.state.getType());

    for (const auto* child : saved.getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        const auto last = lastEntries.find (id);

        if (last != lastEntries.end() && last->second == child)
            state.appendChild (restoredEntry (*child, parameters.getRawParameterValue (id)->load()), nullptr);
    }

    return state;
}
} // namespace

//==============================================================================
OrlaneAudioProcessor::OrlaneAudioProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMETERS", createParameterLayout()),
      baseFreqValue (parameters.getRawParameterValue (plugin_facts::tone.id)),
      binauralFreqValue (parameters.getRawParameterValue (plugin_facts::beat.id)),
      levelDbValue (parameters.getRawParameterValue (plugin_facts::level.id))
{
}

OrlaneAudioProcessor::~OrlaneAudioProcessor() = default;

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

    for (int start = 0; start < buffer.getNumSamples(); start += chunkFrames)
    {
        const auto numFrames = std::min (chunkFrames, buffer.getNumSamples() - start);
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

        if (left >= twoPi)
            left -= twoPi;

        if (right >= twoPi)
            right -= twoPi;
    }

    smoothedGain = gain;
    leftPhase = left;
    rightPhase = right;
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
    if (! isSafeToParse (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    // XML names are case-sensitive, but XmlElement::hasTagName ignores case.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
        return;

    const auto state = restoredState (*xml, parameters);
    const juce::ScopedLock lock (presetChangeLock);
    parameters.replaceState (state);
    ++numRestores;
    stateRestored = true;
}

juce::uint32 OrlaneAudioProcessor::getNumRestores() const noexcept
{
    return numRestores.load();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrlaneAudioProcessor();
}
