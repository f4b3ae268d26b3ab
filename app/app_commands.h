#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The app's commands with their names and keys: play/pause (space), stop, open a session file
    (Ctrl+O), the session editor (Ctrl+E), export (Ctrl+Shift+E, only while a session is open)
    and quit (Ctrl+Q), each doing what it is given. Menus show them with their keys.
*/
class AppCommands : public juce::ApplicationCommandTarget
{
public:
    enum Command
    {
        playPause = 1,
        stop,
        openSessionFile,
        editSession,
        exportSession,
        quit
    };

    struct Actions
    {
        std::function<void()> playPause, stop, openSessionFile, editSession, exportSession, quit;
        /** Whether a session is open, for the commands that need one. */
        std::function<bool()> sessionIsOpen;
    };

    explicit AppCommands (Actions actionsToUse);

    /** The manager that holds the commands and their keys. */
    juce::ApplicationCommandManager& manager() { return commands; }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& list) override;
    void getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

private:
    const std::function<void()>* actionOf (juce::CommandID command) const;

    Actions actions;
    juce::ApplicationCommandManager commands;

    JUCE_DECLARE_NON_COPYABLE (AppCommands)
};
