// Kestrova: the plug-in's window and sound as a desktop app with a transport of its own.

#include "main_window.h"
#include "quit_signals.h"

#include <iostream>

#if JUCE_WINDOWS
#define NOMINMAX
#include <cstdio>
#include <windows.h>

/** A Windows GUI program starts without a console: what it prints goes to the console it was
    started from, unless its output is redirected (JUCE does this for other compilers than MinGW).
*/
static void printToParentConsole()
{
    if (AttachConsole (ATTACH_PARENT_PROCESS) == 0)
        return;

    if (_fileno (stdout) < 0)
        std::freopen ("CONOUT$", "w", stdout);

    if (_fileno (stderr) < 0)
        std::freopen ("CONOUT$", "w", stderr);

    SetConsoleOutputCP (CP_UTF8);
}
#else
static void printToParentConsole() {}
#endif

//==============================================================================
class KestrovaApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Kestrova"; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        printToParentConsole();
        const auto parsed = parseCommandLine (getCommandLineParameterArray());

        if (const auto* error = std::get_if<UsageError> (&parsed))
            return quitWith (2, std::cerr, "kestrova-app: " + error->message);

        const auto& options = std::get<LaunchOptions> (parsed);

        if (options.help || options.version)
            return quitWith (0, std::cout, options.help ? usageText().trimEnd() : "Kestrova " + getApplicationVersion());

        std::optional<session::Session> sessionToPlay;

        if (options.session != juce::File())
        {
            auto read = session::parseFile (options.session.getFullPathName().toStdString());

            if (! read)
                return quitWith (1, std::cerr, "kestrova-app: " + read.error);

            sessionToPlay = std::move (read.session);
        }

        settings = std::make_unique<AppSettings>();
        window = std::make_unique<MainWindow> (*settings);
        window->getContent().launch (options, std::move (sessionToPlay));

        quitSignals = std::make_unique<QuitSignals> ([this]
                                                     { systemRequestedQuit(); });
    }

    void shutdown() override
    {
        quitSignals = nullptr;
        window = nullptr;
        settings = nullptr;
    }

    void systemRequestedQuit() override { quit(); }

private:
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
