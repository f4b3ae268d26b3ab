/*
 * Lets the user choose how a session is exported and renders it to an audio file on a background
 * thread. The controls are turned into one list of renderer arguments, which is both shown as a
 * command and parsed to start the render, so the two agree. A change to a control goes through
 * settingsChanged(), which keeps the file's extension in step with the format. The dialog and a
 * static list share each render thread: the dialog's timer polls its atomics, and the list keeps
 * it alive after the dialog closes until it has ended.
 */
#include "export_dialog.h"

#include "app_look_and_feel.h"
#include "locations.h"
#include "output_format.h"
#include "render_command.h"
#include "sound_ranges.h"

#include <atomic>

//==============================================================================
/** Runs one render through the renderer's library; the dialog polls it. */
class ExportDialog::RenderThread : public juce::Thread
{
public:
    explicit RenderThread (const render::RenderOptions& renderOptions)
        : juce::Thread ("Kestrova export"), options (renderOptions)
    {
    }

    // Deleted only once done (see runningRenders()): the wait is then a short one.
    ~RenderThread() override { stopThread (-1); }

    void run() override
    {
        // The control points at this object's cancel flag, and the callback captures this, so the
        // thread object has to outlive the render.
        render::RenderControl control;
        control.cancel = &cancel;
        // The total is taken as at least 1, so an empty render reports 0 and does not divide by
        // zero.
        control.progress = [this] (juce::int64 samplesDone, juce::int64 totalSamples)
        { fraction = (double) samplesDone / (double) std::max<juce::int64> (1, totalSamples); };

        if (! render::renderToFile (options, control, failure))
            failed = true;

        // Set last, after failed and the failure text. Whoever sees done may therefore read both,
        // and the list may let go of the thread, as run() has nothing left to do.
        done = true;
    }

    // A copy of its own, so that the render does not depend on a dialog that may close first.
    const render::RenderOptions options;
    // These cross threads: the message thread sets cancel, and the render thread sets the others
    // while the dialog polls them.
    std::atomic<bool> cancel { false }, done { false }, failed { false };
    std::atomic<double> fraction { 0.0 };
    juce::String failure; // read once done
};

//==============================================================================
namespace
{
// A combo box keeps id 0 for "nothing selected", so ids start at 1.
constexpr int sessionNoiseId = 1, appNoiseId = 2;
constexpr double defaultFadeSeconds = 5.0;

void setUpFadeSlider (juce::Slider& slider)
{
    // Up to ten minutes, in half seconds.
    slider.setRange (0.0, 600.0, 0.5);
    slider.setValue (defaultFadeSeconds, juce::dontSendNotification);
}
} // namespace

ExportDialog::ExportDialog (const Choices& appChoices)
    : choices (appChoices)
{
    sessionLabel.setText ("Session: " + choices.session.getFullPathName(), juce::dontSendNotification);
    noteLabel.setText ("The file has the session's own level: the app's volume and mute are for listening and are not applied.", juce::dontSendNotification);
    noteLabel.setMinimumHorizontalScale (1.0f);

    auto id = 1;

    // Items go in by the order of formatNames(), because chosenFormat() looks the name up by the
    // item's index and not by its id.
    for (const auto& name : render::formatNames())
        formatBox.addItem (render::describe (*render::formatNamed (name)), id++);

    formatBox.setSelectedItemIndex (render::formatNames().indexOf ("flac24"), juce::dontSendNotification);

    // The rate itself is the item's id, so getSelectedId() gives the value for --sample-rate
    // directly.
    for (const auto rate : render::supportedRates())
        rateBox.addItem (juce::String ((int) rate) + " Hz", (int) rate);

    rateBox.setSelectedId (48000, juce::dontSendNotification);

    noiseBox.addItem ("The session's own", sessionNoiseId);
    // The level is shown only when the app has a noise colour; with none it would mean nothing.
    noiseBox.addItem ("The app's: " + choices.noiseColour + (sound_ranges::noiseColourOf (choices.noiseColour) == noise_and_fades::NoiseColour::none ? juce::String() : ", " + juce::String (choices.noiseDb, 1) + " dB"), appNoiseId);
    noiseBox.setSelectedId (choices.appNoiseFirst ? appNoiseId : sessionNoiseId, juce::dontSendNotification);

    setUpFadeSlider (fadeInSlider);
    setUpFadeSlider (fadeOutSlider);

    // The callbacks are attached once the starting values are in, and the first command is written
    // by setTarget() below, when there is a target to name.
    for (auto* box : { &formatBox, &rateBox, &noiseBox })
        box->onChange = [this]
        { settingsChanged(); };

    for (auto* slider : { &fadeInSlider, &fadeOutSlider })
        slider->onValueChange = [this]
        { settingsChanged(); };

    chooseButton.onClick = [this]
    { chooseTarget(); };
    exportButton.onClick = [this]
    { startExport(); };
    exportButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    cancelButton.onClick = [this]
    { cancelOrClose(); };

    for (juce::Component* child : std::initializer_list<juce::Component*> { &sessionLabel, &targetLabel, &chooseButton, &formatCaption, &formatBox, &rateCaption, &rateBox, &noiseCaption, &noiseBox, &fadeInCaption, &fadeInSlider, &fadeOutCaption, &fadeOutSlider, &noteLabel, &commandLabel, &progressBar, &statusLabel, &exportButton, &cancelButton })
        addAndMakeVisible (child);

    // Needs the format box filled, as the extension comes from the chosen format. The suggested
    // file has the session's name, in the folder from the choices.
    setTarget (choices.folder.getChildFile (choices.session.getFileNameWithoutExtension() + render::extensionOf (*render::formatNamed (chosenFormat()))));
    setSize (640, 330);
}

