/*
 * Draws an edited session as lanes over one time axis and turns mouse, wheel and key input into
 * changes of it. Painting and hit-testing share the conversions between times or values and
 * pixels, which rest on the lane rectangles from resized() and the visible span from showTimes().
 * Points are not copied here: they are read from the EditedSession, changes go back to it, and its
 * notice brings the repaint. A mouse edit runs from mouseDown(), which decides what is grabbed,
 * through mouseDrag() to mouseUp(). The selection is a track and an index, so it has to be dropped
 * when somebody else changes the points.
 */
#include "session_editor_view.h"

#include "plot.h"

#include <cmath>

namespace
{
using Track = EditedSession::Track;
using PointRef = EditedSession::PointRef;

constexpr int leftMargin = 64;
constexpr int rightMargin = 150; // the band names stand beside their stripes
constexpr int laneGap = 18; // room for a lane's name
constexpr int timeAxisHeight = 26;
constexpr float pointRadius = 5.0f;
// Two pixels more than pointRadius, so a press just outside the drawn point still takes it.
constexpr float grabDistance = 7.0f;
// In seconds. showTimes() never goes below it, which also keeps viewSeconds from being zero where
// xForTime() divides by it.
constexpr double shortestView = 10.0;

const juce::Colour textColour { 0xff263238 };
const juce::Colour gridColour { 0xffb0bec5 };
const juce::Colour laneColour { 0xfffafafa };
const juce::Colour endColour { 0xff37474f };
const juce::Colour playHeadColour { 0xff43a047 };
const juce::Colour selectedColour { 0xffff6f00 };

juce::Colour curveColourOf (Track track)
{
    switch (track)
    {
        case Track::beat:
            return render::plot::beatCurveColour;
        case Track::level:
            return render::plot::levelCurveColour;
        case Track::tone:
            return juce::Colour (0xff6d4c41);
        case Track::noiseColour:
        case Track::noiseLevel:
            return juce::Colour (0xff00897b);
    }

    return textColour;
}

// A noise colour's value is an index into the table of words, so it has to be a whole number
// within that table. The ends of the colour lane's axis are labelled through here too.
juce::String valueText (Track track, double value)
{
    if (track == Track::noiseColour)
        return noise_and_fades::noiseColourWords[(std::size_t) value];

    return juce::String (value, track == Track::tone ? 0 : 1) + " " + EditedSession::unitOf (track);
}

/** A step between time labels that gives about eight of them. */
double labelStep (double seconds)
{
    // The steps ascend, so the first that gives eight labels or fewer is the finest that fits: for
    // 60 seconds, 5 would give 12 and 10 gives 6, so 10 is taken. The fallback below serves views
    // wider than 57600 seconds, eight times the last step.
    for (const auto step : { 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0 })
        if (seconds / step <= 8.0)
            return step;

    return 14400.0;
}
} // namespace

SessionEditorView::SessionEditorView (EditedSession& session) : edited (session)
{
    // The session is held by reference and has to outlive this view, whose destructor still calls
    // it.
    edited.addListener (this);
    setWantsKeyboardFocus (true);
    // A tenth more than the session leaves room to the right of its end, and a very short one
    // still gets a full minute.
    showTimes (0.0, juce::jmax (60.0, edited.lengthSeconds() * 1.1));
}

SessionEditorView::~SessionEditorView() { edited.removeListener (this); }

// A point added or removed earlier in the track shifts what the selected index names. This view's
// own edits set editingHere around their call, so a notice that arrives during the call leaves the
// selection alone.
void SessionEditorView::editedSessionChanged()
{
    // After an undo, a redo or a typed value the selection may name another point, or none.
    if (! editingHere && selected)
        select (std::nullopt);

    repaint();
}

void SessionEditorView::showPlayHead (std::optional<double> seconds)
{
    // The editor window calls this on every timer tick. Comparing first avoids a repaint when
    // nothing moved, also when both are empty because nothing plays.
    if (playHead != seconds)
    {
        playHead = seconds;
        repaint();
    }
}

