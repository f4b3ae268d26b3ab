/*
 * Puts a row of buttons and the session view into a window around one edited session, and handles
 * its files, its playing and its export. Questions and file dialogs are asynchronous, so whatever
 * has to follow them is handed on as a function: whenChangesAreSettled() runs it at once, after a
 * save or after a discard, and saveAs() passes it through to the finished write. currentFile and
 * readOnly decide whether a save writes directly or asks for a name. Edits come back as notices
 * that pass the session to the player and refresh buttons and title, while a timer moves the play
 * head.
 */
#include "session_editor_window.h"

#include "app_look_and_feel.h"
#include "durable_file.h"
#include "locations.h"

#include <iostream>

namespace
{
constexpr int buttonRowHeight = 36;
const char* const fileFilter = "*.kses";

// The message also goes to the error stream, for an app started from a terminal. The box does not
// wait: the caller goes on at once.
void showError (const juce::String& title, const juce::String& message)
{
    std::cerr << "kestrova-app: " << message << std::endl;
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
} // namespace

//==============================================================================
class SessionEditorWindow::Content : public juce::Component
{
public:
    explicit Content (SessionEditorWindow& owner) : window (owner), view (owner.edited)
    {
        for (auto* button : { &newButton, &openButton, &saveButton, &saveAsButton, &undoButton, &redoButton, &jumpButton, &exportButton, &playButton, &stopButton, &zoomInButton, &zoomOutButton })
            addAndMakeVisible (button);

        addAndMakeVisible (snapToggle);
        addAndMakeVisible (view);
        // Agrees with the view, whose snapping starts switched on; from here on only a click on
        // the toggle passes the state along.
        snapToggle.setToggleState (true, juce::dontSendNotification);
        snapToggle.setTooltip ("Snap times to whole seconds (minutes when zoomed out) and beats to band edges and presets; Shift while dragging turns it off");

        // newSession() throws the old session away without asking, so the question comes first.
        // The Open button needs no such step because chooseFileToOpen() asks by itself.
        newButton.onClick = [this]
        { window.whenChangesAreSettled ([this]
                                        { window.newSession(); }); };
        openButton.onClick = [this]
        { window.chooseFileToOpen(); };
        saveButton.onClick = [this]
        { window.save(); };
        saveAsButton.onClick = [this]
        { window.saveAs(); };
        undoButton.onClick = [this]
        { window.edited.undoManager().undo(); };
        redoButton.onClick = [this]
        { window.edited.undoManager().redo(); };
        jumpButton.onClick = [this]
        { view.toggleSelectedJump(); };
        snapToggle.onClick = [this]
        { view.setSnapping (snapToggle.getToggleState()); };
        playButton.onClick = [this]
        { window.playFrom (0.0); };
        stopButton.onClick = [this]
        { window.player.stopPlaying(); };
        zoomInButton.onClick = [this]
        { view.zoom (2.0); };
        exportButton.onClick = [this]
        { window.exportSaved(); };
        zoomOutButton.onClick = [this]
        { view.zoom (0.5); };
        view.onPlayFrom = [this] (double seconds)
        { window.playFrom (seconds); };
        view.onSelectionChanged = [this]
        { updateButtons(); };
        updateButtons();
        // Also lays out the children through resized(), and gives the window its first size, since
        // the window fits itself to its content.
        setSize (1100, 720);
    }

    // Has to run after a change of the selection as well as of the undo history: the view's
    // callback, the session's notice and the undo manager's message all lead here.
    void updateButtons()
    {
        undoButton.setEnabled (window.edited.undoManager().canUndo());
        redoButton.setEnabled (window.edited.undoManager().canRedo());
        jumpButton.setEnabled (view.selectedPoint().has_value());
    }

    void resized() override
    {
        auto area = getLocalBounds();
        auto row = area.removeFromTop (buttonRowHeight).reduced (6, 5);

        // The two buttons with longer labels get 86 pixels instead of 64, of which 4 are the gap
        // to the next.
        for (auto* button : { &newButton, &openButton, &saveButton, &saveAsButton, &undoButton, &redoButton, &jumpButton, &exportButton })
            button->setBounds (row.removeFromLeft (button == &saveAsButton || button == &exportButton ? 86 : 64).withTrimmedRight (4));

        row.removeFromLeft (8);
        snapToggle.setBounds (row.removeFromLeft (64));

        // Taken from the right edge inwards, so on screen they read in reverse: zoom out, zoom in,
        // Play, Stop.
        for (auto* button : { &stopButton, &playButton, &zoomInButton, &zoomOutButton })
            button->setBounds (row.removeFromRight (56).withTrimmedLeft (4));

        view.setBounds (area.reduced (4));
    }

