#pragma once

#include "resizable_native_window.h"
#include "session_editor_view.h"

#include <functional>

//==============================================================================
/** The session editor's window: the session drawn and edited (SessionEditorView) under a row
    of buttons for the file (New, Open, Save, Save As), Undo and Redo, snapping, and playing it.
    Its title shows the file and a * while there are unsaved changes. A built-in session opens
    read-only: Save asks for a new name.

    The window plays nothing itself: the main window plays the edited session, and is told of
    every change so that it takes effect at once.
*/
class SessionEditorWindow : public ResizableNativeWindow,
                            private EditedSession::Listener,
                            private juce::ChangeListener,
                            private juce::Timer
{
public:
    /** What the main window does for the editor. */
    struct Player
    {
        virtual ~Player() = default;
        /** Plays the edited session from a time, in place of whatever plays. */
        virtual void playEdited (const session::Session&, const juce::File&, double fromSeconds) = 0;
        /** The edited session has changed: if it plays, the change takes effect at once. */
        virtual void editedSessionChanged (const session::Session&) = 0;
        /** Where the edited session plays, or empty when it does not play. */
        virtual std::optional<double> editedPlayPosition() const = 0;
        /** Stops the transport. */
        virtual void stopPlaying() = 0;
        /** Offers to export a saved session file. */
        virtual void exportSessionFile (const juce::File&) = 0;
    };

    explicit SessionEditorWindow (Player&);
    ~SessionEditorWindow() override;

    /** Opens a file to edit once unsaved changes are saved or let go; a file that does not exist
        yet starts as a new session saved under its name. Errors are shown.
    */
    void open (const juce::File&);

    /** Asks what becomes of unsaved changes (save, discard, cancel) and then calls proceed, unless
        the user cancels or a save fails. Without changes it proceeds at once.
    */
    void whenChangesAreSettled (std::function<void()> proceed);

    bool hasUnsavedChanges() const { return edited.isModified(); }
    const juce::File& file() const { return currentFile; }
    EditedSession& session() { return edited; }

    void closeButtonPressed() override;
    /** The window takes the keyboard focus when it is shown or activated and nothing in it has
        it yet; it hands it on to the session's view, whose parents hear the window's keys.
    */
    void focusGained (FocusChangeType) override;

private:
    class Content;

    void editedSessionChanged() override;
    void timerCallback() override;
    /** The undo history changed: Undo and Redo follow it. (While a change is made, the listeners
        of the session hear of it before the history holds it.)
    */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateTitle();

    void newSession();
    void chooseFileToOpen();
    /** Saves to the file; false (with the error shown) when it cannot. */
    bool save();
    void saveAs (std::function<void()> afterSaving = nullptr);
    void saveAsChosen (const juce::File& chosen, std::function<void()> afterSaving);
    bool writeTo (const juce::File&);
    void load (const juce::File&);
    void playFrom (double seconds);
    /** Exports the session as saved, once unsaved changes are saved or let go. */
    void exportSaved();

    /** True for a session installed with Kestrova, which is never written over. */
    static bool isBuiltIn (const juce::File&);

    Player& player;
    EditedSession edited;
    juce::File currentFile;
    bool readOnly = false;
    std::unique_ptr<Content> content;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionEditorWindow)
};