void SessionEditorView::showTimes (double startSeconds, double widthSeconds)
{
    // The width is limited first because the latest allowed start depends on it. Asking for 4
    // seconds from -3 shows 10 seconds from 0.
    viewSeconds = juce::jlimit (shortestView, session::longestSeconds, widthSeconds);
    viewStart = juce::jlimit (0.0, session::longestSeconds - viewSeconds, startSeconds);
    repaint();
}

// A factor above 1 narrows the view about its centre: 60 seconds from 100 with factor 2 become 30
// seconds from 115. At the start of the session the centre gives way: 60 seconds from 0 with
// factor 0.5 would begin at -30, so showTimes() shows 120 from 0.
void SessionEditorView::zoom (double factor)
{
    const auto centre = viewStart + viewSeconds / 2.0;
    const auto width = viewSeconds / factor;
    showTimes (centre - width / 2.0, width);
}

// The callback runs on every call, even if the same point is selected again, and after the new
// value is stored, so a handler that reads selectedPoint() sees the new one.
void SessionEditorView::select (std::optional<PointRef> point)
{
    selected = point;
    repaint();

    if (onSelectionChanged != nullptr)
        onSelectionChanged();
}

//==============================================================================
void SessionEditorView::resized()
{
    auto area = getLocalBounds().reduced (0, 4);
    timeAxis = area.removeFromBottom (timeAxisHeight).withTrimmedLeft (leftMargin).withTrimmedRight (rightMargin);
    // The beat lane gets two fifths of the height and the four others share the rest equally. Of
    // 502 pixels the beat takes 200 and each other lane 75; the 2 pixels lost to whole-number
    // division stay empty at the bottom.
    const auto beatHeight = area.getHeight() * 2 / 5;
    const auto otherHeight = (area.getHeight() - beatHeight) / 4;

    for (auto track : EditedSession::allTracks)
    {
        auto lane = area.removeFromTop (track == Track::beat ? beatHeight : otherHeight);
        // Lanes are stacked in the order of allTracks but stored by the track's enum value. Other
        // methods use lanes[0] as the beat lane, so beat has to keep the value 0. The strip
        // trimmed from the top is where drawLane() writes the lane's name.
        lanes[(std::size_t) track] = lane.withTrimmedTop (laneGap).withTrimmedLeft (leftMargin).withTrimmedRight (rightMargin);
    }
}

juce::Rectangle<int> SessionEditorView::laneArea (Track track) const { return lanes[(std::size_t) track]; }

// The beat lane follows the plot's axis and not the range of values a beat may have; the other
// lanes span their whole range.
EditedSession::Range SessionEditorView::axisOf (Track track)
{
    if (track == Track::beat)
        return { 0.0, render::plot::maximumBeatHz };

    return EditedSession::rangeOf (track);
}

float SessionEditorView::xForTime (double seconds) const
{
    // Every lane has the same left edge and width, so the first one serves for all. Times outside
    // the view are not limited and land outside the lane: with a lane from x 64, 800 wide, showing
    // 0 to 60 seconds, 15 gives 264 and 75 gives 1064.
    const auto& area = lanes[0];
    return (float) area.getX() + (float) ((seconds - viewStart) / viewSeconds) * (float) area.getWidth();
}

// The inverse of xForTime(). The width counts as at least 1, because a component without a layout,
// or one narrower than its margins, has lanes of no width. An x left of the lane gives a time
// before viewStart, which may be negative.
double SessionEditorView::timeForX (float x) const
{
    const auto& area = lanes[0];
    return viewStart + (double) (x - (float) area.getX()) / (double) juce::jmax (1, area.getWidth()) * viewSeconds;
}

