/*
 * Keeps two sounds apart: ownSound, which the listener chose and the settings save, and
 * shownSound, which the bar displays. They differ while a session's noise bed plays. Changes from
 * the bar are compared with shownSound to tell a moved volume from a changed noise bed, and each
 * refresh brings the bar back to what plays.
 */
#include "listener_sound.h"

ListenerSound::ListenerSound (SoundBar& barToUse, PlayerEngine& engineToUse, SessionPlayback& playbackToUse, AppSettings& settingsToUse)
    : bar (barToUse), engine (engineToUse), playback (playbackToUse), settings (settingsToUse)
{
}

void ListenerSound::restore (const SoundBar::Settings& sound)
{
    show (sound);
    play (sound);
}

void ListenerSound::set (const SoundBar::Settings& sound)
{
    show (sound);
    play (sound);
    keep (sound);
}

void ListenerSound::takeFromTheBar (const SoundBar::Settings& sound)
{
    auto own = sound;

    // The bar sends its whole sound even when only the volume moved. With an own bed at -30 dB and
    // a session's at -20 shown, a volume change arrives with -20; the own -30 is put back before
    // it is played and saved.
    if (sameNoise (sound, shownSound))
    {
        own.noiseColour = ownSound.noiseColour;
        own.noiseDb = ownSound.noiseDb;
    }
    else if (playback.current() != nullptr)
    {
        playback.listenerTookTheNoise();
    }

    shownSound = sound;
    play (own);
    keep (own);
}

void ListenerSound::showWhatPlays()
{
    if (const auto sound = soundThatPlays(); ! sameNoise (sound, shownSound))
        show (sound);
}

void ListenerSound::show (const SoundBar::Settings& sound)
{
    shownSound = sound;
    bar.show (sound);
}

void ListenerSound::play (const SoundBar::Settings& sound)
{
    ownSound = sound;
    // Muting sets the gain to 0 but leaves volumeDb alone, so keep() still saves the volume.
    engine.setVolume (sound.muted ? 0.0f : juce::Decibels::decibelsToGain (static_cast<float> (sound.volumeDb)));
    engine.setNoise (sound_ranges::noiseColourOf (sound.noiseColour), sound.noiseDb);
}

void ListenerSound::keep (const SoundBar::Settings& sound)
{
    settings.setVolumeDb (sound.volumeDb);
    settings.setNoiseColour (sound.noiseColour);
    settings.setNoiseDb (sound.noiseDb);
}

SoundBar::Settings ListenerSound::soundThatPlays() const
{
    const auto* opened = playback.current();

    if (opened == nullptr || playback.playsTheListenersNoise())
        return ownSound;

    const auto noise = opened->session.noiseAt (engine.elapsedSeconds(), { sound_ranges::noiseColourOf (ownSound.noiseColour), ownSound.noiseDb });
    auto sound = ownSound;
    // The enum's value is the index here, so noiseColours() has to keep the enum's order.
    sound.noiseColour = sound_ranges::noiseColours()[static_cast<int> (noise.colour)];
    sound.noiseDb = noise.levelDb;
    return sound;
}

bool ListenerSound::sameNoise (const SoundBar::Settings& a, const SoundBar::Settings& b)
{
    return a.noiseColour == b.noiseColour && a.noiseDb == b.noiseDb;
}
