// kestrova-lv2-presets: adds the preset box's presets to the LV2 bundle's manifest.ttl, so that
// LV2 hosts list them in their preset menus. Run by the build after JUCE has written the bundle.
//
//   kestrova-lv2-presets <plug-in URI> <manifest.ttl>
//
// Each preset is a state block of the plug-in's own format that holds "preset" and the beat
// only: restoring it leaves the tone and the level as they are.

#include "processor.h"

#include <iostream>

namespace
{
// The state property under which JUCE's LV2 client stores and restores the state block.
juce::String stateProperty (const juce::String& uri)
{
    return uri + ":StateString";
}

juce::String presetUri (const juce::String& uri, const Preset& preset)
{
    return uri + ":presets/" + juce::String (preset.name).upToFirstOccurrenceOf (" ", false, false).toLowerCase();
}

void set (OrlaneAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The state block of a preset, as JUCE's LV2 client reads it: base64 in JUCE's encoding. */
juce::String presetState (size_t index)
{
    OrlaneAudioProcessor processor;
    set (processor, "preset", (float) index);
    set (processor, "binauralFreq", presetTable[index].beatHz);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto saved = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    juce::XmlElement kept (saved->getTagName());

    for (const auto* entry : saved->getChildIterator())
        if (entry->getStringAttribute ("id") == "preset" || entry->getStringAttribute ("id") == "binauralFreq")
            kept.addChildElement (new juce::XmlElement (*entry));

    juce::AudioProcessor::copyXmlToBinary (kept, block);
    return block.toBase64Encoding();
}

juce::String presetEntries (const juce::String& uri)
{
    juce::String text;

    for (size_t i = 0; i < presetTable.size(); ++i)
        text << "<" << presetUri (uri, presetTable[i]) << ">\n"
             << "\ta pset:Preset ;\n"
             << "\tlv2:appliesTo <" << uri << "> ;\n"
             << "\trdfs:label \"" << presetTable[i].name << "\" ;\n"
             << "\tstate:state [ <" << stateProperty (uri) << "> \"" << presetState (i) << "\" ; ] .\n\n";

    return text;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: kestrova-lv2-presets <plug-in URI> <manifest.ttl>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::String uri (argv[1]);
    const juce::File manifest (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const auto text = manifest.loadFileAsString();

    // The build may run this again on a manifest that already lists them.
    if (text.contains ("<" + presetUri (uri, presetTable[0]) + ">"))
        return 0;

    if (! manifest.existsAsFile() || ! manifest.replaceWithText (text + "\n" + presetEntries (uri)))
    {
        std::cerr << "kestrova-lv2-presets: cannot write " << manifest.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
