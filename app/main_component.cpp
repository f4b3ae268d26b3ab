/*
 * Joins the plug-in's editor, the transport, sound and session controls, and the audio engine into
 * one view. Callbacks from the controls and the command table end in methods here, which act on
 * the engine and the settings. Opening a session sets the listener's plug-in state aside in
 * ownPluginState, and closing it puts that state back. A timer carries the engine's state to the
 * controls, restarts a transport that had to stop for a new session, and hands the plug-in state
 * to the settings.
 */
#include "main_component.h"

#include "export_dialog.h"

#include <iostream>

namespace
{
// One tick each 100 ms, which is also about how long a stopped transport waits before
// timerCallback() plays it again.
constexpr int refreshesPerSecond = 10;

void printProblem (const juce::String& text)
{
    std::cerr << "kestrova-app: " << text << std::endl;
}
} // namespace

MainComponent::MainComponent (AppSettings& settingsToUse)
    : settings (settingsToUse),
      commands (commandActions())
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    // The saved state goes into the processor before its editor is created, so the editor opens on
    // the restored values.
    restoreSettings();

    editor.reset (processor.createEditor());
    // Taken once and used again by resized(), so the editor keeps this height whatever the
    // window's size.
    editorHeight = editor->getHeight();
    addAndMakeVisible (*editor);
    addAndMakeVisible (transportBar);
    addAndMakeVisible (soundBar);
    addAndMakeVisible (sessionPanel);
    connectTransportBar();
    sessionPanel.onOpen = [this]
    { sessionsMenu.show (*sessionPanel.getMenuButton(), commands, playback.current() != nullptr); };
    sessionsMenu.onSessionChosen = [this] (const juce::File& file)
    { openSessionReportingErrors (file); };
    sessionsMenu.onBack = [this]
    { closeSession(); };
    soundBar.onChange = [this] (const SoundBar::Settings& sound)
    { listenerSound.takeFromTheBar (sound); };

    addAndMakeVisible (statusLine);
    // This walks the children that exist now, so it comes after the controls are added; a control
    // added later would need another call. The ring itself starts hidden and shows once a control
    // has the focus.
    FocusRing::letTheKeysReachEveryControl (*this);
    addChildComponent (focusRing);
    audioOutput.onChange = [this]
    { showOutputState(); };
    audioOutput.onDeviceChosen = [this] (const juce::XmlElement& setup)
    { settings.setAudioDeviceState (&setup); };
    settings.onSaved = [this]
    { showSaveResult(); };
    // Opened after the callbacks are set, so that a state reported while opening reaches
    // showOutputState().
    audioOutput.open();

    setWantsKeyboardFocus (true);
    // setSize() calls resized(), which needs the editor and editorHeight, so both have to be there
    // by now. The heights add up to the slices that resized() cuts.
    setSize (editor->getWidth(), editorHeight + TransportBar::height + SoundBar::height + SessionPanel::height + StatusLine::height);
    startTimerHz (refreshesPerSecond);
}

MainComponent::~MainComponent()
{
    stopTimer();
    // The plug-in state is read while the processor and any open session still stand, then saved.
    // onSaved stays connected until after the save, so that a failure is still reported; it is
    // cleared because the settings outlive this component.
    keepPluginState();
    settings.save();
    settings.onSaved = nullptr;
    // The sessions go before the engine: no audio block may still be reading one.
    audioOutput.close();
    // The editor window holds a reference to this component as its player, so it goes while that
    // player is still whole.
    sessionEditor = nullptr;
    headphoneCheck.cancel();
    // JUCE needs a plug-in's editor deleted before its processor.
    editor = nullptr;
    // JUCE does not own the default look and feel, so it is withdrawn before the object it points
    // to is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// Runs while the members are still being constructed, so it may only capture this in the lambdas
// and must not read other members itself.
AppCommands::Actions MainComponent::commandActions()
{
    AppCommands::Actions actions;
    actions.playPause = [this]
    { togglePlay(); };
    actions.stop = [this]
    { stopTransport(); };
    actions.openSessionFile = [this]
    { chooseSession(); };
    actions.editSession = [this]
    { showSessionEditor (playback.current() != nullptr ? playback.current()->file : juce::File()); };
    // Needs an open session, since current() is dereferenced unchecked; sessionIsOpen below is how
    // the commands can tell.
    actions.exportSession = [this]
    { exportSessionFile (playback.current()->file); };
    actions.quit = []
    { juce::JUCEApplication::getInstance()->systemRequestedQuit(); };
    actions.sessionIsOpen = [this]
    { return playback.current() != nullptr; };
    return actions;
}

//==============================================================================
void MainComponent::restoreSettings()
{
    const auto state = settings.pluginState();

    // With no saved state, the processor keeps its defaults.
    if (state.getSize() > 0)
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    engine.setSleepTimer (settings.sleepTimerSeconds());
    transportBar.showSleepTimer (settings.sleepTimerSeconds());

    // The false is the mute: it is not among the saved settings, so the app starts audible at the
    // saved volume.
    listenerSound.restore ({ settings.volumeDb(), false, settings.noiseColour(), settings.noiseDb() });
    keepPluginState();
}

// The audio device is kept only when the listener picks one (AudioOutput::onDeviceChosen), so
// that a device the app fell back to never replaces the listener's choice.
void MainComponent::keepPluginState()
{
    // Once a session has been opened, the processor holds the session's values. The state set
    // aside by playSession() is saved instead, so that a session never overwrites the listener's
    // own settings.
    if (ownPluginState.has_value())
    {
        settings.setPluginState (*ownPluginState);
    }
    else
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        settings.setPluginState (state);
    }
}

