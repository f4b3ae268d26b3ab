#include "command_line.h"

#include "locations.h"
#include "sound_ranges.h"

namespace
{
/** A time for the sleep timer: more than 0 seconds and no longer than a session may last. */
std::optional<double> sleepSeconds (const juce::String& text)
{
    const auto seconds = session::parseNumber (text.trim().toStdString());
    return seconds && *seconds > 0.0 && *seconds <= session::longestSeconds ? seconds : std::nullopt;
}

juce::String sleepSecondsRange()
{
    return "above 0 and at most " + juce::String (session::longestSeconds, 0) + " (" + session::formatTime (session::longestSeconds) + ")";
}

std::optional<juce::String> addSetting (LaunchOptions& options, const juce::String& idAndValue)
{
    if (! idAndValue.contains ("="))
        return "--set needs id=value, for example --set levelDb=-30";

    std::string error;
    const auto id = idAndValue.upToFirstOccurrenceOf ("=", false, false);
    const auto value = idAndValue.fromFirstOccurrenceOf ("=", false, false);
    const auto setting = session::parseParameter (id.toStdString(), value.toStdString(), error);

    if (! setting.has_value())
        return juce::String (error);

    options.settings.push_back (*setting);
    return std::nullopt;
}

std::optional<double> noiseLevel (const juce::String& text)
{
    const auto level = session::parseNumber (text.trim().toStdString());
    return level && sound_ranges::noiseDb.contains (*level) ? level : std::nullopt;
}
} // namespace

std::variant<LaunchOptions, UsageError> parseCommandLine (const juce::StringArray& arguments)
{
    LaunchOptions options;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto hasValue = i + 1 < arguments.size();
        const auto needsValue = juce::StringArray { "--session", "--stop-after", "--set", "--noise", "--noise-db" }.contains (argument);

        if (needsValue && ! hasValue)
            return UsageError { argument + " needs a value (see --help)" };

        if (argument == "--play")
        {
            options.play = true;
        }
        else if (argument == "--help" || argument == "-h")
        {
            options.help = true;
        }
        else if (argument == "--version")
        {
            options.version = true;
        }
        else if (argument == "--session")
        {
            const auto& fileOrName = arguments[++i];
            const auto workingDirectory = juce::File::getCurrentWorkingDirectory();

            if (const auto missing = locations::missingSessionMessage (fileOrName, workingDirectory); missing.isNotEmpty())
                return UsageError { missing };

            options.session = locations::resolveSession (fileOrName, workingDirectory);
        }
        else if (argument == "--noise")
        {
            options.noiseColour = arguments[++i].toLowerCase();

            if (! sound_ranges::noiseColours().contains (*options.noiseColour))
                return UsageError { "--noise takes " + sound_ranges::noiseColours().joinIntoString (", ") + ", not '" + arguments[i] + "'" };
        }
        else if (argument == "--noise-db")
        {
            options.noiseDb = noiseLevel (arguments[++i]);

            if (! options.noiseDb)
                return UsageError { "--noise-db takes " + juce::String (sound_ranges::noiseDb.minimum) + " to " + juce::String (sound_ranges::noiseDb.maximum)
                                    + " dB, not '" + arguments[i] + "'" };
        }
        else if (argument == "--stop-after")
        {
            options.stopAfterSeconds = sleepSeconds (arguments[++i]);

            if (! options.stopAfterSeconds)
                return UsageError { "--stop-after needs a number of seconds " + sleepSecondsRange() + ", not '" + arguments[i] + "'" };
        }
        else if (argument == "--set")
        {
            if (const auto error = addSetting (options, arguments[++i]))
                return UsageError { *error };
        }
        else
        {
            return UsageError { "unknown option '" + argument + "' (see --help)" };
        }
    }

    return options;
}

juce::String usageText()
{
    const auto* beforeTheUsersSessions =
        "usage: kestrova-app [--play] [--session FILE|NAME] [--stop-after S] [--set id=value]...\n"
        "                    [--noise COLOUR] [--noise-db D]\n"
        "\n"
        "Kestrova plays a binaural beat on your headphones: the plug-in's window with a transport.\n"
        "\n"
        "  --play            start playing at launch\n"
        "                      kestrova-app --play\n"
        "  --session FILE    open a session file (kestrova-render's format) at launch, or\n"
        "  --session NAME    a session by name: focus, relaxation, meditation, sleep, power-nap,\n"
        "                    demo, or one of yours in\n";
    const auto* afterTheUsersSessions =
        "                      kestrova-app --session sessions/demo.kses --play\n"
        "                      kestrova-app --session sleep --play\n"
        "  --stop-after S    fade out and stop after S seconds of playing (the sleep timer),\n"
        "                    at most 86400 (24 hours)\n"
        "                      kestrova-app --play --stop-after 1800\n"
        "  --set id=value    set a parameter, remembered for the next launch; ids: preset\n"
        "                    (0-2 or a preset word), baseFreq (Hz), binauralFreq (Hz), levelDb (dB);\n"
        "                    a preset sets its beat too, unless a binauralFreq comes after it\n"
        "                      kestrova-app --set binauralFreq=6 --set levelDb=-30\n"
        "                    with a session, the setting holds for the whole session\n"
        "  --noise COLOUR    a noise bed under the beat: off, white, pink or brown (remembered)\n"
        "  --noise-db D      the noise bed's RMS level, -90 to -18 dB (default -40; remembered)\n"
        "                      kestrova-app --noise pink --noise-db -38 --play\n"
        "                    with a session, they hold over the session's noise bed\n"
        "  --version         print the version\n"
        "  --help            print this help\n"
        "\n"
        "Keys: space plays and pauses, Ctrl+O opens a session file, Ctrl+Q quits, Esc closes a\n"
        "dialog. Settings (audio device, the plug-in's state, window place and size, sleep timer,\n"
#if JUCE_WINDOWS
        "volume, noise bed) are kept in %APPDATA%\\Kestrova\\Kestrova.settings, saved a second\n"
        "after each change and at exit (exit code 1 when a change could not be saved); a\n"
        "session's values (its noise too) and --stop-after are never saved. With no saved\n"
        "device, Kestrova plays through the default Windows audio device.\n";
#else
        "volume, noise bed) are kept in ~/.config/Kestrova/Kestrova.settings, saved a second\n"
        "after each change and at exit (exit code 1 when a change could not be saved); a\n"
        "session's values (its noise too) and --stop-after are never saved. With no saved\n"
        "device, Kestrova plays through JACK when a JACK server runs, else through ALSA.\n";
#endif

    return beforeTheUsersSessions + ("                    " + locations::sessionPlacesForHelp()[0] + "\n") + afterTheUsersSessions;
}
