/*
 * Hosts a plug-in offline: it is loaded from a VST3 module or by its LV2 URI, its parameters are
 * set by the plug-in's own IDs, and audio is then pulled out block by block. Both loaders scan
 * first and instantiate the first description found; a failed scan gives null and fills in the
 * error text. Setting a parameter goes through a lookup that matches the plug-in's ID to the
 * host-side one. Rendering neither prepares the plug-in nor attaches the transport as its play
 * head, which is left to the caller.
 */
#include "plugin_host.h"

#if JUCE_LINUX || JUCE_BSD
#include <sys/utsname.h>
#endif

namespace plugin_host
{
juce::Optional<juce::AudioPlayHead::PositionInfo> Transport::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing);
    info.setTimeInSamples (samplePosition);
    return info;
}

void Transport::advance (int numSamples)
{
    // A stopped transport holds its position, so the plug-in is told the same sample time for each
    // block until playing is set again.
    if (playing)
        samplePosition += numSamples;
}

// JUCE 7's VST3 hosting on Windows finds nothing in a bundle folder: it opens only the library
// inside, which has the bundle's name.
static juce::File vst3Library (const juce::File& module)
{
#if JUCE_WINDOWS
    if (module.isDirectory())
        return moduleLibrary (module);
#endif
    return module;
}

juce::File moduleLibrary (const juce::File& module)
{
    if (! module.isDirectory())
        return module;

#if JUCE_WINDOWS
    // The library keeps the bundle's full name, extension included: X.vst3 holds
    // Contents/x86_64-win/X.vst3.
    return module.getChildFile ("Contents/x86_64-win").getChildFile (module.getFileName());
#elif JUCE_LINUX || JUCE_BSD
    // As JUCE's hosting names it: the machine's name from uname, and the bundle's name.
    struct utsname machine
    {
    };

    if (::uname (&machine) != 0)
        return module;

    // On an x86_64 machine, X.vst3 gives Contents/x86_64-linux/X.so.
    return module.getChildFile ("Contents").getChildFile (juce::String (machine.machine) + "-linux").getChildFile (module.getFileNameWithoutExtension() + ".so");
#else
    return module.getChildFile ("Contents/MacOS").getChildFile (module.getFileNameWithoutExtension());
#endif
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& module,
                                                       double sampleRate,
                                                       int blockSize,
                                                       juce::String& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, vst3Library (module).getFullPathName());

    if (descriptions.isEmpty())
    {
        error = "no VST3 plug-in found in " + module.getFullPathName();
        return nullptr;
    }

    return format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::File& folder,
                                                          const juce::String& uri,
                                                          double sampleRate,
                                                          int blockSize,
                                                          juce::String& error)
{
    juce::LV2PluginFormat format;

    // Searching before describing lets an absent URI and a plug-in that cannot be described give
    // different errors.
    if (! format.searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false).contains (uri))
    {
        error = "no LV2 plug-in <" + uri + "> found in " + folder.getFullPathName();
        return nullptr;
    }

    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, uri);

    if (descriptions.isEmpty())
    {
        error = "LV2 plug-in <" + uri + "> cannot be described";
        return nullptr;
    }

    return format.createInstanceFromDescription (*descriptions[0], sampleRate, blockSize, error);
}

// JUCE's VST3 client publishes each parameter under the hash of its ID, with the top bit
// cleared, and JUCE's VST3 hosting names the host-side parameter after that number.
static juce::String hostParameterID (const juce::String& parameterID)
{
    // The hash is signed, so it is made unsigned before masking and prints without a minus sign:
    // "ab" hashes to 31 * 97 + 98, giving "3105".
    const auto hash = static_cast<juce::uint32> (parameterID.hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}

// JUCE's LV2 client publishes each parameter as the plug-in's URI, a colon and the ID, and
// JUCE's LV2 hosting names the host-side parameter after that URI.
static bool isHostParameterFor (const juce::String& hostID, const juce::String& parameterID)
{
    // The colon stops a longer ID from matching by its ending: "gain" matches an ID ending in
    // ":gain", not one ending in ":outgain".
    return hostID == hostParameterID (parameterID) || hostID.endsWith (":" + parameterID);
}

juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& parameterID)
{
    for (auto* parameter : plugin.getParameters())
        if (auto* withID = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (isHostParameterFor (withID->getParameterID(), parameterID))
                return parameter;

    return nullptr;
}

static float normalisedValueFor (juce::AudioProcessorParameter& parameter, const juce::String& plainValue)
{
    const auto steps = parameter.getNumSteps();
    const auto isIndex = plainValue.containsOnly ("0123456789");

    // An index is spread evenly over 0 to 1: "2" of 5 steps gives 2 / 4 = 0.5, and "7" is clamped
    // to 1. Requiring more than one step keeps the divisor above zero.
    if (parameter.isDiscrete() && isIndex && steps > 1)
        return juce::jlimit (0.0f, 1.0f, (float) plainValue.getIntValue() / (float) (steps - 1));

    // Choice names, and numbers for continuous parameters, are left to the plug-in's own text
    // conversion.
    return parameter.getValueForText (plainValue);
}

bool setParameter (juce::AudioProcessor& plugin, const juce::String& parameterID, const juce::String& plainValue)
{
    auto* parameter = findParameter (plugin, parameterID);

    if (parameter == nullptr)
        return false;

    parameter->setValueNotifyingHost (normalisedValueFor (*parameter, plainValue));
    return true;
}

juce::AudioBuffer<float> render (juce::AudioProcessor& plugin, Transport& transport, int numSamples, int blockSize)
{
    juce::AudioBuffer<float> output (2, numSamples), block (2, blockSize);
    juce::MidiBuffer midi;

    // blockSize must be positive or the loop would not progress. With 1000 samples and blocks of
    // 512, the lengths are 512 and 488.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min (blockSize, numSamples - start);
        // The last argument avoids reallocating, so a shorter final block reuses the memory
        // already held.
        block.setSize (2, length, false, false, true);
        plugin.processBlock (block, midi);
        // Advancing only after processing means the plug-in reads the position of the block's
        // first sample.
        transport.advance (length);

        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }

    return output;
}
} // namespace plugin_host
