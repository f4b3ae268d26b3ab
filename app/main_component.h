#pragma once

#include "app_settings.h"
#include "command_line.h"
#include "headphone_check.h"
#include "player_engine.h"
#include "session_driver.h"
#include "session_panel.h"
#include "transport_bar.h"

#include "processor.h"

//==============================================================================
/** The app's window content: the plug-in's own window over the transport bar and the session
    strip. Owns the processor and the engine that plays it.
*/
class MainComponent : public juce::Component,
                      private juce::Timer,
                      private juce::ChangeListener
{
public:
    explicit MainComponent (AppSettings& settingsToUse);
    ~MainComponent() override;

    /** Follows the command line, with its session file already read. */
    void launch (const LaunchOptions& options, std::optional<session::Session> sessionToPlay);

    /** Opens a session file to play in place of the window's settings, or returns its error. */
    juce::String openSession (const juce::File& file);
    void playSession (session::Session sessionToPlay, const juce::File& file);

    void togglePlay();

    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    //==============================================================================
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void restoreSettings();
    void storeSettings();
    void applySetting (const session::ParameterValue& setting);
    void connectTransportBar();
    void showAudioSettings();
    void chooseSession();
    SessionPanel::State sessionState() const;

    //==============================================================================
    AppSettings& settings;
    OrlaneAudioProcessor processor;
    PlayerEngine engine { processor };
    HeadphoneCheck headphoneCheck { engine };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TransportBar transportBar;
    SessionPanel sessionPanel;
    std::unique_ptr<juce::FileChooser> sessionChooser;

    /** A session file opened for playing. */
    struct OpenedSession
    {
        session::Session session;
        juce::File file;
    };

    std::unique_ptr<SessionDriver> sessionDriver;

    // A replaced session stays alive until the app ends: the audio thread may still be playing
    // its last block, and it holds no lock that would say when it has finished.
    std::vector<std::unique_ptr<OpenedSession>> openedSessions;
    std::atomic<OpenedSession*> currentSession { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