// A closed dialog's render ends among the running renders, cancelled.
ExportDialog::~ExportDialog()
{
    // Only asks the render to stop and does not wait for it, so closing the dialog never blocks
    // the message thread.
    if (renderThread != nullptr)
        renderThread->cancel = true;
}

ExportDialog::Renders& ExportDialog::runningRenders()
{
    static Renders renders; // on the message thread only
    return renders;
}

void ExportDialog::forgetEndedRenders()
{
    auto& renders = runningRenders();
    // Erasing drops only the list's share: if the dialog has not yet polled the end, the thread
    // object lives until it does.
    renders.erase (std::remove_if (renders.begin(), renders.end(), [] (const auto& render)
                                   { return render->done.load(); }),
                   renders.end());

    // The check repeats every 100 ms while a render is left and then stops; startExport() sets it
    // going again.
    if (! renders.empty())
        juce::Timer::callAfterDelay (100, forgetEndedRenders);
}

void ExportDialog::cancelExportsThen (std::function<void()> then)
{
    // The flags are set again on each pass, so a render started during the wait is cancelled too.
    for (const auto& render : runningRenders())
        render->cancel = true;

    if (runningRenders().empty())
        return then();

    // Looks again after 20 ms and so leaves the message thread free, which it must be: the list is
    // emptied by forgetEndedRenders(), a timer callback on that same thread. The lambda is mutable
    // so that it can move the function on to the next pass.
    juce::Timer::callAfterDelay (20, [then = std::move (then)]() mutable
                                 { cancelExportsThen (std::move (then)); });
}

void ExportDialog::show (const Choices& choices, juce::Component* centreAround)
{
    juce::DialogWindow::LaunchOptions dialog;
    // The window owns the dialog and deletes it on closing; launchAsync() returns while it is
    // still open.
    dialog.content.setOwned (new ExportDialog (choices));
    dialog.dialogTitle = "Export " + choices.session.getFileName();
    dialog.dialogBackgroundColour = AppLookAndFeel::dialogColour;
    dialog.componentToCentreAround = centreAround;
    dialog.useNativeTitleBar = true;
    dialog.resizable = false;
    dialog.escapeKeyTriggersCloseButton = true;
    dialog.launchAsync();
}

juce::String ExportDialog::chosenFormat() const { return render::formatNames()[formatBox.getSelectedItemIndex()]; }

juce::StringArray ExportDialog::renderArguments() const
{
    juce::StringArray args { "--session", choices.session.getFullPathName(), "--format", chosenFormat(), "--sample-rate", juce::String (rateBox.getSelectedId()) };

    // Without these arguments the session's own noise holds. The level is passed unrounded, though
    // the box shows one decimal.
    if (noiseBox.getSelectedId() == appNoiseId)
        args.addArray ({ "--noise", choices.noiseColour, "--noise-db", juce::String (choices.noiseDb) });

    args.addArray ({ "--fade-in", juce::String (fadeInSlider.getValue()), "--fade-out", juce::String (fadeOutSlider.getValue()), "--quiet", target.getFullPathName() });
    return args;
}

void ExportDialog::setTarget (const juce::File& file)
{
    target = file;
    targetLabel.setText ("File: " + target.getFullPathName(), juce::dontSendNotification);
    // Refreshes the shown command, which names the target.
    settingsChanged();
}

void ExportDialog::settingsChanged()
{
    const auto extension = render::extensionOf (*render::formatNamed (chosenFormat()));

    // setTarget() calls back here, but by then the extension matches, so this happens at most
    // once: evening.txt gets the format's extension, and the second pass writes the command. An
    // empty target is left alone.
    if (target != juce::File() && ! target.hasFileExtension (extension))
        return setTarget (target.withFileExtension (extension));

    juce::StringArray quoted { "kestrova-render" };

    // The quotes are for the shown command only, where a path such as /music/My evening would
    // otherwise split at its space. startExport() passes the arguments as a list and needs none.
    for (const auto& arg : renderArguments())
        quoted.add (arg.containsAnyOf (" '\"\\$") ? arg.quoted ('\'') : arg);

    commandLabel.setText (quoted.joinIntoString (" "), juce::dontSendNotification);
}

