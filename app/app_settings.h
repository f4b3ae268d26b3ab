#pragma once

#include "sound_ranges.h"

#include <juce_data_structures/juce_data_structures.h>

//==============================================================================
/** The app's settings in JUCE's settings file format, where locations::settingsFile() says
    (~/.config/Kestrova/Kestrova.settings on Linux): the audio device, the plug-in's state, the
    window's position and the sleep timer.

    A change is saved about a second after the last one, and whatever is left at exit: each
    save replaces the file durably (durable_file::replaceWithText), so a crash or a power cut
    keeps what was saved before it.

    A settings file that JUCE's XML reader should not be handed (not plain text, or cut short)
    is set aside as Kestrova.settings.damaged (or Kestrova.settings (2).damaged and on, so no
    earlier copy is lost) and the app starts with its defaults; problems() says so.
*/
class AppSettings : private juce::ChangeListener,
                    private juce::Timer
{
public:
    AppSettings();
    ~AppSettings() override;

    /** The settings file, whether or not it exists yet. */
    juce::File getFile() const;

    /** Claims the settings for this copy of the app, for as long as it runs; false when another
        copy already has them (it is playing with the same settings).
    */
    bool claimForThisCopy();

    std::unique_ptr<juce::XmlElement> audioDeviceState() const;
    void setAudioDeviceState (const juce::XmlElement* state);

    juce::MemoryBlock pluginState() const;
    void setPluginState (const juce::MemoryBlock& state);

    juce::String windowState() const;
    void setWindowState (const juce::String& state);

    double sleepTimerSeconds() const;
    void setSleepTimerSeconds (double seconds);

    juce::File lastSessionFolder() const;
    void setLastSessionFolder (const juce::File& folder);

    double volumeDb() const;
    void setVolumeDb (double decibels);

    /** One of sound_ranges::noiseColours(); "off" when none is saved. */
    juce::String noiseColour() const;
    void setNoiseColour (const juce::String& colour);

    double noiseDb() const;
    void setNoiseDb (double decibels);

    /** Writes the settings when they changed since the last save; false when that failed. */
    bool save();

    /** Why the last save failed, with the file's path; empty once a save succeeds. */
    const juce::String& saveFailure() const { return lastSaveFailure; }

    /** Called on the message thread after each save that had something to write. */
    std::function<void()> onSaved;

    /** Takes the settings as they are now as the ones the app started with. */
    void takeAsFoundAtStart();

    /** True when settings changed since the start are not in the file (its last save failed). */
    bool hasLostChanges() const;

    /** What went wrong with the settings file, one sentence each, for the window and stderr. */
    const juce::StringArray& problems() const { return foundProblems; }

    /** True when a text holds only what the settings file's XML ever holds: printable ASCII,
        tabs and line ends, complete entities, no declarations other than the first.
    */
    static bool isSafeXmlText (const juce::String& text);

private:
    static juce::PropertiesFile::Options fileOptions();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    juce::String asXmlText() const;
    void setAsideIfDamaged();
    static juce::File damagedCopyName (const juce::File& file);
    void checkWritable();
    double numberIn (const juce::String& key, const sound_ranges::Range& range, double fallback) const;

    std::unique_ptr<juce::PropertiesFile> properties;
    juce::StringArray foundProblems;
    juce::String lastSaveFailure;
    juce::StringPairArray foundAtStart;
    juce::InterProcessLock copyLock { "Kestrova-" + juce::String::toHexString (getFile().getFullPathName().hashCode64()) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppSettings)
};
