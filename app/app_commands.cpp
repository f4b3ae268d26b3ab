/*
 * Gives the app's commands to JUCE's command manager and runs the function that belongs to each.
 * The constructor registers the commands, which makes the manager ask getAllCommands for the IDs
 * and getCommandInfo for names and keys; a later key press or menu click arrives in perform, which
 * looks up its function with actionOf. A new command therefore needs its ID in the list and a case
 * in both switches.
 */
#include "app_commands.h"

AppCommands::AppCommands (Actions actionsToUse) : actions (std::move (actionsToUse))
{
    // The manager calls getCommandInfo from here, so actions has to be initialised already and
    // sessionIsOpen has to hold a function: calling an empty std::function throws.
    commands.registerAllCommandsForTarget (this);
    commands.setFirstCommandTarget (this);
}

void AppCommands::getAllCommands (juce::Array<juce::CommandID>& list)
{
    list.addArray ({ playPause, stop, openSessionFile, editSession, exportSession, quit });
}

void AppCommands::getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& result)
{
    switch (command)
    {
        case playPause:
            result.setInfo ("Play/Pause", "Plays, or pauses where it is", "Transport", 0);
            result.addDefaultKeypress (juce::KeyPress::spaceKey, juce::ModifierKeys::noModifiers);
            break;
        case stop:
            result.setInfo ("Stop", "Stops and returns to the start", "Transport", 0);
            break;
        case openSessionFile:
            result.setInfo ("Open a session file...", "Opens a session file to play", "Sessions", 0);
            result.addDefaultKeypress ('o', juce::ModifierKeys::commandModifier);
            break;
        case editSession:
            result.setInfo ("Session editor...", "Draws, plays and saves a session", "Sessions", 0);
            result.addDefaultKeypress ('e', juce::ModifierKeys::commandModifier);
            break;
        case exportSession:
            result.setInfo ("Export...", "Renders the open session to an audio file", "Sessions", 0);
            // This is the answer at the time of asking; the manager has to ask again after a
            // session opens or closes.
            result.setActive (actions.sessionIsOpen());
            result.addDefaultKeypress ('e', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
            break;
        case quit:
            result.setInfo ("Quit", "Quits Kestrova", "Application", 0);
            result.addDefaultKeypress ('q', juce::ModifierKeys::commandModifier);
            break;
        default:
            break;
    }
}

bool AppCommands::perform (const InvocationInfo& info)
{
    const auto* action = actionOf (info.commandID);

    if (action == nullptr)
        return false;

    // The session may have closed since the active flag was read, so export asks again; without a
    // session it does nothing, yet still counts as handled.
    if (info.commandID != exportSession || actions.sessionIsOpen())
        (*action)();

    return true;
}

const std::function<void()>* AppCommands::actionOf (juce::CommandID command) const
{
    switch (command)
    {
        case playPause:
            return &actions.playPause;
        case stop:
            return &actions.stop;
        case openSessionFile:
            return &actions.openSessionFile;
        case editSession:
            return &actions.editSession;
        case exportSession:
            return &actions.exportSession;
        case quit:
            return &actions.quit;
        default:
            return nullptr;
    }
}
