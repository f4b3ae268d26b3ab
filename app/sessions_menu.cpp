/*
 * Builds the menu from a fresh list of sessions and turns the item picked into a callback. Item
 * ids link the two: sessions count from 1 in list order, and the next id is the way back.
 */
#include "sessions_menu.h"

#include "session_library.h"

void SessionsMenu::show (juce::Component& target, AppCommands& commands, bool sessionOpen) const
{
    juce::PopupMenu menu;
    const auto sessions = session_library::list();
    auto itemId = 1;

    for (const auto& entry : sessions)
        menu.addItem (itemId++, entry.label() + (entry.description.isEmpty() ? juce::String() : "  -  " + entry.description));

    if (sessions.empty())
        menu.addItem (-1, "(no sessions found)", false);

    menu.addSeparator();
    menu.addCommandItem (&commands.manager(), AppCommands::openSessionFile);
    menu.addCommandItem (&commands.manager(), AppCommands::editSession);
    menu.addCommandItem (&commands.manager(), AppCommands::exportSession);
    const auto backId = itemId;
    menu.addItem (backId, "Back to the window's settings", sessionOpen);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [chosenSession = onSessionChosen, back = onBack, sessions, backId] (int chosen)
                        {
                            // With three sessions, 1 to 3 pick sessions[0] to sessions[2] and 4
                            // goes back. A dismissed menu gives 0, which does nothing.
                            if (chosen == backId)
                                back();
                            else if (chosen > 0 && chosen <= (int) sessions.size())
                                chosenSession (sessions[(size_t) chosen - 1].file);
                        });
}