float SessionEditorView::yForValue (Track track, double value) const
{
    const auto& area = laneArea (track);
    const auto axis = axisOf (track);
    // Pixels count downwards, so the axis minimum sits at the lane's bottom edge. On an axis of 0
    // to 40 in a lane 200 high with its bottom at 220, a value of 10 is a quarter of the way up,
    // at y 170.
    const auto proportion = (value - axis.minimum) / (axis.maximum - axis.minimum);
    return (float) area.getBottom() - (float) proportion * (float) area.getHeight();
}

// The inverse of yForValue(), also not limited: a pointer dragged above the lane gives a value
// beyond the axis maximum.
double SessionEditorView::valueForY (Track track, float y) const
{
    const auto& area = laneArea (track);
    const auto axis = axisOf (track);
    const auto proportion = (double) ((float) area.getBottom() - y) / (double) juce::jmax (1, area.getHeight());
    return axis.minimum + proportion * (axis.maximum - axis.minimum);
}

//==============================================================================
void SessionEditorView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    // The order is the stacking order: the time grid goes over the lanes, and the play head comes
    // last so that nothing covers it.
    for (auto track : EditedSession::allTracks)
        drawLane (g, track);

    drawTimeAxis (g);
    drawEnd (g);

    if (playHead)
    {
        const auto x = xForTime (*playHead);
        g.setColour (playHeadColour);
        g.drawLine (x, (float) lanes[0].getY(), x, (float) timeAxis.getBottom(), 2.0f);
    }
}

void SessionEditorView::drawLane (juce::Graphics& g, Track track) const
{
    const auto area = laneArea (track);
    g.setColour (laneColour);
    g.fillRect (area);

    // The stripes go over the lane's background but under its frame and curve. They are drawn
    // before the clip region is set, because their names stand outside the lane.
    if (track == Track::beat)
        drawBands (g);

    g.setColour (gridColour);
    g.drawRect (area);

    g.setColour (textColour);
    g.setFont (13.0f);
    g.drawText (EditedSession::nameOf (track), area.getX(), area.getY() - laneGap, 200, laneGap, juce::Justification::centredLeft);

    const auto axis = axisOf (track);
    g.setFont (11.0f);

    for (const auto value : { axis.minimum, axis.maximum })
        g.drawText (valueText (track, value), 0, (int) yForValue (track, value) - 7, leftMargin - 6, 14, juce::Justification::centredRight);

    // A view that starts in mid-session has curve on both sides of the lane, and the clip keeps it
    // off the labels. Above and below it leaves 6 pixels, so that points at the ends of the axis
    // are drawn whole. Without the restore the next lanes would be clipped to this one.
    g.saveState();
    g.reduceClipRegion (area.expanded (0, (int) pointRadius + 1));
    drawTrack (g, track);
    g.restoreState();
}

void SessionEditorView::drawBands (juce::Graphics& g) const
{
    const auto& bands = plugin_facts::bands;
    const auto& area = lanes[0];
    g.setFont (12.0f);

    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        // A band may reach beyond the axis, so its upper edge is cut at the axis maximum;
        // otherwise its stripe would run out of the lane's top.
        const auto top = yForValue (Track::beat, std::min (bands[i].upperHz, render::plot::maximumBeatHz));
        const auto bottom = yForValue (Track::beat, bands[i].lowerHz);
        const auto stripe = juce::Rectangle<float> ((float) area.getX(), top, (float) area.getWidth(), bottom - top);
        g.setColour (render::plot::bandColour (i));
        g.fillRect (stripe);
        g.setColour (textColour);
        g.drawText (bands[i].name, stripe.withX (stripe.getRight() + 8.0f).withWidth ((float) rightMargin - 8.0f).toNearestInt(), juce::Justification::centredLeft);
    }
}