    void paint (juce::Graphics& g) override { g.fillAll (AppLookAndFeel::dialogColour); }

    // Gets the keys that the view did not use. Space stops if the edited session is playing and
    // otherwise plays from the start.
    bool keyPressed (const juce::KeyPress& key) override
    {
        const auto command = key.getModifiers().isCommandDown();
        const auto shift = key.getModifiers().isShiftDown();
        // Letters are taken from the key code, since with Ctrl held the text character need not be
        // the letter. Lower case makes them match with or without Shift, which is looked at
        // separately.
        const auto letter = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

        if (command && letter == 'z')
            shift ? window.edited.undoManager().redo() : window.edited.undoManager().undo();
        else if (command && letter == 'y')
            window.edited.undoManager().redo();
        else if (command && shift && letter == 'e')
            window.exportSaved();
        else if (command && letter == 's')
            shift ? window.saveAs() : (void) window.save();
        else if (command && letter == 'o')
            window.chooseFileToOpen();
        else if (command && letter == 'n')
            window.whenChangesAreSettled ([this]
                                          { window.newSession(); });
        else if (command && letter == 'q')
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        else if (key == juce::KeyPress::spaceKey)
            window.player.editedPlayPosition() ? window.player.stopPlaying() : window.playFrom (0.0);
        else
            return false;

        return true;
    }

    SessionEditorWindow& window;
    SessionEditorView view;
    juce::TextButton newButton { "New" }, openButton { "Open..." }, saveButton { "Save" }, saveAsButton { "Save As..." };
    juce::TextButton undoButton { "Undo" }, redoButton { "Redo" }, jumpButton { "Jump" }, exportButton { "Export..." };
    juce::TextButton playButton { "Play" }, stopButton { "Stop" }, zoomInButton { "+" }, zoomOutButton { "-" };
    juce::ToggleButton snapToggle { "Snap" };
};

//==============================================================================
SessionEditorWindow::SessionEditorWindow (Player& playerToUse)
    : ResizableNativeWindow ("Session editor", AppLookAndFeel::dialogColour, juce::DocumentWindow::allButtons),
      player (playerToUse)
{
    // Created here and not in the initialiser list, because its view takes a reference to the
    // edited session and registers with it at once. It also has to exist before the listeners
    // below are added, as their callbacks use it.
    content = std::make_unique<Content> (*this);
    edited.addListener (this);
    edited.undoManager().addChangeListener (this);
    setUsingNativeTitleBar (true);
    // The window only shows the content; the unique_ptr keeps owning it.
    setContentNonOwned (content.get(), true);
    setResizable (true, false);
    setResizeLimits (700, 480, 16384, 16384);
    centreWithSize (getWidth(), getHeight());
    updateTitle();
    startTimerHz (20);
}

SessionEditorWindow::~SessionEditorWindow()
{
    edited.undoManager().removeChangeListener (this);
    edited.removeListener (this);
    // Detaches the content while it still exists; the unique_ptr deletes it after this body.
    clearContentComponent();
}

// Closing only hides the window. The session, its unsaved changes and its undo history stay, so
// there is nothing to ask.
void SessionEditorWindow::closeButtonPressed() { setVisible (false); }

// Passes the focus on to the view, so that its keys work as soon as the window is active.
void SessionEditorWindow::focusGained (FocusChangeType) { content->view.grabKeyboardFocus(); }

void SessionEditorWindow::editedSessionChanged()
{
    // Handed over on every change, so the player can follow edits made while it plays.
    player.editedSessionChanged (edited.session());
    content->updateButtons();
    updateTitle();
}

// The undo manager sends this message later, from the message loop, so the buttons are brought up
// to date once more when its history has settled.
void SessionEditorWindow::changeListenerCallback (juce::ChangeBroadcaster*) { content->updateButtons(); }

void SessionEditorWindow::timerCallback()
{
    content->view.showPlayHead (player.editedPlayPosition());
}

// Needed after every change of currentFile, readOnly or the modified state, none of which updates
// the title by itself. A changed session without a file shows as "*Untitled session".
void SessionEditorWindow::updateTitle()
{
    const auto name = currentFile == juce::File() ? juce::String ("Untitled session") : currentFile.getFileName();
    setName ((edited.isModified() ? "*" : "") + name + (readOnly ? " (read-only)" : "") + " - Kestrova session editor");
}

//==============================================================================
void SessionEditorWindow::whenChangesAreSettled (std::function<void()> proceed)
{
    // Without changes proceed runs before this method returns; otherwise it runs after the answer,
    // or not at all. Callers must not count on either.
    if (! edited.isModified())
        return proceed();

    const auto name = currentFile == juce::File() ? juce::String ("the new session") : currentFile.getFileName();
    juce::Component::SafePointer<SessionEditorWindow> window (this);
    // The answers arrive as 1 for Save, 2 for Discard and 0 for Cancel, which drops the pending
    // step.
    juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon, "Unsaved changes", "Save the changes to " + name + "?", "Save", "Discard", "Cancel", this, juce::ModalCallbackFunction::create ([window, proceed] (int choice)
                                                                                                                                                                                                                   {
                                                                                    if (window == nullptr || choice == 0)
                                                                                        return;

                                                                                    if (choice == 2)
                                                                                        return proceed();

                                                                                    // save() would open the same dialog for these cases
                                                                                    // but return false at once, and the pending step
                                                                                    // would be lost. saveAs() takes it along and runs it
                                                                                    // after the write.
                                                                                    if (window->readOnly || window->currentFile == juce::File())
                                                                                        window->saveAs (proceed);
                                                                                    else if (window->save())
                                                                                        proceed(); }));
}

