#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <limits>

/** Saved states as JUCE's LV2 hosting exchanges them: the state Turtle text that lilv writes.
    JUCE's LV2 client keeps the processor's own block in it, in JUCE's base-64 text, as the value
    of the plug-in's "StateString" property; JUCE's VST3 hosting keeps the VST3 component's state
    in the same text encoding under "IComponent" (host_state.h).
*/
namespace lv2_state
{
inline juce::String save (juce::AudioProcessor& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation (block);
    return block.toString();
}

inline void restore (juce::AudioProcessor& plugin, const juce::String& state)
{
    plugin.setStateInformation (state.toRawUTF8(), (int) state.getNumBytesAsUTF8());
}

/** Where the processor's block is in a saved state: the text between the quotes after the
    "StateString" property, or an empty range.
*/
inline juce::Range<int> blockText (const juce::String& state)
{
    const auto property = state.indexOf ("StateString>");
    const auto start = property < 0 ? -1 : state.indexOfChar (property, '"') + 1;
    const auto end = start <= 0 ? -1 : state.indexOfChar (start, '"');
    return end < 0 ? juce::Range<int>() : juce::Range<int> (start, end);
}

inline juce::MemoryBlock processorBlock (const juce::String& state)
{
    juce::MemoryBlock block;
    block.fromBase64Encoding (state.substring (blockText (state).getStart(), blockText (state).getEnd()));
    return block;
}

/** A saved state with another processor block in it, as a host would have saved it. */
inline juce::String withProcessorBlock (const juce::String& state, const juce::MemoryBlock& block)
{
    const auto range = blockText (state);
    return state.replaceSection (range.getStart(), range.getLength(), block.toBase64Encoding());
}

/** The plain value a processor block holds for a parameter ID, or NaN. */
inline float savedValue (const juce::MemoryBlock& block, const char* parameterID)
{
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == parameterID)
                return (float) param->getDoubleAttribute ("value");

    return std::numeric_limits<float>::quiet_NaN();
}
} // namespace lv2_state