void SessionEditorView::drawTrack (juce::Graphics& g, Track track) const
{
    const auto& points = edited.pointsOf (track);

    // A track may have no points, and then a hint takes the curve's place. The code below needs at
    // least one, as it reads front() and back().
    if (points.empty())
    {
        g.setColour (textColour.withAlpha (0.5f));
        g.drawText (track == Track::noiseColour ? "the listener's noise: click to give the session's own" : "the listener's level: click to give the session's own",
                    laneArea (track).reduced (8, 0),
                    juce::Justification::centredLeft);
        return;
    }

    juce::Path line;
    line.startNewSubPath (xForTime (points.front().seconds), yForValue (track, points.front().value));

    for (std::size_t i = 1; i < points.size(); ++i)
    {
        const auto x = xForTime (points[i].seconds), y = yForValue (track, points[i].value);

        // A jump holds the old value up to the new time and then goes straight up or down. With 10
        // at 60 seconds and a jump to 6 at 120, the line stays at 10 until 120 and drops there.
        if (points[i].jump)
            line.lineTo (x, yForValue (track, points[i - 1].value));

        line.lineTo (x, y);
    }

    // The last value holds until the session ends. If the last point lies at or after the end, the
    // line stops at that point.
    line.lineTo (xForTime (juce::jmax (edited.lengthSeconds(), points.back().seconds)), yForValue (track, points.back().value));
    g.setColour (curveColourOf (track));
    g.strokePath (line, juce::PathStrokeType (2.5f));

    // The points get a second pass, so that the curve never crosses over them.
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const auto centre = juce::Point<float> (xForTime (points[i].seconds), yForValue (track, points[i].value));
        // An empty selection compares unequal to every point, so it needs no test of its own.
        const auto isSelected = selected == PointRef { track, (int) i };
        const auto box = juce::Rectangle<float> (pointRadius * 2.0f, pointRadius * 2.0f).withCentre (centre);
        g.setColour (isSelected ? selectedColour : curveColourOf (track));

        // A point jumped to is a square, one glided to a circle.
        if (points[i].jump)
            g.fillRect (box);
        else
            g.fillEllipse (box);

        if (isSelected)
        {
            g.setColour (textColour);
            g.setFont (12.0f);
            g.drawText (juce::String (session::formatTime (points[i].seconds)) + "  " + valueText (track, points[i].value),
                        juce::Rectangle<float> (centre.x + 8.0f, centre.y - 18.0f, 160.0f, 14.0f).toNearestInt(),
                        juce::Justification::centredLeft);
        }
    }
}

void SessionEditorView::drawTimeAxis (juce::Graphics& g) const
{
    const auto step = labelStep (viewSeconds);
    g.setFont (12.0f);

    // Labels stand on multiples of the step, not at the view's left edge: 200 seconds from 95 have
    // a step of 30 and labels from 120 to 270. The small allowance keeps a label due exactly at
    // the right edge when adding up the steps has rounded slightly past it.
    for (auto t = std::ceil (viewStart / step) * step; t <= viewStart + viewSeconds + 1.0e-9; t += step)
    {
        const auto x = xForTime (t);
        g.setColour (gridColour.withAlpha (0.6f));
        g.drawVerticalLine ((int) x, (float) lanes[0].getY(), (float) timeAxis.getY() + 6.0f);
        g.setColour (textColour);
        g.drawText (session::formatTime (t), (int) x - 40, timeAxis.getY() + 6, 80, 16, juce::Justification::centred);
    }
}

void SessionEditorView::drawEnd (juce::Graphics& g) const
{
    const auto x = xForTime (edited.lengthSeconds());
    // The line stands at lengthSeconds() in either case, and is paler while hasEnd() is false.
    g.setColour (endColour.withAlpha (edited.hasEnd() ? 1.0f : 0.4f));
    g.drawLine (x, (float) lanes[0].getY() - 10.0f, x, (float) timeAxis.getY(), 2.0f);

    juce::Path handle;
    // The handle lies wholly above the beat lane, in the strip where isNearEnd() accepts a press.
    handle.addTriangle (x - 7.0f, (float) lanes[0].getY() - 16.0f, x + 7.0f, (float) lanes[0].getY() - 16.0f, x, (float) lanes[0].getY() - 4.0f);
    g.fillPath (handle);
    g.setFont (12.0f);
    g.drawText ("end", (int) x + 8, lanes[0].getY() - 18, 40, 14, juce::Justification::centredLeft);
}

