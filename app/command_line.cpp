#include "command_line.h"

namespace
{
std::optional<double> positiveSeconds (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.") || trimmed.getDoubleValue() <= 0.0)
        return std::nullopt;

    return trimmed.getDoubleValue();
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
} // namespace

std::variant<LaunchOptions, UsageError> parseCommandLine (const juce::StringArray& arguments)
{
    LaunchOptions options;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        const auto hasValue = i + 1 < arguments.size();
        const auto needsValue = argument == "--session" || argument == "--stop-after" || argument == "--set";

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
            options.session = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[++i]);
        }
        else if (argument == "--stop-after")
        {
            options.stopAfterSeconds = positiveSeconds (arguments[++i]);

            if (! options.stopAfterSeconds)
                return UsageError { "--stop-after needs a number of seconds above 0, not '" + arguments[i] + "'" };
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
    return "usage: kestrova-app [--play] [--session FILE] [--stop-after S] [--set id=value]...\n"
           "\n"
           "Kestrova plays a binaural beat on your headphones: the plug-in's window with a transport.\n"
           "\n"
           "  --play            start playing at launch\n"
           "                      kestrova-app --play\n"
           "  --session FILE    open a session file (kestrova-render's format) at launch\n"
           "                      kestrova-app --session sessions/demo.kses --play\n"
           "  --stop-after S    fade out and stop after S seconds of playing (the sleep timer)\n"
           "                      kestrova-app --play --stop-after 1800\n"
           "  --set id=value    set a parameter, remembered for the next launch; ids: preset\n"
           "                    (0-2 or a preset word), baseFreq (Hz), binauralFreq (Hz), levelDb (dB)\n"
           "                      kestrova-app --set binauralFreq=6 --set levelDb=-30\n"
           "  --version         print the version\n"
           "  --help            print this help\n"
           "\n"
           "Space plays and stops. Settings (audio device, the plug-in's state, window position,\n"
#if JUCE_WINDOWS
           "sleep timer) are kept in %APPDATA%\\Kestrova\\Kestrova.settings. With no saved device,\n"
           "Kestrova plays through the default Windows audio device.\n";
#else
           "sleep timer) are kept in ~/.config/Kestrova/Kestrova.settings. With no saved device,\n"
           "Kestrova plays through JACK when a JACK server runs, else through ALSA.\n";
#endif
}
