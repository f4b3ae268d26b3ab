#include "main_component.h"

#include "export_dialog.h"

#include "session_library.h"

#include <iostream>
#include <limits>

namespace
{
constexpr int refreshesPerSecond = 10;

void printProblem (const juce::String& text)
{
    std::cerr << "kestrova-app: " << text << std::endl;
}
} // namespace

MainComponent::MainComponent (AppSettings& settingsToUse)
    : settings (settingsToUse)
{
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    restoreSettings();

    juce::String driverError;
    sessionDriver = SessionDriver::find (processor.parameters, driverError);
    jassert (sessionDriver != nullptr); // the processor is this build's own

    editor.reset (processor.createEditor());
    editorHeight = editor->getHeight();
    addAndMakeVisible (*editor);
    addAndMakeVisible (transportBar);
    addAndMakeVisible (soundBar);
    addAndMakeVisible (sessionPanel);
    connectTransportBar();
    sessionPanel.onOpen = [this]
    { showSessionsMenu(); };
    soundBar.onChange = [this] (const SoundBar::Settings& sound)
    { takeSoundFromTheBar (sound); };

    commands.registerAllCommandsForTarget (this);
    commands.setFirstCommandTarget (this);

    engine.beforeEachPlayingBlock = [this] (double seconds)
    {
        if (const auto* opened = sessionSlot.acquire())
            sessionDriver->applyAt (opened->session, seconds);
    };
    engine.noiseAt = [this] (double seconds, const session::Noise& own)
    {
        const auto* opened = sessionSlot.acquire();
        return opened != nullptr && ! listenerTookTheNoise ? opened->session.noiseAt (seconds, own) : own;
    };
    engine.endOfPlay = [this]
    {
        const auto* opened = sessionSlot.acquire();
        return opened != nullptr && opened->session.lengthSeconds() > 0.0 ? opened->session.lengthSeconds()
                                                                          : std::numeric_limits<double>::infinity();
    };

    addAndMakeVisible (statusLine);
    FocusRing::letTheKeysReachEveryControl (*this);
    addChildComponent (focusRing);
    audioOutput.onChange = [this]
    { showOutputState(); };
    audioOutput.onDeviceChosen = [this] (const juce::XmlElement& setup)
    { settings.setAudioDeviceState (&setup); };
    settings.onSaved = [this]
    { showSaveResult(); };
    audioOutput.open();

    setWantsKeyboardFocus (true);
    setSize (editor->getWidth(), editorHeight + TransportBar::height + SoundBar::height + SessionPanel::height + StatusLine::height);
    startTimerHz (refreshesPerSecond);
}

MainComponent::~MainComponent()
{
    stopTimer();
    keepPluginState();
    settings.save();
    settings.onSaved = nullptr;
    // The sessions go before the engine: no audio block may still be reading one.
    audioOutput.close();
    sessionEditor = nullptr;
    headphoneCheck.cancel();
    editor = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

//==============================================================================
void MainComponent::restoreSettings()
{
    const auto state = settings.pluginState();

    if (state.getSize() > 0)
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    engine.setSleepTimer (settings.sleepTimerSeconds());
    transportBar.showSleepTimer (settings.sleepTimerSeconds());

    const SoundBar::Settings sound { settings.volumeDb(), false, settings.noiseColour(), settings.noiseDb() };
    showSound (sound);
    applySound (sound);
    keepPluginState();
}

// The audio device is kept only when the listener picks one (AudioOutput::onDeviceChosen), so
// that a device the app fell back to never replaces the listener's choice.
void MainComponent::keepPluginState()
{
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

    reportedSaveFailure = failure;
    showStatus();
}

void MainComponent::showStatus()
{
    const auto saveFailed = settings.saveFailure().isNotEmpty();
    const auto outputFailed = audioOutput.getState() != AudioOutput::State::open;
    const auto text = saveFailed && outputFailed ? settings.saveFailure() + ". " + audioOutput.describe()
                      : saveFailed               ? settings.saveFailure()
                                                 : audioOutput.describe();
    statusLine.show (text, saveFailed || outputFailed);
}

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
        auto sound = soundBar.current();
        sound.noiseColour = options.noiseColour.value_or (sound.noiseColour);
        sound.noiseDb = options.noiseDb.value_or (sound.noiseDb);
        showSound (sound);
        applySound (sound);
        keepSoundSettings (sound);
    }

    if (sessionToPlay.has_value())
        playSession (std::move (*sessionToPlay), options.session);

    if (options.stopAfterSeconds.has_value())
    {
        engine.setSleepTimer (*options.stopAfterSeconds);
        transportBar.showSleepTimer (*options.stopAfterSeconds);
    }

    if (options.edit.has_value())
        showSessionEditor (*options.edit);

    if (options.play)
        play();

    reportProblems ("Kestrova's settings", settings.problems());
}