//==============================================================================
std::optional<Track> SessionEditorView::laneAt (juce::Point<float> position) const
{
    // A point at the top or bottom of its axis sticks out of the lane by its radius and has to be
    // found there too. Two lanes grow by 10 pixels towards each other, less than the 18 of
    // laneGap, so no position belongs to both.
    for (auto track : EditedSession::allTracks)
        if (laneArea (track).toFloat().expanded (0.0f, pointRadius).contains (position))
            return track;

    return std::nullopt;
}

std::optional<PointRef> SessionEditorView::pointNear (juce::Point<float> position) const
{
    const auto lane = laneAt (position);

    if (! lane)
        return std::nullopt;

    std::optional<PointRef> nearest;
    // Starting at the grab distance makes it the limit as well. With <= below, the later of two
    // equally near points wins, which is also the one drawn on top.
    auto nearestDistance = grabDistance;
    const auto& points = edited.pointsOf (*lane);

    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const auto distance = position.getDistanceFrom ({ xForTime (points[i].seconds), yForValue (*lane, points[i].value) });

        if (distance <= nearestDistance)
        {
            nearestDistance = distance;
            nearest = PointRef { *lane, (int) i };
        }
    }

    return nearest;
}

bool SessionEditorView::isNearEnd (juce::Point<float> position) const
{
    // Only the part above the lanes counts, give or take 2 pixels. The end line also runs down
    // through the lanes, where it would otherwise take presses meant for points or for adding one.
    return std::abs (position.x - xForTime (edited.lengthSeconds())) <= grabDistance && position.y < (float) lanes[0].getY() + 2.0f;
}

EditedSession::Snapping SessionEditorView::snappingFor (const juce::MouseEvent& event, Track track) const
{
    // The time step follows the zoom: in a lane 800 wide, 600 seconds make 0.75 per pixel and snap
    // to seconds, 1200 make 1.5 and snap to minutes. The last field is the grab distance as a
    // value: 1.4 for an axis of 0 to 40 in a lane 200 high.
    const auto secondsPerPixel = viewSeconds / juce::jmax (1, lanes[0].getWidth());
    const auto axis = axisOf (track);
    const auto valuePerPixel = (axis.maximum - axis.minimum) / juce::jmax (1, laneArea (track).getHeight());
    return { snapping && ! event.mods.isShiftDown(), secondsPerPixel > 1.0 ? 60.0 : 1.0, valuePerPixel * (double) grabDistance };
}

void SessionEditorView::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    // Each press starts afresh. The tests below run from the time axis to the end handle, then
    // points, then free lane; points come before the lane, or a press on one would add another on
    // top of it.
    drag = Drag::none;
    dragMoved = false;
    const auto position = event.position;

    if (timeAxis.toFloat().contains (position))
    {
        // Any track would do here, as the time part of the snapping is the same for all.
        if (onPlayFrom != nullptr)
            onPlayFrom (EditedSession::snapTime (timeForX (position.x), snappingFor (event, Track::beat)));

        return;
    }

    if (isNearEnd (position))
    {
        drag = Drag::end;
        return;
    }

    if (const auto point = pointNear (position))
    {
        // Selected before the menu opens, because its Remove and Jump items act on the selection.
        // A press for the menu leaves drag at none, so moving the pointer afterwards does not move
        // the point.
        select (point);

        if (event.mods.isPopupMenu())
            showMenuFor (*point);
        else
            drag = Drag::point;

        return;
    }

    const auto lane = laneAt (position);

    if (! lane || event.mods.isPopupMenu())
    {
        select (std::nullopt);
        return;
    }

    const auto snap = snappingFor (event, *lane);
    // Set before the point is added, so that the notice of the change does not count as someone
    // else's edit.
    const juce::ScopedValueSetter<bool> here (editingHere, true);
    const auto added = edited.addPoint (*lane, EditedSession::snapTime (timeForX (position.x), snap), EditedSession::snapValue (*lane, valueForY (*lane, position.y), snap));
    select (added);
    // addPoint() may give nothing back; then the selection is cleared and no drag begins.
    drag = added ? Drag::point : Drag::none;
    dragMoved = true; // the drag that follows belongs to the add
}

