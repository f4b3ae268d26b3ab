#pragma once

#include "app_settings.h"
#include "player_engine.h"
#include "session_playback.h"
#include "sound_bar.h"

/** The sound bar's wiring: the listener's own volume and noise bed reach the engine and the
    settings, and the bar shows the noise bed that plays, a session's own until the listener
    changes it. A change of the volume alone keeps the listener's own noise bed, whatever the
    bar shows.
*/
class ListenerSound
{
public:
    ListenerSound (SoundBar& barToUse, PlayerEngine& engineToUse, SessionPlayback& playbackToUse, AppSettings& settingsToUse);

    /** The listener's sound as saved: shown and played. */
    void restore (const SoundBar::Settings& sound);

    /** A sound the listener gave elsewhere (the command line): shown, played and kept. */
    void set (const SoundBar::Settings& sound);

    /** What the listener set in the bar: played and kept; a changed noise bed takes the noise
        from the session playing.
    */
    void takeFromTheBar (const SoundBar::Settings& sound);

    /** Has the bar show the noise bed that plays now; on each refresh. */
    void showWhatPlays();

    /** The volume and noise bed the listener chose, whatever plays now. */
    const SoundBar::Settings& own() const { return ownSound; }

private:
    void show (const SoundBar::Settings& sound);
    void play (const SoundBar::Settings& sound);
    void keep (const SoundBar::Settings& sound);
    SoundBar::Settings soundThatPlays() const;
    static bool sameNoise (const SoundBar::Settings& a, const SoundBar::Settings& b);

    SoundBar& bar;
    PlayerEngine& engine;
    SessionPlayback& playback;
    AppSettings& settings;

    /** The sound the listener chose, as last played. */
    SoundBar::Settings ownSound;
    /** What the bar shows: the listener's noise bed, or a playing session's. */
    SoundBar::Settings shownSound;
};
