/*
 * Ties three engine hooks to whatever entry the slot holds. The hooks stay connected for the
 * object's lifetime and ask the slot again on each call, so opening, replacing or closing a
 * session only swaps the entry. With an empty slot they apply nothing, return the listener's own
 * noise and set no end.
 */
#include "session_playback.h"

#include <limits>

SessionPlayback::SessionPlayback (PlayerEngine& engineToUse, OrlaneAudioProcessor& processor) : engine (engineToUse)
{
    juce::String driverError;
    sessionDriver = SessionDriver::find (processor.parameters, driverError);
    jassert (sessionDriver != nullptr); // the processor is this build's own

    engine.beforeEachPlayingBlock = [this] (double seconds)
    {
        if (const auto* opened = slot.acquire())
            sessionDriver->applyAt (opened->session, seconds);
    };
    engine.noiseAt = [this] (double seconds, const session::Noise& own)
    {
        const auto* opened = slot.acquire();
        return opened != nullptr && ! listenerHasTheNoise ? opened->session.noiseAt (seconds, own) : own;
    };
    engine.endOfPlay = [this]
    {
        const auto* opened = slot.acquire();
        // Infinity means no end, also for a session of length zero.
        return opened != nullptr && opened->session.lengthSeconds() > 0.0 ? opened->session.lengthSeconds()
                                                                          : std::numeric_limits<double>::infinity();
    };
}

SessionPlayback::~SessionPlayback()
{
    // The hooks capture this, so they must go before the slot and the driver do.
    engine.beforeEachPlayingBlock = nullptr;
    engine.noiseAt = nullptr;
    engine.endOfPlay = nullptr;
}

void SessionPlayback::open (session::Session session, const juce::File& file, bool edited)
{
    slot.put (std::make_unique<SessionSlot::Entry> (SessionSlot::Entry { std::move (session), file, edited }));
    // replaceEdited() leaves this flag alone, so an edit does not take the noise back from the
    // listener.
    listenerHasTheNoise = false;
}

void SessionPlayback::replaceEdited (const session::Session& edited)
{
    if (const auto* playing = slot.current(); playing != nullptr && playing->edited)
        slot.put (std::make_unique<SessionSlot::Entry> (SessionSlot::Entry { edited, playing->file, true }));
}

void SessionPlayback::close() { slot.put (nullptr); }