// A failed save shows until a save succeeds, and goes to stderr once however often it fails.
void MainComponent::showSaveResult()
{
    const auto& failure = settings.saveFailure();

    if (failure.isNotEmpty() && failure != reportedSaveFailure)
        printProblem (failure);

    // A success stores an empty text here. Three equal failures in a row print once, but the same
    // failure after a successful save prints again.
    reportedSaveFailure = failure;
    showStatus();
}

void MainComponent::showStatus()
{
    const auto saveFailed = settings.saveFailure().isNotEmpty();
    const auto outputFailed = audioOutput.getState() != AudioOutput::State::open;
    // When both fail, the two messages are joined, so that neither hides the other.
    const auto text = saveFailed && outputFailed ? settings.saveFailure() + ". " + audioOutput.describe()
                      : saveFailed               ? settings.saveFailure()
                                                 : audioOutput.describe();
    statusLine.show (text, saveFailed || outputFailed);
}

// The order matters: the command line's settings reach the processor before playSession() sets its
// state aside, so they are still there after the session is closed. The session gets the same
// values to hold, before it is moved into playback.
void MainComponent::launch (const LaunchOptions& options, std::optional<session::Session> sessionToPlay)
{
    for (const auto& setting : options.settings)
    {
        applySetting (setting);

        if (sessionToPlay.has_value())
            sessionToPlay->hold (setting.setting, setting.value);
    }

    if (sessionToPlay.has_value())
        sessionToPlay->holdNoise (options.noiseColour.has_value() ? std::optional (sound_ranges::noiseColourOf (*options.noiseColour)) : std::nullopt,
                                  options.noiseDb);

    if (options.noiseColour.has_value() || options.noiseDb.has_value())
    {
        // Starts from the bar's current sound so that an option left out changes nothing: with
        // only a noise level given, colour and volume stay. No session plays yet, so the bar still
        // shows the listener's own noise bed.
        auto sound = soundBar.current();
        sound.noiseColour = options.noiseColour.value_or (sound.noiseColour);
        sound.noiseDb = options.noiseDb.value_or (sound.noiseDb);
        listenerSound.set (sound);
    }

    if (sessionToPlay.has_value())
        playSession (std::move (*sessionToPlay), options.session);

    if (options.stopAfterSeconds.has_value())
    {
        // Replaces the saved sleep timer for this run only; unlike a change in the transport bar,
        // it is not written to the settings.
        engine.setSleepTimer (*options.stopAfterSeconds);
        transportBar.showSleepTimer (*options.stopAfterSeconds);
    }

    if (options.edit.has_value())
        showSessionEditor (*options.edit);

    if (options.play)
        play();

    // The window's first picture shows what plays, not the controls' defaults until the first tick.
    timerCallback();
    reportProblems ("Kestrova's settings", settings.problems());
}

void MainComponent::applySetting (const session::ParameterValue& setting)
{
    if (setting.preset.has_value())
        if (auto* preset = processor.parameters.getParameter (plugin_facts::presetId))
            preset->setValueNotifyingHost (preset->convertTo0to1 ((float) *setting.preset));

    playback.driver().setNotifyingHost (setting.setting, setting.value);
}

//==============================================================================
juce::String MainComponent::openSession (const juce::File& file)
{
    auto parsed = session::parseFile (file.getFullPathName().toStdString());

    // The file is parsed before anything is touched, so a mistake in it leaves the session that
    // plays as it was. An empty string means success.
    if (! parsed)
        return parsed.error;

    playSession (std::move (*parsed.session), file);
    return {};
}