// dragMoved goes along with each change: false for the first of a drag and true for the following
// ones, which tells the session that they continue the same edit.
void SessionEditorView::mouseDrag (const juce::MouseEvent& event)
{
    const juce::ScopedValueSetter<bool> here (editingHere, true);

    if (drag == Drag::end)
    {
        edited.setEnd (EditedSession::snapTime (timeForX (event.position.x), snappingFor (event, Track::beat)), dragMoved);
        dragMoved = true;
        return;
    }

    // Under 2 pixels from the press nothing moves, so a click that only selects a point, held by a
    // slightly unsteady hand, does not shift it.
    if (drag != Drag::point || ! selected || event.getDistanceFromDragStart() < 2)
        return;

    // The point goes to where the pointer is, and its value is read on its own track's axis even
    // when the pointer is over another lane. It therefore never changes track.
    const auto snap = snappingFor (event, selected->track);
    edited.movePoint (*selected,
                      EditedSession::snapTime (timeForX (event.position.x), snap),
                      EditedSession::snapValue (selected->track, valueForY (selected->track, event.position.y), snap),
                      dragMoved);
    dragMoved = true;
}

void SessionEditorView::mouseUp (const juce::MouseEvent&) { drag = Drag::none; }

void SessionEditorView::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The ordinary mouseDown() calls come before this one, so a double-click on a free spot may
    // find the point that its first press added.
    if (const auto point = pointNear (event.position))
    {
        select (point);
        typeSelected();
    }
}

void SessionEditorView::mouseMove (const juce::MouseEvent& event)
{
    // The same tests as in mouseDown(), so the hand shows where a press would grab something.
    const auto overSomething = isNearEnd (event.position) || pointNear (event.position).has_value();
    setMouseCursor (overSomething ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void SessionEditorView::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // As a power, equal turns up and down cancel out: a deltaY of 0.25 zooms by 1.5 and -0.25 by
    // 1/1.5. Scrolling goes by the visible width, so a delta of 0.2 on 60 seconds moves 6 seconds
    // towards the start.
    if (event.mods.isCommandDown())
        zoom (std::pow (1.5, (double) wheel.deltaY * 4.0));
    else
        showTimes (viewStart - (double) (wheel.deltaY + wheel.deltaX) * viewSeconds * 0.5, viewSeconds);
}

// Keys not used here return false, which lets JUCE offer them to the parent component; the
// window's Ctrl shortcuts and the space bar depend on that. The = key zooms in as well, since +
// needs Shift on many keyboards.
bool SessionEditorView::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey)
        removeSelected();
    else if (key.getTextCharacter() == 'j' || key.getTextCharacter() == 'J')
        toggleSelectedJump();
    else if (key == juce::KeyPress::returnKey)
        typeSelected();
    else if (key.getTextCharacter() == '+' || key.getTextCharacter() == '=')
        zoom (2.0);
    else if (key.getTextCharacter() == '-')
        zoom (0.5);
    else if (key == juce::KeyPress::leftKey || key == juce::KeyPress::rightKey)
        showTimes (viewStart + (key == juce::KeyPress::leftKey ? -0.25 : 0.25) * viewSeconds, viewSeconds);
    else
        return false;

    return true;
}

//==============================================================================
void SessionEditorView::removeSelected()
{
    const juce::ScopedValueSetter<bool> here (editingHere, true);

    // If the session refuses the removal, the point stays selected.
    if (selected && edited.removePoint (*selected))
        select (std::nullopt);
}

