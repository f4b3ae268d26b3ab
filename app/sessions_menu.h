#pragma once

#include "app_commands.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The Sessions menu: the sessions of the session folders by name and description, the commands
    that open a session file, edit and export one, and the way back to the window's own settings
    (only while a session is open).
*/
struct SessionsMenu
{
    std::function<void (const juce::File&)> onSessionChosen;
    std::function<void()> onBack;

    /** Shows the menu under a component, asynchronously. */
    void show (juce::Component& target, AppCommands& commands, bool sessionOpen) const;
};