void ExportDialog::chooseTarget()
{
    const auto extension = render::extensionOf (*render::formatNamed (chosenFormat()));
    // Held in a member because the chooser works asynchronously: a local one would be gone before
    // the user had answered.
    chooser = std::make_unique<juce::FileChooser> ("Export to", target, "*" + extension, false);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& fileChooser)
                          {
                              // An empty result means the user cancelled, and the old target
                              // stays.
                              if (fileChooser.getResult() != juce::File())
                                  setTarget (fileChooser.getResult());
                          });
}

void ExportDialog::startExport()
{
    // One render at a time for each dialog: a second would take the place of renderThread, and the
    // first would never be reported.
    if (isExporting())
        return;

    const auto commandLine = render::parseCommandLine (renderArguments(), juce::File::getCurrentWorkingDirectory(), locations::pluginModule());

    // Arguments the renderer does not accept end here with its own message, before any thread
    // starts.
    if (commandLine.outcome != render::CommandLine::Outcome::run)
        return finished (commandLine.error);

    progress = 0.0;
    statusLabel.setText ("Exporting...", juce::dontSendNotification);
    exportButton.setEnabled (false);
    cancelButton.setButtonText ("Cancel");
    renderThread = std::make_shared<RenderThread> (commandLine.options);
    renderThread->startThread();

    // Checked before the new render is added, so only the first one starts the clean-up; with
    // others in the list it is already repeating.
    if (runningRenders().empty())
        juce::Timer::callAfterDelay (100, forgetEndedRenders);

    // The second share of the thread, which lets the dialog close without destroying a render that
    // still runs.
    runningRenders().push_back (renderThread);
    startTimerHz (10);
}

void ExportDialog::timerCallback()
{
    if (renderThread == nullptr)
        return stopTimer();

    progress = renderThread->fraction;

    if (! renderThread->done)
        return;

    stopTimer();
    // Copied out before the dialog gives up its share, since the text lives in the thread object.
    const auto error = renderThread->failed ? renderThread->failure : juce::String();
    renderThread = nullptr;
    finished (error);
}

// Ends an export both for refused arguments and for a finished render: an empty error means
// success and fills the progress bar, any other text empties it and is shown in orange.
void ExportDialog::finished (const juce::String& error)
{
    exportButton.setEnabled (true);
    cancelButton.setButtonText ("Close");
    progress = error.isEmpty() ? 1.0 : 0.0;
    statusLabel.setText (error.isEmpty() ? "Exported to " + target.getFullPathName() : "Not exported: " + error, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, error.isEmpty() ? juce::Colours::lightgreen : juce::Colours::orange);
}

// One button with two uses: the first press during a render cancels it and leaves the dialog open
// to report the outcome, and a press when idle closes the window.
void ExportDialog::cancelOrClose()
{
    if (isExporting())
    {
        renderThread->cancel = true; // the thread ends at its next block; the timer reports it
        return;
    }

    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->exitModalState (0);
}

void ExportDialog::paint (juce::Graphics& g) { g.fillAll (AppLookAndFeel::dialogColour); }

void ExportDialog::resized()
{
    auto area = getLocalBounds().reduced (12);
    // Each call cuts a strip and a 6-pixel gap from the top of what is left, so the order of the
    // calls is the order on screen. At the height of 330, 306 pixels remain inside the margins;
    // the rows use 266 and leave 40 for the buttons' 28.
    const auto row = [&area] (int height = 26)
    {
        auto line = area.removeFromTop (height);
        area.removeFromTop (6);
        return line;
    };

    sessionLabel.setBounds (row());
    auto fileRow = row();
    chooseButton.setBounds (fileRow.removeFromRight (90));
    targetLabel.setBounds (fileRow);

    auto settings = row();
    const auto captioned = [&settings] (juce::Label& caption, juce::Component& control, int width)
    {
        caption.setBounds (settings.removeFromLeft (caption.getFont().getStringWidth (caption.getText()) + 12));
        control.setBounds (settings.removeFromLeft (width).withTrimmedRight (8));
    };
    captioned (formatCaption, formatBox, 180);
    captioned (rateCaption, rateBox, 110);
    // The width is measured before the caption takes its part, so it is more than is left;
    // removeFromLeft() stops at the edge, and the box fills the rest of the row.
    captioned (noiseCaption, noiseBox, settings.getWidth());

    auto fades = row();
    const auto fade = [&fades] (juce::Label& caption, juce::Slider& slider)
    {
        caption.setBounds (fades.removeFromLeft (90));
        slider.setBounds (fades.removeFromLeft (160).withTrimmedRight (20));
    };
    fade (fadeInCaption, fadeInSlider);
    fade (fadeOutCaption, fadeOutSlider);

    noteLabel.setBounds (row());
    commandLabel.setBounds (row (40));
    progressBar.setBounds (row (22));
    statusLabel.setBounds (row());

    // Taken from the bottom, so the buttons stay there whatever the rows above use.
    auto buttons = area.removeFromBottom (28);
    cancelButton.setBounds (buttons.removeFromRight (90));
    buttons.removeFromRight (8);
    exportButton.setBounds (buttons.removeFromRight (90));
}
