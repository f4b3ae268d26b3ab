#pragma once

#include "session.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

//==============================================================================
/** The session the audio thread plays, replaced from the message thread at any time: when a
    session is opened, and at every edit of a session in the editor while it plays.

    The audio thread takes the session with acquire(), which neither locks nor allocates, and
    marks it as the one it reads. A replaced session is freed on the message thread at the next
    put() once the audio thread no longer reads it, so a drag of a thousand edits keeps two
    sessions alive, not a thousand.
*/
class SessionSlot
{
public:
    struct Entry
    {
        session::Session session;
        juce::File file;
        bool edited = false; // from the session editor rather than a file played as it is
    };

    SessionSlot() = default;

    /** Message thread: plays this entry from the next acquire() on; null plays none. */
    void put (std::unique_ptr<Entry>);

    /** Message thread: the entry last put. */
    const Entry* current() const noexcept { return playing.load(); }

    /** Audio thread: the entry to play, valid until the next acquire() on this thread. */
    const Entry* acquire() noexcept;

    /** How many entries are alive (the current one, and one the audio thread may still read). */
    std::size_t numAlive() const noexcept { return alive.size(); }

private:
    std::atomic<Entry*> playing { nullptr };
    std::atomic<Entry*> reading { nullptr };
    std::vector<std::unique_ptr<Entry>> alive; // message thread only

    JUCE_DECLARE_NON_COPYABLE (SessionSlot)
};
