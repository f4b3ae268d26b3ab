#pragma once

#include "app_commands.h"
#include "app_look_and_feel.h"
#include "app_settings.h"
#include "audio_output.h"
#include "command_line.h"
#include "focus_ring.h"
#include "headphone_check.h"
#include "listener_sound.h"
#include "player_engine.h"
#include "session_editor_window.h"
#include "session_panel.h"
#include "session_playback.h"
#include "sessions_menu.h"
#include "sound_bar.h"
#include "status_line.h"
#include "transport_bar.h"

#include "processor.h"

//==============================================================================
/** The app's window content: the plug-in's own window over the transport bar, the sound bar,
    the session strip and the status line. Owns the processor, the engine that plays it and its
    output, and the app's keys.

    The settings keep what the listener chose: while a session plays, the window's own settings
    are kept aside (and saved), and closing the session brings them back. What the listener
    changes reaches the settings as it changes, the plug-in's state within a refresh.
*/
class MainComponent : public juce::Component,
                      private SessionEditorWindow::Player,
                      private juce::Timer
{
public:
    explicit MainComponent (AppSettings& settingsToUse);
    ~MainComponent() override;

    /** Follows the command line, with its session file already read. */
    void launch (const LaunchOptions& options, std::optional<session::Session> sessionToPlay);

    /** Opens a session file to play from its start in place of the window's settings, or
        returns its error.
    */
    juce::String openSession (const juce::File& file);
    void playSession (session::Session sessionToPlay, const juce::File& file, bool edited = false);
    /** Back to the window's own settings. */
    void closeSession();

    /** Shows the session editor, with a file in it if one is given. */
    void showSessionEditor (const juce::File& file = {});

    /** Calls proceed once the editor's unsaved changes are saved or let go (the user is asked);
        never when the user cancels.
    */
    void whenEditsAreSettled (std::function<void()> proceed);

    void togglePlay();
    void stopTransport();
    /** Starts the transport, or says on stderr why it cannot (the status line already does). */
    void play();

    void resized() override;
    void parentHierarchyChanged() override;

private:
    //==============================================================================
    void timerCallback() override;

    // The session editor's player.
    void playEdited (const session::Session&, const juce::File&, double fromSeconds) override;
    void editedSessionChanged (const session::Session&) override;
    std::optional<double> editedPlayPosition() const override;
    void stopPlaying() override { stopTransport(); }
    void exportSessionFile (const juce::File&) override;

    AppCommands::Actions commandActions();
    void restoreSettings();
    /** The listener's own plug-in state to the settings, not a playing session's. */
    void keepPluginState();
    void showSaveResult();
    void showStatus();
    void applySetting (const session::ParameterValue& setting);
    void showWhatPlays (bool playing);
    void connectTransportBar();
    void showAudioSettings();
    void chooseSession();
    void openSessionReportingErrors (const juce::File& file);
    void reportProblems (const juce::String& title, const juce::StringArray& problems);
    void showOutputState();
    void reportCannotPlay() const;
    SessionPanel::State sessionState() const;

    //==============================================================================
    AppSettings& settings;
    AppLookAndFeel lookAndFeel;
    OrlaneAudioProcessor processor;
    PlayerEngine engine { processor };
    SessionPlayback playback { engine, processor };
    AudioOutput audioOutput { engine, settings.audioDeviceState() };
    HeadphoneCheck headphoneCheck { engine };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    /** The plug-in window's own height, which it keeps whatever the app's window's size. */
    int editorHeight = 0;
    TransportBar transportBar;
    SoundBar soundBar;
    ListenerSound listenerSound { soundBar, engine, playback, settings };
    SessionPanel sessionPanel;
    StatusLine statusLine;
    FocusRing focusRing { AppLookAndFeel::focusColour };
    bool outputStateShown = false;
    juce::String reportedSaveFailure;
    std::unique_ptr<juce::FileChooser> sessionChooser;
    AppCommands commands;
    SessionsMenu sessionsMenu;
    juce::Component::SafePointer<juce::DialogWindow> audioSettingsWindow;

    std::unique_ptr<SessionEditorWindow> sessionEditor;

    /** The plug-in's state as the listener set it, kept while a session moves the parameters. */
    std::optional<juce::MemoryBlock> ownPluginState;
    /** Set when a session was opened while playing: it plays from its start once stopped. */
    bool playWhenStopped = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
