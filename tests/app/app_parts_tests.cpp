// The app's parts that need no device, server or window: what the status line says of a chosen
// output that is not there.

#include "audio_output.h"

#include <gtest/gtest.h>

namespace
{
juce::XmlElement setupOf (const juce::String& deviceName, const juce::String& typeName)
{
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", typeName);
    setup.setAttribute ("audioOutputDeviceName", deviceName);
    return setup;
}
} // namespace

TEST (AudioOutputMessages, AMissingChosenDeviceIsNamedOrToldByItsType)
{
    struct Row
    {
        const char *deviceName, *typeName, *error, *expected;
    };

    // A type picked in the audio settings with no device in its list is saved without a name.
    const Row rows[] = {
        { "", "ALSA", "", "the chosen ALSA device is not available" },
        { "", "", "", "the chosen audio device is not available" },
        { "hw:0", "ALSA", "", "the chosen hw:0 (ALSA) is not available" },
        { "system", "JACK", "Couldn't open the device", "the chosen system (JACK) is not available: Couldn't open the device" },
    };

    for (const auto& row : rows)
    {
        const auto message = AudioOutput::chosenIsMissing (setupOf (row.deviceName, row.typeName), row.error);
        EXPECT_EQ (message, juce::String (row.expected)) << "device '" << row.deviceName << "' of type '" << row.typeName << "'";
        EXPECT_FALSE (message.contains ("  ") || message.contains ("()")) << message;
    }
}
