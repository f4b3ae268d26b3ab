/*
 * Keeps a session as one list of points per track plus an optional end, and makes each edit by
 * replacing that whole state. An edit copies the state, changes the copy and hands it to commit(),
 * which drops a copy that equals the current state or that a session file could not hold. What
 * passes becomes a Change in the undo manager, and restore() then puts the state in place and
 * tells the listeners; undo and redo end in restore() too. An edit starts a new transaction before
 * its commit unless it continues a drag, so the order of those two calls decides what one undo
 * takes back.
 */
#include "edited_session.h"

#include <algorithm>
#include <cmath>

namespace
{
using Track = EditedSession::Track;
using noise_and_fades::NoiseColour;

constexpr auto numColours = (double) noise_and_fades::noiseColourWords.size();

bool isSetting (Track track) { return track == Track::beat || track == Track::tone || track == Track::level; }

// The cast relies on session::Setting numbering beat, tone and level as Track does. Callers check
// isSetting() first, as a noise track has no setting to become.
session::Setting settingOf (Track track) { return static_cast<session::Setting> (track); }

// For noise tracks only: whatever is not the colour comes out as the level, so callers rule out
// the settings first.
session::NoisePart noisePartOf (Track track)
{
    return track == Track::noiseColour ? session::NoisePart::colour : session::NoisePart::level;
}

/** The point a noise track starts with when it is first given later than 0 s, as a file's
    reader starts it: no noise, at the default level.
*/
session::Point noiseStartOf (Track track)
{
    return track == Track::noiseColour ? session::Point { 0.0, (double) NoiseColour::none, true, 0 }
                                       : session::Point { 0.0, noise_and_fades::noiseLevel.defaultValue, false, 0 };
}

// Times and values are compared exactly, so the smallest move counts as a change. The point's line
// is left out, as it is no part of what the editor changes.
bool samePoint (const session::Point& a, const session::Point& b)
{
    return a.seconds == b.seconds && a.value == b.value && a.jump == b.jump;
}

/** The beats a beat snaps to: the band edges and the presets' beats. */
std::vector<double> beatMagnets()
{
    std::vector<double> beats;

    // A lower edge of 0 Hz gives no magnet, or a beat near zero would be pulled down to 0.
    for (const auto& band : plugin_facts::bands)
        if (band.lowerHz > 0.0)
            beats.push_back (band.lowerHz);

    for (const auto& preset : plugin_facts::presetTable)
        beats.push_back (preset.beatHz);

    return beats;
}

/** The step a track's values are rounded to when snapping: the plug-in's own interval for a
    setting, whole decibels for the noise bed, whole colours always.
*/
double valueStepOf (Track track)
{
    if (isSetting (track))
        return session::parameterOf (settingOf (track)).interval;

    return 1.0;
}

/** The nearest multiple of a step; a step of 0.1 gives the double nearest to 10.2, not 102 x 0.1. */
double roundTo (double value, double step)
{
    const auto perUnit = std::round (1.0 / step);

    // Dividing by a whole number of steps per unit avoids the error of multiplying by 0.1: for
    // 10.23, 102.3 rounds to 102, and 102 / 10 gives 10.2. A step such as 60 has no whole number
    // of steps per unit and takes the last line, where 95 becomes 2 x 60 = 120.
    if (perUnit > 1.0 && std::abs (perUnit * step - 1.0) < 1.0e-6)
        return std::round (value * perUnit) / perUnit;

    return std::round (value / step) * step;
}
} // namespace

//==============================================================================
/** One undoable change: the whole session before and after it. A drag's moves coalesce into one. */
class EditedSession::Change : public juce::UndoableAction
{
public:
    Change (EditedSession& owner, State before, State after)
        : edited (owner), stateBefore (std::move (before)), stateAfter (std::move (after)) {}

    bool perform() override
    {
        // Runs for the first commit as well as for each redo; commit() itself never assigns the
        // state.
        edited.restore (stateAfter);
        return true;
    }

    bool undo() override
    {
        edited.restore (stateBefore);
        return true;
    }

    // Each change counts as one unit against the undo manager's limit, however many points its two
    // states hold.
    int getSizeInUnits() override { return 1; }

    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        // The undo manager asks this of changes within one transaction. The merged change keeps
        // the first state before and the last state after, so a drag through 10, 11 and 12 s goes
        // back to where it began in one undo.
        if (auto* change = dynamic_cast<Change*> (next))
            return new Change (edited, stateBefore, change->stateAfter);

        return nullptr;
    }

private:
    // The undo manager that owns the changes is a member of this session, so the reference lasts
    // as long as they do.
    EditedSession& edited;
    State stateBefore, stateAfter;
};

//==============================================================================
EditedSession::Range EditedSession::rangeOf (Track track)
{
    if (isSetting (track))
    {
        const auto& parameter = session::parameterOf (settingOf (track));
        return { parameter.minimum, parameter.maximum };
    }

    // Colours are indices from 0, so the highest is one below their number.
    if (track == Track::noiseColour)
        return { 0.0, numColours - 1.0 };

    return { noise_and_fades::noiseLevel.minimum, noise_and_fades::noiseLevel.maximum };
}