void SessionEditorWindow::exportSaved()
{
    // The player exports a file and not the session in memory, so changes have to reach the file
    // first. After a discard the file is exported as last saved.
    whenChangesAreSettled ([this]
                           {
                               // Looked at only now, as a save on the way here may have given the
                               // session its file. One that was never saved has none, and nothing
                               // is exported.
                               if (currentFile.existsAsFile())
                                   player.exportSessionFile (currentFile); });
}

// Replaces the session without asking, so callers settle the changes first.
void SessionEditorWindow::newSession()
{
    currentFile = juce::File();
    readOnly = false;
    edited.reset (session::Session::fixed ({}));
    updateTitle();
}

void SessionEditorWindow::open (const juce::File& file)
{
    whenChangesAreSettled ([this, file]
                           { load (file); });
}

void SessionEditorWindow::load (const juce::File& file)
{
    // A path with nothing there yet opens as an empty session of that name, and the first save
    // creates the file. newSession() clears currentFile, so it is set afterwards.
    if (! file.exists())
    {
        newSession();
        currentFile = file;
        updateTitle();
        return;
    }

    const auto read = session::parseFile (file.getFullPathName().toStdString());

    // Nothing has been changed up to here, so a file that cannot be read leaves the open session
    // as it was.
    if (! read)
        return showError ("Cannot open the session", read.error);

    currentFile = file;
    readOnly = isBuiltIn (file) || ! file.hasWriteAccess();
    edited.reset (*read.session);
    // Comes after the reset because it needs the new length: a session of 600 seconds shows 660.
    content->view.showTimes (0.0, juce::jmax (60.0, edited.lengthSeconds() * 1.1));
    updateTitle();
}

void SessionEditorWindow::chooseFileToOpen()
{
    whenChangesAreSettled ([this]
                           {
                               // The dialog outlives this method and needs its FileChooser until
                               // it is answered, hence the member.
                               chooser = std::make_unique<juce::FileChooser> ("Open a session to edit", currentFile.getParentDirectory(), fileFilter);
                               chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                                     [this] (const juce::FileChooser& c)
                                                     {
                                                         // An empty file means that the dialog was cancelled.
                                                         // load() is called directly, since the changes were
                                                         // settled before the dialog opened.
                                                         if (c.getResult() != juce::File())
                                                             load (c.getResult());
                                                     }); });
}

