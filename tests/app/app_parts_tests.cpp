// The app's parts that need no device, server or window: what the status line says of a chosen
// output that is not there, and the Sessions menu's list.

#include "audio_output.h"
#include "session_library.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>

namespace
{
// Builds the setup element in memory from the two attributes the tests vary. An empty name is
// still written, so the attribute is present but blank.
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
    // An empty error means the expected message ends at "not available"; otherwise the error
    // follows after a colon, as in the last row.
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
        // Blank names must leave no gap or empty brackets in the sentence. This holds for a new
        // row too, even if its expected text was typed with the same slip.
        EXPECT_FALSE (message.contains ("  ") || message.contains ("()")) << message;
    }
}

TEST (SessionLibrary, AListenersSessionNamedLikeABuiltInOneIsMarkedAndBothAreListed)
{
    const auto root = makeTemporaryFolder ("kestrova-session-library-test");
    // The comment becomes the file's first line, "# my own sleep" for instance, and the test
    // expects it back as the entry's description without the "# ".
    const auto make = [&root] (const juce::String& path, const juce::String& comment)
    {
        const auto file = root.getChildFile (path);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("# " + comment + "\n0:00 beat 10\n0:01 end\n");
        return file;
    };
    const auto usersSleep = make ("home/.local/share/kestrova/sessions/sleep.kses", "my own sleep");
    const auto usersNap = make ("home/.local/share/kestrova/sessions/nap.kses", "a short nap");
    const auto builtInSleep = make ("usr/share/kestrova/sessions/sleep.kses", "the built-in sleep");
    const auto focus = make ("usr/share/kestrova/sessions/focus.kses", "focus");
    // Shares its name with the copy under usr/share, and the expected list has only that one: a
    // built-in name is listed once.
    make ("elsewhere/sessions/sleep.kses", "another copy of the built-in sleep");
    // The program's path is only a location here; no file is created at usr/bin/kestrova-app.
    const locations::Context context { root.getChildFile ("home"), root.getChildFile ("home/.local/share"), root.getChildFile ("usr/bin/kestrova-app"), root.getChildFile ("elsewhere/sessions") };

    const auto entries = session_library::list (context);
    // Deleted before the checks, so a failed one leaves no folder behind. The labels and paths
    // below are therefore read when the files are gone.
    root.deleteRecursively();

    std::vector<std::tuple<juce::String, juce::String, juce::String>> listed;

    for (const auto& entry : entries)
        listed.emplace_back (entry.label(), entry.description, entry.file.getFullPathName());

    // The order counts: by name, with the listener's sleep before the built-in one. Only a clash
    // earns "(yours)", so nap stays plain.
    const decltype (listed) expected { { "focus", "focus", focus.getFullPathName() },
                                       { "nap", "a short nap", usersNap.getFullPathName() },
                                       { "sleep (yours)", "my own sleep", usersSleep.getFullPathName() },
                                       { "sleep", "the built-in sleep", builtInSleep.getFullPathName() } };
    EXPECT_EQ (listed, expected);
}