void MainComponent::applySetting (const session::ParameterValue& setting)
{
    if (setting.preset.has_value())
        if (auto* preset = processor.parameters.getParameter (plugin_facts::presetId))
            preset->setValueNotifyingHost (preset->convertTo0to1 ((float) *setting.preset));

    sessionDriver->setNotifyingHost (setting.setting, setting.value);
}

void MainComponent::applySound (const SoundBar::Settings& sound)
{
    ownSound = sound;
    engine.setVolume (sound.muted ? 0.0f : juce::Decibels::decibelsToGain (static_cast<float> (sound.volumeDb)));
    engine.setNoise (sound_ranges::noiseColourOf (sound.noiseColour), sound.noiseDb);
}

// The bar shows the noise bed that plays, a session's own until the listener changes it. A
// change of the volume alone keeps the listener's own noise bed, whatever the bar shows.
void MainComponent::takeSoundFromTheBar (const SoundBar::Settings& sound)
{
    auto own = sound;

    if (sameNoise (sound, shownSound))
    {
        own.noiseColour = ownSound.noiseColour;
        own.noiseDb = ownSound.noiseDb;
    }
    else if (sessionSlot.current() != nullptr)
    {
        listenerTookTheNoise = true;
    }

    shownSound = sound;
    applySound (own);
    keepSoundSettings (own);
}

bool MainComponent::sameNoise (const SoundBar::Settings& a, const SoundBar::Settings& b)
{
    return a.noiseColour == b.noiseColour && a.noiseDb == b.noiseDb;
}

void MainComponent::showSound (const SoundBar::Settings& sound)
{
    shownSound = sound;
    soundBar.show (sound);
}

SoundBar::Settings MainComponent::soundThatPlays() const
{
    const auto* opened = sessionSlot.current();

    if (opened == nullptr || listenerTookTheNoise)
        return ownSound;

    const auto noise = opened->session.noiseAt (engine.elapsedSeconds(), { sound_ranges::noiseColourOf (ownSound.noiseColour), ownSound.noiseDb });
    auto sound = ownSound;
    sound.noiseColour = sound_ranges::noiseColours()[static_cast<int> (noise.colour)];
    sound.noiseDb = noise.levelDb;
    return sound;
}

void MainComponent::keepSoundSettings (const SoundBar::Settings& sound)
{
    settings.setVolumeDb (sound.volumeDb);
    settings.setNoiseColour (sound.noiseColour);
    settings.setNoiseDb (sound.noiseDb);
}

//==============================================================================
juce::String MainComponent::openSession (const juce::File& file)
{
    auto parsed = session::parseFile (file.getFullPathName().toStdString());

    if (! parsed)
        return parsed.error;

    playSession (std::move (*parsed.session), file);
    return {};
}

void MainComponent::playSession (session::Session sessionToPlay, const juce::File& file, bool edited)
{
    if (! ownPluginState.has_value())
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ownPluginState = std::move (state);
    }

    // A session plays from its start: a playing transport stops first and then plays again.
    playWhenStopped = playWhenStopped || engine.isPlaying();
    engine.stop();

    sessionSlot.put (std::make_unique<SessionSlot::Entry> (SessionSlot::Entry { std::move (sessionToPlay), file, edited }));
    listenerTookTheNoise = false;
    settings.setLastSessionFolder (file.getParentDirectory());
}

