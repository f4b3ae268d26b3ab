// Kestrova: the plug-in's window and sound as a desktop app with a transport of its own.

#include "audio_output.h"
#include "console.h"
#include "export_dialog.h"
#include "main_window.h"
#include "quit_signals.h"

#include <iostream>

//==============================================================================
class KestrovaApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Kestrova"; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        platform::printToParentConsole();
        const auto parsed = parseCommandLine (getCommandLineParameterArray(), juce::File::getCurrentWorkingDirectory());

        if (const auto* error = std::get_if<UsageError> (&parsed))
            return quitWith (2, std::cerr, "kestrova-app: " + error->message + " (see --help)");

        const auto& options = std::get<LaunchOptions> (parsed);

        if (options.help || options.version)
            return quitWith (0, std::cout, options.help ? usageText (AudioOutput::preferredSystems()).trimEnd() : "Kestrova " + getApplicationVersion());

        // Before anything slow, so that a quit request while starting ends the app cleanly.
        quitSignals = std::make_unique<QuitSignals> ([this]
                                                     { quitOnceExportsEnded(); });

        std::optional<session::Session> sessionToPlay;

        if (options.session != juce::File())
        {
            auto read = session::parseFile (options.session.getFullPathName().toStdString());

            if (! read) // as kestrova-render: 1 for a file that cannot be read, 2 for a mistake in it
                return quitWith (read.unreadable ? 1 : 2, std::cerr, "kestrova-app: " + read.error);

            sessionToPlay = std::move (read.session);
        }

        // Without a display JUCE has no screen to place a window on, and would crash doing so.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return quitWith (1, std::cerr, "kestrova-app: " + noDisplayMessage());

        settings = std::make_unique<AppSettings>();

        if (! settings->claimForThisCopy())
            return quitWith (1, std::cerr, "kestrova-app: Kestrova is already running with the settings " + settings->getFile().getFullPathName() + "; one copy plays at a time");

        window = std::make_unique<MainWindow> (*settings);
        settings->takeAsFoundAtStart();
        window->getContent().launch (options, std::move (sessionToPlay));
    }

    void shutdown() override
    {
        quitSignals = nullptr;
        window = nullptr; // saves the settings

        // The listener's changes are lost: a script or a session manager learns it from the exit code.
        if (settings != nullptr && settings->hasLostChanges())
            setApplicationReturnValue (1);

        settings = nullptr;
    }

    // The window's close button and Ctrl+Q ask about the session editor's unsaved changes first;
    // a quit signal (QuitSignals) quits at once, as a session manager expects. Either cancels the
    // exports that run, and quits once they have ended.
    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->getContent().whenEditsAreSettled ([this]
                                                      { quitOnceExportsEnded(); });
        else
            quitOnceExportsEnded();
    }

private:
    void quitOnceExportsEnded()
    {
        ExportDialog::cancelExportsThen ([this]
                                         { quit(); });
    }

    static juce::String noDisplayMessage()
    {
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

        if (display.isEmpty())
            return "no display to open the window on: DISPLAY is not set (start the app from a desktop session)";

        return "cannot open the display '" + display + "' to show the window on";
    }

    void quitWith (int exitCode, std::ostream& stream, const juce::String& text)
    {
        stream << text << std::endl;
        setApplicationReturnValue (exitCode);
        quit();
    }

    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QuitSignals> quitSignals;
};

START_JUCE_APPLICATION (KestrovaApplication)