void MainComponent::playSession (session::Session sessionToPlay, const juce::File& file, bool edited)
{
    // Only the first session sets the state aside. When B is opened over A, the processor already
    // holds A's values, and saving those would lose the listener's own.
    if (! ownPluginState.has_value())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ownPluginState = std::move (state);
    }

    // A session plays from its start: a playing transport stops first and then plays again.
    playWhenStopped = playWhenStopped || engine.isPlaying();
    // The transport may take a moment to stop, so the restart is left to timerCallback().
    // playWhenStopped keeps a restart already pending, so a second session opened before that tick
    // plays too.
    engine.stop();

    playback.open (std::move (sessionToPlay), file, edited);
    settings.setLastSessionFolder (file.getParentDirectory());
}

void MainComponent::closeSession()
{
    playback.close();

    // The exchange empties ownPluginState, so keepPluginState() reads the processor again and a
    // second close restores nothing.
    if (const auto state = std::exchange (ownPluginState, std::nullopt))
        processor.setStateInformation (state->getData(), static_cast<int> (state->getSize()));
}

//==============================================================================
void MainComponent::showSessionEditor (const juce::File& file)
{
    if (sessionEditor == nullptr)
        sessionEditor = std::make_unique<SessionEditorWindow> (static_cast<SessionEditorWindow::Player&> (*this));

    // An empty file just shows the window as it is. The file already being edited is not opened
    // again, as that would read it anew over the edits.
    if (file != juce::File() && file != sessionEditor->file())
        sessionEditor->open (file);

    sessionEditor->setVisible (true);
    sessionEditor->toFront (true);
}

void MainComponent::whenEditsAreSettled (std::function<void()> proceed)
{
    // Without unsaved changes, proceed runs before this returns; otherwise the editor holds it
    // until the listener has answered, so callers cannot count on either.
    if (sessionEditor == nullptr || ! sessionEditor->hasUnsavedChanges())
        return proceed();

    // The question shows over the edited session, even when its window was closed.
    sessionEditor->setVisible (true);
    sessionEditor->whenChangesAreSettled (std::move (proceed));
}

void MainComponent::playEdited (const session::Session& edited, const juce::File& file, double fromSeconds)
{
    // Read before playSession() stops the transport. If it was playing, the next ticks play it
    // again; if not, play() is called here. The start position is set before either, so both begin
    // at fromSeconds.
    const auto wasPlaying = engine.isPlaying();
    playSession (edited, file, true);
    engine.startNextPlayAt (fromSeconds);

    if (! wasPlaying)
        play();
}

// An edit reaches the audio thread with the next block: the session is replaced, not restarted.
void MainComponent::editedSessionChanged (const session::Session& edited)
{
    playback.replaceEdited (edited);
}

void MainComponent::exportSessionFile (const juce::File& file)
{
    ExportDialog::Choices choices;
    choices.session = file;
    // The listener's own noise bed, not the bar's, which may be showing the session's.
    choices.noiseColour = listenerSound.own().noiseColour;
    choices.noiseDb = listenerSound.own().noiseDb;
    choices.appNoiseFirst = playback.playsTheListenersNoise();
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    choices.folder = music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ExportDialog::show (choices, this);
}

std::optional<double> MainComponent::editedPlayPosition() const
{
    // Gives a position only while the transport plays a session that came from the editor; one
    // opened from a file gives none.
    if (const auto* playing = playback.current(); playing != nullptr && playing->edited && engine.isPlaying())
        return engine.elapsedSeconds();

    return std::nullopt;
}

//==============================================================================
void MainComponent::togglePlay()
{
    // Cancelled first, so that both ears are back and the check's timer cannot later stop a
    // transport the listener has taken over.
    headphoneCheck.cancel();

    if (engine.isPlaying())
        engine.pause();
    else
        play();
}

void MainComponent::play()
{
    if (! engine.play())
        reportCannotPlay();
}

void MainComponent::reportCannotPlay() const
{
    std::cerr << "kestrova-app: cannot play without an audio output" << std::endl;
}

void MainComponent::showOutputState()
{
    showStatus();

    // A good output at launch needs no word on stderr; a problem, and any change after launch, do.
    const auto firstState = ! std::exchange (outputStateShown, true);

    if (audioOutput.hasProblem() || ! firstState)
        std::cerr << "kestrova-app: " << audioOutput.describe() << std::endl;
}

void MainComponent::stopTransport()
{
    headphoneCheck.cancel();
    // Without this, a Stop pressed just after a session was opened would be undone by the next
    // tick.
    playWhenStopped = false;
    engine.stop();
}

void MainComponent::connectTransportBar()
{
    transportBar.onPlayPause = [this]
    { togglePlay(); };
    transportBar.onStop = [this]
    { stopTransport(); };
    transportBar.onHeadphoneCheck = [this]
    {
        if (! headphoneCheck.start())
            reportCannotPlay();
    };
    transportBar.onAudioSettings = [this]
    { showAudioSettings(); };
    transportBar.onSleepTimerChange = [this] (double seconds)
    {
        engine.setSleepTimer (seconds);
        settings.setSleepTimerSeconds (seconds);
    };
}