void MainComponent::closeSession()
{
    sessionSlot.put (nullptr);

    if (const auto state = std::exchange (ownPluginState, std::nullopt))
        processor.setStateInformation (state->getData(), static_cast<int> (state->getSize()));
}

//==============================================================================
void MainComponent::showSessionEditor (const juce::File& file)
{
    if (sessionEditor == nullptr)
        sessionEditor = std::make_unique<SessionEditorWindow> (static_cast<SessionEditorWindow::Player&> (*this));

    if (file != juce::File() && file != sessionEditor->file())
        sessionEditor->open (file);

    sessionEditor->setVisible (true);
    sessionEditor->toFront (true);
}

void MainComponent::whenEditsAreSettled (std::function<void()> proceed)
{
    if (sessionEditor == nullptr || ! sessionEditor->hasUnsavedChanges())
        return proceed();

    // The question shows over the edited session, even when its window was closed.
    sessionEditor->setVisible (true);
    sessionEditor->whenChangesAreSettled (std::move (proceed));
}

void MainComponent::playEdited (const session::Session& edited, const juce::File& file, double fromSeconds)
{
    const auto wasPlaying = engine.isPlaying();
    playSession (edited, file, true);
    engine.startNextPlayAt (fromSeconds);

    if (! wasPlaying)
        play();
}

// An edit reaches the audio thread with the next block: the session is replaced, not restarted.
void MainComponent::editedSessionChanged (const session::Session& edited)
{
    if (const auto* playing = sessionSlot.current(); playing != nullptr && playing->edited)
        sessionSlot.put (std::make_unique<SessionSlot::Entry> (SessionSlot::Entry { edited, playing->file, true }));
}

void MainComponent::exportSessionFile (const juce::File& file)
{
    ExportDialog::Choices choices;
    choices.session = file;
    choices.noiseColour = ownSound.noiseColour;
    choices.noiseDb = ownSound.noiseDb;
    choices.appNoiseFirst = listenerTookTheNoise;
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    choices.folder = music.isDirectory() ? music : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    ExportDialog::show (choices, this);
}

std::optional<double> MainComponent::editedPlayPosition() const
{
    if (const auto* playing = sessionSlot.current(); playing != nullptr && playing->edited && engine.isPlaying())
        return engine.elapsedSeconds();

    return std::nullopt;
}

//==============================================================================
void MainComponent::togglePlay()
{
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
        window->removeKeyListener (commands.getKeyMappings());
        window->addKeyListener (commands.getKeyMappings());
    }
}

void MainComponent::showAudioSettings()
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (audioOutput.getDeviceManager(), 0, 0, 2, 2, false, false, true, false);
    selector->setSize (500, 360);

    juce::DialogWindow::LaunchOptions dialog;
    dialog.content.setOwned (selector.release());
    dialog.dialogTitle = "Audio settings";
    dialog.dialogBackgroundColour = AppLookAndFeel::dialogColour;
    dialog.componentToCentreAround = this;
    dialog.useNativeTitleBar = true;
    dialog.resizable = false;
    audioSettingsWindow = dialog.launchAsync();
}

void MainComponent::showSessionsMenu()
{
    juce::PopupMenu menu;
    const auto sessions = session_library::list();
    auto itemId = 1;

    for (const auto& entry : sessions)
        menu.addItem (itemId++, entry.label() + (entry.description.isEmpty() ? juce::String() : "  -  " + entry.description));

    if (sessions.empty())
        menu.addItem (-1, "(no sessions found)", false);

    menu.addSeparator();
    menu.addCommandItem (&commands, openSessionFile);
    menu.addCommandItem (&commands, editSession);
    menu.addCommandItem (&commands, exportSession);
    const auto backId = itemId;
    menu.addItem (backId, "Back to the window's settings", sessionSlot.current() != nullptr);

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (sessionPanel.getMenuButton()),
                        [this, sessions, backId] (int chosen)
                        {
                            if (chosen == backId)
                                closeSession();
                            else if (chosen > 0 && chosen <= (int) sessions.size())
                                openSessionReportingErrors (sessions[(size_t) chosen - 1].file);
                        });
}