const char* EditedSession::nameOf (Track track)
{
    // Indexed by the track's number: the names must stay in the order of the enum.
    constexpr const char* names[] { "Beat", "Tone", "Level", "Noise colour", "Noise level" };
    return names[(std::size_t) track];
}

const char* EditedSession::unitOf (Track track)
{
    if (isSetting (track))
        return session::parameterOf (settingOf (track)).unit;

    return track == Track::noiseLevel ? noise_and_fades::noiseLevel.unit : "";
}

//==============================================================================
EditedSession::EditedSession() : EditedSession (session::Session()) {}

// saved copies state, which is declared before it and so is already filled; a session just loaded
// counts as unmodified.
EditedSession::EditedSession (const session::Session& s) : state (stateOf (s)), saved (state) {}

EditedSession::State EditedSession::stateOf (const session::Session& s)
{
    State result;

    for (auto track : allTracks)
    {
        auto points = isSetting (track) ? s.pointsOf (settingOf (track)) : s.noisePointsOf (noisePartOf (track));

        // A line number belongs to the file the point was read from. It is cleared to 0, which new
        // points carry too.
        for (auto& point : points)
            point.line = 0;

        result.tracks[(std::size_t) track] = std::move (points);
    }

    // Without this check a session with no end of its own would be given one at its last point,
    // and later points would have to push it along.
    if (s.hasEnd())
        result.end = s.lengthSeconds();

    return result;
}

session::Session EditedSession::sessionOf (const State& s)
{
    session::Session result;

    for (auto track : allTracks)
        for (const auto& point : s.tracks[(std::size_t) track])
            if (isSetting (track))
                result.addPoint (settingOf (track), point);
            else
                result.addNoisePoint (noisePartOf (track), point);

    if (s.end)
        result.setEnd (*s.end);

    return result;
}

bool EditedSession::State::operator== (const State& other) const
{
    // The four-iterator form of std::equal also finds lists of different lengths unequal, without
    // reading past the shorter one.
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (! std::equal (tracks[i].begin(), tracks[i].end(), other.tracks[i].begin(), other.tracks[i].end(), samePoint))
            return false;

    return end == other.end;
}

bool EditedSession::isValid (const State& s)
{
    for (auto track : allTracks)
    {
        const auto& points = s.tracks[(std::size_t) track];

        // A setting needs at least one point, while a noise track may be empty. Any track that has
        // points must have its first at exactly 0 s.
        if ((isSetting (track) && points.empty()) || (! points.empty() && points.front().seconds != 0.0))
            return false;

        // Equal times pass here, since a step may put two points at one time: 0, 10, 10, 20 is in
        // order.
        if (! std::is_sorted (points.begin(), points.end(), [] (const auto& a, const auto& b)
                              { return a.seconds < b.seconds; }))
            return false;
    }

    // The reader is the judge of everything else (steps at one time, the end after the points).
    const auto asSession = sessionOf (s);
    // The state is written as text and read again, and must come back equal. This makes validation
    // the costly part of an edit.
    const auto readBack = session::parse (session::write (asSession), "edited");
    return readBack && *readBack.session == asSession;
}

session::Session EditedSession::session() const { return sessionOf (state); }

double EditedSession::lengthSeconds() const { return session().lengthSeconds(); }

//==============================================================================
bool EditedSession::commit (const State& changed)
{
    // The comparison comes first, so a drag that stays in place skips the round trip through text
    // and adds no undo step. False means either nothing changed or the change was refused.
    if (changed == state || ! isValid (changed))
        return false;

    // The undo manager takes ownership of the change and performs it at once, which sets the state
    // through restore().
    undo.perform (new Change (*this, state, changed));
    return true;
}

void EditedSession::restore (const State& changed)
{
    // The state is in place before any listener runs, so listeners read the new session.
    state = changed;
    for (auto* listener : std::vector<Listener*> (listeners)) // a listener may remove itself
        listener->editedSessionChanged();
}

std::optional<EditedSession::PointRef> EditedSession::addPoint (Track t, double seconds, double value)
{
    seconds = juce::jlimit (0.0, session::longestSeconds, seconds);
    // Snapping is off here, so this only limits the value to its range and rounds a colour to a
    // whole index.
    value = snapValue (t, value, { false });
    auto changed = state;
    auto& points = changed.tracks[(std::size_t) t];

    if (std::any_of (points.begin(), points.end(), [seconds] (const auto& p)
                     { return p.seconds == seconds; }))
        return std::nullopt;

    // The first noise point placed at 30 s gets a starting point at 0 s before it, as isValid()
    // demands, and itself lands at index 1.
    if (points.empty() && seconds > 0.0)
        points.push_back (noiseStartOf (t));

    // Finds the first point later than the new one: with points at 0, 10 and 20 s, a point at 15 s
    // gets index 2. The index is taken before the insertion, which invalidates the iterator.
    const auto at = std::upper_bound (points.begin(), points.end(), seconds, [] (double time, const auto& p)
                                      { return time < p.seconds; });
    const auto index = (int) (at - points.begin());
    points.insert (at, session::Point { seconds, value, t == Track::noiseColour, 0 });

    // A point after the end takes the end with it.
    if (changed.end && *changed.end < seconds)
        changed.end = seconds;

    undo.beginNewTransaction();

    if (! commit (changed))
        return std::nullopt;

    return PointRef { t, index };
}

