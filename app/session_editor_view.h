#pragma once

#include "edited_session.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

//==============================================================================
/** The session drawn as the renderer's plot draws it, and edited there: the beat over the
    coloured brainwave bands, and below it the tone, the level and the noise bed (colour and
    level), on one time axis.

    Click in a lane to add a point, drag a point to move it, Delete or the context menu removes it,
    J or the menu makes it glide or jump, double-click types its time and value; the line at the
    session's end is dragged too. Shift, or the snap toggle, turns snapping off. The wheel scrolls
    in time, Ctrl and the wheel (or + and -) zoom. A click on the time axis plays from there.
*/
class SessionEditorView : public juce::Component,
                          private EditedSession::Listener
{
public:
    explicit SessionEditorView (EditedSession& session);
    ~SessionEditorView() override;

    /** Where the edited session plays, or empty when it does not; drawn as the play head. */
    void showPlayHead (std::optional<double> seconds);

    void setSnapping (bool on) { snapping = on; }
    bool isSnapping() const { return snapping; }

    /** Shows from a time on, this many seconds wide. */
    void showTimes (double startSeconds, double widthSeconds);
    void zoom (double factor);
    double visibleStart() const { return viewStart; }
    double visibleSeconds() const { return viewSeconds; }

    std::optional<EditedSession::PointRef> selectedPoint() const { return selected; }
    void select (std::optional<EditedSession::PointRef>);
    void removeSelected();
    void toggleSelectedJump();
    /** Asks for the selected point's exact time and value. */
    void typeSelected();

    /** Called with a time when the time axis is clicked. */
    std::function<void (double seconds)> onPlayFrom;
    /** Called when the selection changes. */
    std::function<void()> onSelectionChanged;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;

    using Track = EditedSession::Track;

    /** A lane's area in this component (for tests and the window's layout). */
    juce::Rectangle<int> laneArea (Track) const;
    juce::Rectangle<int> timeAxisArea() const { return timeAxis; }
    float xForTime (double seconds) const;
    double timeForX (float x) const;
    float yForValue (Track, double value) const;
    double valueForY (Track, float y) const;

private:
    void editedSessionChanged() override;

    /** The bottom and top of a lane's value axis: 0 to 40 Hz for the beat, as the plot. */
    static EditedSession::Range axisOf (Track);
    std::optional<Track> laneAt (juce::Point<float>) const;
    std::optional<EditedSession::PointRef> pointNear (juce::Point<float>) const;
    bool isNearEnd (juce::Point<float>) const;
    EditedSession::Snapping snappingFor (const juce::MouseEvent&, Track) const;

    void drawLane (juce::Graphics&, Track) const;
    void drawBands (juce::Graphics&) const;
    void drawTrack (juce::Graphics&, Track) const;
    void drawTimeAxis (juce::Graphics&) const;
    void drawEnd (juce::Graphics&) const;
    void showMenuFor (EditedSession::PointRef);

    EditedSession& edited;
    std::array<juce::Rectangle<int>, EditedSession::allTracks.size()> lanes;
    juce::Rectangle<int> timeAxis;
    double viewStart = 0.0, viewSeconds = 60.0;
    bool snapping = true;
    std::optional<EditedSession::PointRef> selected;
    std::optional<double> playHead;

    enum class Drag
    {
        none,
        point,
        end
    };

    Drag drag = Drag::none;
    bool dragMoved = false;
    bool editingHere = false; // the change comes from this view's own edit of the selected point

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SessionEditorView)
};
