#include "main_component.h"

#include <iostream>
#include <limits>

namespace
{
constexpr int refreshesPerSecond = 10;
} // namespace

MainComponent::MainComponent (AppSettings& settingsToUse)
    : settings (settingsToUse)
{
    restoreSettings();

    juce::String driverError;
    sessionDriver = SessionDriver::find (processor.parameters, driverError);
    jassert (sessionDriver != nullptr); // the processor is this build's own

    editor.reset (processor.createEditor());
    addAndMakeVisible (*editor);
    addAndMakeVisible (transportBar);
    addAndMakeVisible (sessionPanel);
    connectTransportBar();
    sessionPanel.onOpen = [this]
    { chooseSession(); };

    engine.beforeEachPlayingBlock = [this] (double seconds)
    {
        if (auto* opened = currentSession.load())
            sessionDriver->applyAt (opened->session, seconds);
    };
    engine.endOfPlay = [this]
    {
        const auto* opened = currentSession.load();
        return opened != nullptr && opened->session.lengthSeconds() > 0.0 ? opened->session.lengthSeconds()
                                                                          : std::numeric_limits<double>::infinity();
    };

    const auto deviceState = settings.audioDeviceState();
    const auto error = engine.openAudioDevice (deviceState.get());

    if (error.isNotEmpty())
        std::cerr << "kestrova-app: " << error << std::endl;

    engine.getDeviceManager().addChangeListener (this);

    setWantsKeyboardFocus (true);
    setSize (editor->getWidth(), editor->getHeight() + TransportBar::height + SessionPanel::height);
    startTimerHz (refreshesPerSecond);
}

MainComponent::~MainComponent()
{
    stopTimer();
    engine.getDeviceManager().removeChangeListener (this);
    storeSettings();
    // The sessions go before the engine: no audio block may still be reading one.
    engine.closeAudioDevice();
    headphoneCheck.cancel();
    editor = nullptr;
}

//==============================================================================
void MainComponent::restoreSettings()
{
    const auto state = settings.pluginState();

    if (state.getSize() > 0)
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    engine.setSleepTimer (settings.sleepTimerSeconds());
    transportBar.showSleepTimer (settings.sleepTimerSeconds());
}

void MainComponent::storeSettings()
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    settings.setPluginState (state);

    if (auto deviceState = engine.getDeviceManager().createStateXml())
        settings.setAudioDeviceState (deviceState.get());

    settings.save();
}

void MainComponent::launch (const LaunchOptions& options, std::optional<session::Session> sessionToPlay)
{
    for (const auto& setting : options.settings)
        applySetting (setting);

    if (sessionToPlay.has_value())
        playSession (std::move (*sessionToPlay), options.session);

    if (options.stopAfterSeconds.has_value())
    {
        engine.setSleepTimer (*options.stopAfterSeconds);
        transportBar.showSleepTimer (*options.stopAfterSeconds);
    }

    if (options.play)
        engine.play();
}

void MainComponent::applySetting (const session::ParameterValue& setting)
{
    sessionDriver->setNotifyingHost (setting.setting, setting.value);
}

juce::String MainComponent::openSession (const juce::File& file)
{
    auto parsed = session::parseFile (file.getFullPathName().toStdString());

    if (! parsed)
        return parsed.error;

    playSession (std::move (*parsed.session), file);
    return {};
}

void MainComponent::playSession (session::Session sessionToPlay, const juce::File& file)
{
    openedSessions.push_back (std::make_unique<OpenedSession> (OpenedSession { std::move (sessionToPlay), file }));
    currentSession = openedSessions.back().get();
    settings.setLastSessionFolder (file.getParentDirectory());
}

//==============================================================================
void MainComponent::togglePlay()
{
    headphoneCheck.cancel();

    if (engine.isPlaying())
        engine.stop();
    else
        engine.play();
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::spaceKey)
    {
        togglePlay();
        return true;
    }

    return false;
}

void MainComponent::connectTransportBar()
{
    transportBar.onPlayStop = [this]
    { togglePlay(); };
    transportBar.onHeadphoneCheck = [this]
    { headphoneCheck.start(); };
    transportBar.onAudioSettings = [this]
    { showAudioSettings(); };
    transportBar.onSleepTimerChange = [this] (double seconds)
    {
        engine.setSleepTimer (seconds);
        settings.setSleepTimerSeconds (seconds);
    };
}

void MainComponent::showAudioSettings()
{
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (engine.getDeviceManager(), 0, 0, 2, 2, false, false, true, false);
    selector->setSize (500, 360);

    juce::DialogWindow::LaunchOptions dialog;
    dialog.content.setOwned (selector.release());
    dialog.dialogTitle = "Audio settings";
    dialog.componentToCentreAround = this;
    dialog.useNativeTitleBar = true;
    dialog.resizable = false;
    dialog.launchAsync();
}

void MainComponent::chooseSession()
{
    sessionChooser = std::make_unique<juce::FileChooser> ("Open a session", settings.lastSessionFolder(), "*.kses;*.txt");
    sessionChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                 [this] (const juce::FileChooser& chooser)
                                 {
                                     if (chooser.getResult() == juce::File())
                                         return;

                                     if (const auto error = openSession (chooser.getResult()); error.isNotEmpty())
                                         juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Cannot open the session", error);
                                 });
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto deviceState = engine.getDeviceManager().createStateXml())
    {
        settings.setAudioDeviceState (deviceState.get());
        settings.save();
    }
}

//==============================================================================
void MainComponent::timerCallback()
{
    const auto playing = engine.isPlaying();
    transportBar.update ({ playing, engine.elapsedSeconds(), engine.sleepSecondsLeft(), headphoneCheck.stageText() });
    sessionPanel.update (sessionState());

    if (currentSession.load() != nullptr && playing)
        sessionDriver->notifyListeners();
}

SessionPanel::State MainComponent::sessionState() const
{
    const auto* opened = currentSession.load();

    if (opened == nullptr)
        return {};

    const auto elapsed = engine.elapsedSeconds();
    const auto beat = opened->session.valuesAt (elapsed).beatHz;
    return { opened->file.getFileName(), elapsed, opened->session.lengthSeconds(), beat, plugin_facts::bandOf (beat).name };
}

void MainComponent::resized()
{
    auto area = getLocalBounds();
    editor->setBounds (area.removeFromTop (editor->getHeight()));
    transportBar.setBounds (area.removeFromTop (TransportBar::height));
    sessionPanel.setBounds (area);
}