double EditedSession::limitTime (PointRef ref, double seconds) const
{
    const auto& points = pointsOf (ref.track);
    const auto index = (std::size_t) ref.index;

    if (index == 0)
        return 0.0;

    const auto earliest = points[index - 1].seconds;
    // The last point is held back by the end, or by the 24-hour limit if there is none. With
    // points at 0, 10 and 20 s and an end at 30 s, the second may move within 0 to 20 s and the
    // third within 10 to 30 s.
    auto latest = index + 1 < points.size() ? points[index + 1].seconds : state.end.value_or (session::longestSeconds);
    return juce::jlimit (earliest, juce::jmax (earliest, latest), seconds);
}

bool EditedSession::movePoint (PointRef ref, double seconds, double value, bool partOfDrag)
{
    // Later moves of a drag stay in the open transaction, where their changes merge into one.
    if (! partOfDrag)
        undo.beginNewTransaction();

    // Each call starts from the current state, so a refused first try leaves nothing behind in the
    // second, which changes the value alone.
    const auto moved = [&] (double time)
    {
        auto changed = state;
        auto& point = changed.tracks[(std::size_t) ref.track][(std::size_t) ref.index];
        point.seconds = time;
        point.value = snapValue (ref.track, value, { false });
        return changed;
    };

    // At a neighbour's time a point may break the rules of steps: it then keeps its time.
    return commit (moved (limitTime (ref, seconds))) || commit (moved (pointAt (ref).seconds));
}

bool EditedSession::canRemove (PointRef ref) const
{
    // A first point may go only when it is the sole point of a noise track, which leaves that
    // track empty. Otherwise the track would no longer start at 0 s.
    return ref.index > 0 || ! (isSetting (ref.track) || pointsOf (ref.track).size() > 1);
}

bool EditedSession::removePoint (PointRef ref)
{
    if (! canRemove (ref))
        return false;

    auto changed = state;
    auto& changedPoints = changed.tracks[(std::size_t) ref.track];
    changedPoints.erase (changedPoints.begin() + ref.index);
    undo.beginNewTransaction();
    return commit (changed);
}

bool EditedSession::setJump (PointRef ref, bool jump)
{
    // A colour has nothing to glide through, and a first point has no point before it to glide
    // from.
    if (ref.track == Track::noiseColour || ref.index == 0)
        return false;

    auto changed = state;
    changed.tracks[(std::size_t) ref.track][(std::size_t) ref.index].jump = jump;
    undo.beginNewTransaction();
    return commit (changed);
}

bool EditedSession::setEnd (std::optional<double> seconds, bool partOfDrag)
{
    auto changed = state;

    if (seconds)
    {
        // With the end taken out, the session's length is the time of its last point, the earliest
        // end allowed. If that point is at 600 s, an end asked for at 300 s becomes 600 s.
        changed.end = std::nullopt;
        const auto lastPoint = sessionOf (changed).lengthSeconds();
        changed.end = juce::jlimit (lastPoint, session::longestSeconds, *seconds);
    }
    else
    {
        changed.end = std::nullopt;
    }

    if (! partOfDrag)
        undo.beginNewTransaction();

    return commit (changed);
}

void EditedSession::reset (const session::Session& s)
{
    // The history goes first, because its changes hold whole states of the old session and an undo
    // would bring that back. The new state is restored directly, not committed, so opening a
    // session is no undoable step.
    undo.clearUndoHistory();
    restore (stateOf (s));
    markSaved();
}

void EditedSession::markSaved() { saved = state; }

// Compares contents and counts no edits, so undoing back to the saved state makes the session
// unmodified again.
bool EditedSession::isModified() const { return ! (state == saved); }

//==============================================================================
double EditedSession::snapTime (double seconds, const Snapping& snapping)
{
    // A step of zero or less is skipped, as roundTo() divides by the step.
    if (snapping.enabled && snapping.timeStepSeconds > 0.0)
        seconds = roundTo (seconds, snapping.timeStepSeconds);

    return juce::jlimit (0.0, session::longestSeconds, seconds);
}

double EditedSession::snapValue (Track track, double value, const Snapping& snapping)
{
    const auto range = rangeOf (track);

    // Colours are rounded even with snapping off, since there is no colour between two indices:
    // 1.4 becomes 1.
    if (track == Track::noiseColour)
        return range.limit (std::round (value));

    if (! snapping.enabled)
        return range.limit (value);

    // Magnets are tried before the rounding, so a beat can settle on a band edge that lies between
    // two steps. With a tolerance of 0 only an exact match counts.
    if (track == Track::beat)
        for (const auto magnet : beatMagnets())
            if (std::abs (value - magnet) <= snapping.valueTolerance)
                return magnet;

    // The limit comes last because rounding to a step can carry a value just past its range.
    return range.limit (roundTo (value, valueStepOf (track)));
}
