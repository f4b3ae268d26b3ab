// The app's window and settings file without an audio server: what the command line sets shows
// in the window's state.

#include "app_test_support.h"

#include <gtest/gtest.h>

namespace
{
constexpr double launchSeconds = 30.0;

/** Launches the app, which finds no audio output here, and waits until its window reports that. */
std::unique_ptr<ChildProcess> launchWithoutOutput (const TemporaryHome& home, const juce::StringArray& arguments)
{
    auto app = home.launchApp (arguments);
    pollUntil (launchSeconds, [&]
               { return app->standardError().contains ("kestrova-app: ") || ! app->isRunning(); });
    return app;
}

/** A parameter's value in the plug-in state the settings file keeps. */
std::optional<double> savedParameter (const TemporaryHome& home, const juce::String& id)
{
    const auto settings = juce::parseXML (home.settingsFile());
    const auto* entry = settings != nullptr ? settings->getChildByAttribute ("name", "pluginState") : nullptr;
    juce::MemoryBlock state;

    // The plug-in keeps its state as JUCE's binary XML: 8 bytes of header, then the text.
    if (entry == nullptr || ! state.fromBase64Encoding (entry->getStringAttribute ("val")) || state.getSize() <= 8)
        return std::nullopt;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 8));
    const auto* parameter = xml != nullptr ? xml->getChildByAttribute ("id", id) : nullptr;
    return parameter != nullptr ? std::optional (parameter->getDoubleAttribute ("value")) : std::nullopt;
}

bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
}
} // namespace

TEST (AppSettingsFile, APresetFromTheCommandLineSetsThePresetAndALaterBeatStays)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X display: DISPLAY is not set (scripts/test.sh starts Xvfb)";

    struct Case
    {
        juce::StringArray arguments;
        double preset, beatHz;
    };

    for (const auto& c : { Case { { "--set", "preset=meditation" }, 2.0, 6.0 },
                           Case { { "--set", "preset=meditation", "--set", "binauralFreq=8" }, 2.0, 8.0 },
                           Case { { "--set", "binauralFreq=8", "--set", "preset=1" }, 1.0, 10.0 } })
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        TemporaryHome home;
        const auto app = launchWithoutOutput (home, c.arguments);
        EXPECT_EQ (app->terminate (20.0), std::optional<int> (0)) << app->standardError();
        EXPECT_EQ (savedParameter (home, "preset"), std::optional (c.preset)) << "the preset box shows it";
        EXPECT_EQ (savedParameter (home, "binauralFreq"), std::optional (c.beatHz));
    }
}