void MainComponent::chooseSession()
{
    sessionChooser = std::make_unique<juce::FileChooser> ("Open a session", settings.lastSessionFolder(), "*.kses;*.txt", false);
    sessionChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [this] (const juce::FileChooser& chooser)
                                 {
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

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, problems.joinIntoString ("\n"));
}

//==============================================================================
void MainComponent::getAllCommands (juce::Array<juce::CommandID>& list)
{
    list.addArray ({ playPause, stop, openSessionFile, editSession, exportSession, quit });
}

void MainComponent::getCommandInfo (juce::CommandID command, juce::ApplicationCommandInfo& result)
{
    switch (command)
    {
        case playPause:
            result.setInfo ("Play/Pause", "Plays, or pauses where it is", "Transport", 0);
            result.addDefaultKeypress (juce::KeyPress::spaceKey, juce::ModifierKeys::noModifiers);
            break;
        case stop:
            result.setInfo ("Stop", "Stops and returns to the start", "Transport", 0);
            break;
        case openSessionFile:
            result.setInfo ("Open a session file...", "Opens a session file to play", "Sessions", 0);
            result.addDefaultKeypress ('o', juce::ModifierKeys::commandModifier);
            break;
        case editSession:
            result.setInfo ("Session editor...", "Draws, plays and saves a session", "Sessions", 0);
            result.addDefaultKeypress ('e', juce::ModifierKeys::commandModifier);
            break;
        case exportSession:
            result.setInfo ("Export...", "Renders the open session to an audio file", "Sessions", 0);
            result.setActive (sessionSlot.current() != nullptr);
            result.addDefaultKeypress ('e', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
            break;
        case quit:
            result.setInfo ("Quit", "Quits Kestrova", "Application", 0);
            result.addDefaultKeypress ('q', juce::ModifierKeys::commandModifier);
            break;
        default:
            break;
    }
}

bool MainComponent::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case playPause:
            togglePlay();
            return true;
        case stop:
            stopTransport();
            return true;
        case openSessionFile:
            chooseSession();
            return true;
        case editSession:
            showSessionEditor (sessionSlot.current() != nullptr ? sessionSlot.current()->file : juce::File());
            return true;
        case exportSession:
            if (sessionSlot.current() != nullptr)
                exportSessionFile (sessionSlot.current()->file);
            return true;
        case quit:
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
            return true;
        default:
            return false;
    }
}

//==============================================================================
void MainComponent::timerCallback()
{
    const auto playing = engine.isPlaying();

    if (playWhenStopped && ! playing)
    {
        playWhenStopped = false;
        engine.play();
    }

    transportBar.update ({ playing, engine.elapsedSeconds(), engine.sleepSecondsLeft(), headphoneCheck.stageText() });
    sessionPanel.update (sessionState());
    showWhatPlays (playing);

    keepPluginState();
}

// While the transport plays, the audio thread moves the parameters along the session; while it
// stands, they are set here to the session's values where it stands, so that the controls show
// what the next Play plays, as the session strip does.
void MainComponent::showWhatPlays (bool playing)
{
    if (const auto* opened = sessionSlot.current())
    {
        if (! playing)
            sessionDriver->applyAt (opened->session, engine.elapsedSeconds());

        sessionDriver->notifyListeners();
    }

    if (const auto sound = soundThatPlays(); ! sameNoise (sound, shownSound))
        showSound (sound);
}

SessionPanel::State MainComponent::sessionState() const
{
    const auto* opened = sessionSlot.current();

    if (opened == nullptr)
        return {};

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
    sessionPanel.setBounds (area);
    focusRing.follow();
}