void SessionEditorView::toggleSelectedJump()
{
    const juce::ScopedValueSetter<bool> here (editingHere, true);

    if (selected)
        edited.setJump (*selected, ! edited.pointAt (*selected).jump);
}

// Remove and Jump act on the selection and not on the point given, so the caller has to select it
// first. A track's first point has no earlier value to glide or jump from, so its jump item is
// disabled.
void SessionEditorView::showMenuFor (PointRef point)
{
    const auto& p = edited.pointAt (point);
    juce::PopupMenu menu;
    menu.addItem ("Remove point", edited.canRemove (point), false, [this]
                  { removeSelected(); });
    menu.addItem ("Jump to this value", point.index > 0 && point.track != Track::noiseColour, p.jump, [this]
                  { toggleSelectedJump(); });
    menu.addItem ("Time and value...", [this]
                  { typeSelected(); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
}

void SessionEditorView::typeSelected()
{
    if (! selected)
        return;

    // Copied, so that the answer applies to the point the dialog was opened for, whatever is
    // selected by then.
    const auto point = *selected;
    const auto& p = edited.pointAt (point);
    const auto range = EditedSession::rangeOf (point.track);
    // Not leaked: the last argument of enterModalState() has JUCE delete the window once it is
    // dismissed, after the callback has read its fields.
    auto* window = new juce::AlertWindow ("Point", juce::String (EditedSession::nameOf (point.track)) + ": its time (m:ss or h:mm:ss) and value", juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("time", session::formatTime (p.seconds), "Time");
    window->addTextEditor ("value",
                           point.track == Track::noiseColour ? juce::String (noise_and_fades::noiseColourWords[(std::size_t) p.value]) : juce::String (p.value),
                           point.track == Track::noiseColour ? juce::String ("Colour (off, white, pink, brown)")
                                                             : "Value (" + juce::String (range.minimum) + " to " + juce::String (range.maximum) + " " + EditedSession::unitOf (point.track) + ")");
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The dialog is answered later, and the view may be gone by then.
    juce::Component::SafePointer<SessionEditorView> view (this);
    window->enterModalState (true, juce::ModalCallbackFunction::create ([view, window, point] (int result)
                                                                        {
                                                                             if (result == 0 || view == nullptr)
                                                                                 return;

                                                                             const auto timeText = window->getTextEditorContents ("time").trim().toStdString();
                                                                             const auto valueText = window->getTextEditorContents ("value").trim().toLowerCase().toStdString();
                                                                             const auto time = session::parseTime (timeText);
                                                                             auto value = session::parseNumber (valueText);

                                                                             // Here a word is expected, and its index in the
                                                                             // table becomes the value. The text was put in lower
                                                                             // case above, so "Pink" and "pink" are looked up
                                                                             // alike.
                                                                             if (point.track == Track::noiseColour)
                                                                                 if (const auto colour = noise_and_fades::noiseColourNamed (valueText))
                                                                                     value = (double) *colour;

                                                                             // Typed values are passed on without snapping.
                                                                             // editingHere is not set, so this counts as an
                                                                             // outside change.
                                                                             if (time && value)
                                                                                 view->edited.movePoint (point, *time, *value);
                                                                             else
                                                                                 juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "The point was not changed",
                                                                                                                         ! time ? "\"" + juce::String (timeText) + "\" is not a time: write 90, 1:30 or 1:05:00"
                                                                                                                                : "\"" + juce::String (valueText) + "\" is not a value for the " + juce::String (EditedSession::nameOf (point.track)).toLowerCase()); }),
                             true);

    // The time is what is typed first: the dialog does not give its fields the keys by itself.
    if (auto* timeEditor = window->getTextEditor ("time"))
    {
        // Comes after enterModalState(), as a component that is not on screen cannot take the
        // focus. Selecting the text lets typing replace it.
        timeEditor->grabKeyboardFocus();
        timeEditor->selectAll();
    }
}
