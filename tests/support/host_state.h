#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

/** The state a VST3 host keeps for a plug-in (JUCE's hosting wraps the component's and the
    controller's blocks in XML), and the values inside the processor's own block.
*/
namespace host_state
{
/** The state a host keeps, holding the given processor block as the component's state. */
inline juce::MemoryBlock hostStateAround (const juce::MemoryBlock& processorBlock)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (processorBlock.toBase64Encoding());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

/** The component's state inside a host's state: the processor's block and what the client adds. */
inline juce::MemoryBlock componentStateIn (const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* element = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

/** The parameter values saved in a processor's block, by parameter ID. */
inline std::map<juce::String, float> valuesIn (const juce::MemoryBlock& processorBlock)
{
    std::map<juce::String, float> values;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (processorBlock.getData(), (int) processorBlock.getSize()))
        for (const auto* child : xml->getChildIterator())
            values[child->getStringAttribute ("id")] = (float) child->getDoubleAttribute ("value");

    return values;
}
} // namespace host_state
