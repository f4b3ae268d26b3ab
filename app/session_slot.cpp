#include "session_slot.h"

#include <algorithm>

void SessionSlot::put (std::unique_ptr<Entry> entry)
{
    playing = entry.get();

    if (entry != nullptr)
        alive.push_back (std::move (entry));

    // acquire() marks what it reads before it checks that the entry still plays: an entry that
    // neither plays nor is marked here can no longer be read.
    const auto* read = reading.load();
    const auto* play = playing.load();
    alive.erase (std::remove_if (alive.begin(), alive.end(), [read, play] (const auto& e)
                                 { return e.get() != read && e.get() != play; }),
                 alive.end());
}

const SessionSlot::Entry* SessionSlot::acquire() noexcept
{
    for (;;)
    {
        auto* entry = playing.load();
        reading = entry;

        if (playing.load() == entry)
            return entry;
    }
}