void MainComponent::parentHierarchyChanged()
{
    // The keys reach the window's key listeners whichever control has the focus, or none.
    if (auto* window = getTopLevelComponent(); window != this)
    {
        // Called at each change of parents, so the mappings are removed before they are added, and
        // one key press does not run a command twice. Until there is a parent, the top-level
        // component is this one and nothing is registered.
        window->removeKeyListener (commands.manager().getKeyMappings());
        window->addKeyListener (commands.manager().getKeyMappings());
    }
}

void MainComponent::showAudioSettings()
{
    // Offers no inputs, exactly two output channels, shown as stereo pairs, and no MIDI.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (audioOutput.getDeviceManager(), 0, 0, 2, 2, false, false, true, false);
    selector->setSize (500, 360);

    juce::DialogWindow::LaunchOptions dialog;
    // The dialog takes ownership of the selector and deletes it.
    dialog.content.setOwned (selector.release());
    dialog.dialogTitle = "Audio settings";
    dialog.dialogBackgroundColour = AppLookAndFeel::dialogColour;
    dialog.componentToCentreAround = this;
    dialog.useNativeTitleBar = true;
    dialog.resizable = false;
    audioSettingsWindow = dialog.launchAsync();
}

void MainComponent::chooseSession()
{
    // Kept in a member because launchAsync() returns at once and the chooser has to live until the
    // listener answers.
    sessionChooser = std::make_unique<juce::FileChooser> ("Open a session", settings.lastSessionFolder(), "*.kses;*.txt", false);
    sessionChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [this] (const juce::FileChooser& chooser)
                                 {
                                     // A cancelled chooser gives an empty file, which leaves the
                                     // current session alone.
                                     if (chooser.getResult() != juce::File())
                                         openSessionReportingErrors (chooser.getResult());
                                 });
}

void MainComponent::openSessionReportingErrors (const juce::File& file)
{
    if (const auto error = openSession (file); error.isNotEmpty())
        reportProblems ("Cannot open the session", { error });
}

void MainComponent::reportProblems (const juce::String& title, const juce::StringArray& problems)
{
    if (problems.isEmpty())
        return;

    for (const auto& problem : problems)
        printProblem (problem);

    // Each problem has its own line on stderr, but they share one message box, which does not hold
    // up the message thread.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, problems.joinIntoString ("\n"));
}

//==============================================================================
void MainComponent::timerCallback()
{
    // Read once for the whole tick: the tick that restarts the transport still shows it as
    // stopped, and the next one shows it playing.
    const auto playing = engine.isPlaying();

    if (playWhenStopped && ! playing)
    {
        playWhenStopped = false;
        engine.play();
    }

    transportBar.update ({ playing, engine.elapsedSeconds(), engine.sleepSecondsLeft(), headphoneCheck.stageText() });
    sessionPanel.update (sessionState());
    showWhatPlays (playing);

    // Handed over on each tick, so that a change made in the plug-in's editor reaches the settings
    // without a callback of its own.
    keepPluginState();
}

// While the transport plays, the audio thread moves the parameters along the session; while it
// stands, they are set here to the session's values where it stands, so that the controls show
// what the next Play plays, as the session strip does.
void MainComponent::showWhatPlays (bool playing)
{
    if (const auto* opened = playback.current())
    {
        if (! playing)
            playback.driver().applyAt (opened->session, engine.elapsedSeconds());

        playback.driver().notifyListeners();
    }

    // Also without a session, so that the bar returns to the listener's own noise bed once a
    // session is closed.
    listenerSound.showWhatPlays();
}

SessionPanel::State MainComponent::sessionState() const
{
    const auto* opened = playback.current();

    if (opened == nullptr)
        return {};

    // Read once, so that the position and the beat shown belong to the same moment.
    const auto elapsed = engine.elapsedSeconds();
    const auto beat = opened->session.valuesAt (elapsed).beatHz;
    return { opened->file.getFileNameWithoutExtension(), elapsed, opened->session.lengthSeconds(), beat, plugin_facts::bandOf (beat).name };
}

void MainComponent::resized()
{
    auto area = getLocalBounds();
    editor->setBounds (area.removeFromTop (editorHeight));
    transportBar.setBounds (area.removeFromTop (TransportBar::height));
    soundBar.setBounds (area.removeFromTop (SoundBar::height));
    statusLine.setBounds (area.removeFromBottom (StatusLine::height));
    // Takes whatever the fixed heights leave: SessionPanel::height at the constructor's size, and
    // more or less when the window is resized.
    sessionPanel.setBounds (area);
    // Last, because the ring is placed from the focused control's new bounds.
    focusRing.follow();
}