// True only if the file has been written by the time it returns. When it turns to saveAs() it
// returns false, even if the user goes on to save there.
bool SessionEditorWindow::save()
{
    if (readOnly || currentFile == juce::File())
    {
        saveAs();
        return false;
    }

    return writeTo (currentFile);
}

void SessionEditorWindow::saveAs (std::function<void()> afterSaving)
{
    // A read-only session is offered under its own name in the user's folder, and one without a
    // file as session.kses there. Any other starts at its present file.
    const auto start = readOnly || currentFile == juce::File() ? locations::usersSessionFolder().getChildFile (currentFile == juce::File() ? "session.kses" : currentFile.getFileName())
                                                               : currentFile;
    chooser = std::make_unique<juce::FileChooser> ("Save the session as", start, fileFilter);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this, afterSaving] (const juce::FileChooser& c)
                          {
                              if (c.getResult() != juce::File())
                                  saveAsChosen (c.getResult(), afterSaving);
                          });
}

// The dialog warned about replacing the file as named; the extension may name another one.
void SessionEditorWindow::saveAsChosen (const juce::File& chosen, std::function<void()> afterSaving)
{
    // Everything from here on uses the name with its extension: "evening" and "evening.txt" both
    // become evening.kses.
    const auto file = chosen.withFileExtension ("kses");

    // Returns without running afterSaving, so a pending New or Open does not go on over unsaved
    // changes.
    if (isBuiltIn (file))
        return showError ("Cannot save the session", file.getFullPathName() + " is a built-in session: save under another name or folder");

    // Captures copies because it may run after this method has returned. The window moves over to
    // the new file only once the write has succeeded; a failed one leaves currentFile and readOnly
    // alone and skips afterSaving.
    const auto saveThere = [this, file, afterSaving]
    {
        if (writeTo (file))
        {
            currentFile = file;
            readOnly = false;
            updateTitle();

            if (afterSaving != nullptr)
                afterSaving();
        }
    };

    // No second question if the dialog has already asked about this very name, or if there is
    // nothing to replace. Choosing "evening" while evening.kses exists does ask.
    if (file == chosen || ! file.exists())
        return saveThere();

    juce::Component::SafePointer<SessionEditorWindow> window (this);
    const auto answered = [window, saveThere] (int choice)
    {
        // The window is tested before saveThere() runs, because that function holds a plain
        // pointer to it.
        if (window != nullptr && choice == 1)
            saveThere();
    };
    const auto question = file.getFileName() + " exists already in " + file.getParentDirectory().getFullPathName() + ". Replace it?";
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Replace the session?", question, "Replace", "Cancel", this, juce::ModalCallbackFunction::create (answered));
}

bool SessionEditorWindow::writeTo (const juce::File& file)
{
    // The folder may not exist before the first save. If it cannot be created, the write below
    // fails and reports it.
    file.getParentDirectory().createDirectory();
    const auto text = "# Made with Kestrova's session editor\n" + session::write (edited.session());
    // The text is a byte string, and juce::String has to be told that it is UTF-8 to keep letters
    // outside ASCII.
    const auto result = durable_file::replaceWithText (file, juce::String::fromUTF8 (text.c_str()));

    if (result.failed())
    {
        showError ("Cannot save the session", file.getFullPathName() + ": " + result.getErrorMessage());
        return false;
    }

    // Only after a successful write: after a failed one the session still counts as modified, and
    // its changes are asked about again. currentFile is left to the caller.
    edited.markSaved();
    updateTitle();
    return true;
}

bool SessionEditorWindow::isBuiltIn (const juce::File& file)
{
    const auto folders = locations::sessionFolders();

    // Starts at 1, so files in the first folder do not count as built-in and may be overwritten.
    // Files in subfolders of the others do count.
    for (int i = 1; i < folders.size(); ++i)
        if (file.isAChildOf (folders[i]))
            return true;

    return false;
}

void SessionEditorWindow::playFrom (double seconds)
{
    // Plays the session as it is being edited, unsaved changes included. The view's time axis
    // reaches beyond the session, so a click past the end is brought back to it.
    player.playEdited (edited.session(), currentFile, juce::jlimit (0.0, edited.lengthSeconds(), seconds));
}
