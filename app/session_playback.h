#pragma once

#include "player_engine.h"
#include "processor.h"
#include "session.h"
#include "session_driver.h"
#include "session_slot.h"

#include <atomic>
#include <memory>

/** A session played in place of the listener's settings. It connects the engine's hooks on the
    audio thread: at each block the session's settings reach the processor through the session
    driver, its noise bed plays unless the listener took the noise, and play ends at its end.
    Sessions are opened, replaced and closed on the message thread; the audio thread reads the one
    playing through a SessionSlot, without a lock or an allocation.
*/
class SessionPlayback
{
public:
    /** Connects the engine's hooks to what plays. The engine and the processor outlive it. */
    SessionPlayback (PlayerEngine& engine, OrlaneAudioProcessor& processor);

    /** Disconnects the engine's hooks: no block may be playing then (the device is closed). */
    ~SessionPlayback();

    /** Plays a session from the next block on, in place of the one before; its noise bed plays
        until the listener takes the noise. edited marks a session from the session editor.
    */
    void open (session::Session session, const juce::File& file, bool edited = false);

    /** An edit of the playing edited session, heard from the next block: the session is
        replaced, not restarted. Nothing happens when the session playing is not an edited one.
    */
    void replaceEdited (const session::Session& edited);

    /** Back to the listener's settings. */
    void close();

    /** The session playing, or null. */
    const SessionSlot::Entry* current() const noexcept { return slot.current(); }

    /** From now on the listener's noise bed plays in place of the session's, until another
        session is opened.
    */
    void listenerTookTheNoise() { listenerHasTheNoise = true; }

    /** True once the listener took the noise from the session playing. */
    bool playsTheListenersNoise() const { return listenerHasTheNoise; }

    /** The driver of the processor's parameters, which the listener's own settings also use. */
    SessionDriver& driver() { return *sessionDriver; }

private:
    PlayerEngine& engine;
    std::unique_ptr<SessionDriver> sessionDriver;
    SessionSlot slot;
    std::atomic<bool> listenerHasTheNoise { false };

    JUCE_DECLARE_NON_COPYABLE (SessionPlayback)
};
