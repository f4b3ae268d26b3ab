#pragma once

#include "session.h"

#include <juce_data_structures/juce_data_structures.h>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

//==============================================================================
/** A session as the editor changes it: the points of each track (beat, tone, level and the noise
    bed's colour and level), each gliding to the next or jumping, and the session's end. Every
    change goes through a juce::UndoManager and can be undone and redone.

    The rules of session files hold at every moment, so that what the editor holds is always a
    session that can be saved and read back: values lie inside the plug-in's ranges, times inside
    the 24-hour limit, the points of a track stay in time order, each setting has a point at 0 s,
    and the end is never before the last point. An edit that would break a rule is limited to
    what it may do (a value to its range, a point's time to between its neighbours), or refused.
*/
class EditedSession
{
public:
    enum class Track
    {
        beat,
        tone,
        level,
        noiseColour,
        noiseLevel
    };

    static constexpr std::array<Track, 5> allTracks { Track::beat, Track::tone, Track::level, Track::noiseColour, Track::noiseLevel };

    /** The lowest and highest value a track takes: the plug-in's range for a setting, the noise
        bed's level range, and the colours by their index in noise_and_fades::NoiseColour.
    */
    struct Range
    {
        double minimum, maximum;
        double limit (double value) const { return juce::jlimit (minimum, maximum, value); }
    };

    static Range rangeOf (Track);
    static const char* nameOf (Track);
    static const char* unitOf (Track);

    /** How a time or a value given by the pointer snaps. */
    struct Snapping
    {
        bool enabled = true;
        double timeStepSeconds = 1.0; // whole seconds, or 60 for minutes when zoomed out
        double valueTolerance = 0.0; // how near a beat must be to a band edge or preset to snap to it
    };

    /** A point of a track. */
    struct PointRef
    {
        Track track;
        int index;
        bool operator== (const PointRef& other) const { return track == other.track && index == other.index; }
    };

    //==============================================================================
    EditedSession();
    explicit EditedSession (const session::Session&);

    /** The session as it stands. */
    session::Session session() const;
    const std::vector<session::Point>& pointsOf (Track track) const { return state.tracks[(std::size_t) track]; }
    const session::Point& pointAt (PointRef ref) const { return pointsOf (ref.track)[(std::size_t) ref.index]; }
    bool hasEnd() const { return state.end.has_value(); }
    /** The end, or the last point's time when the session has none. */
    double lengthSeconds() const;

    //==============================================================================
    // Edits: each is one undoable step unless it changes nothing. The pointer's times and values
    // are snapped by snapTime() and snapValue() before they arrive here.

    /** Adds a point that glides to its value (a colour switches); the new point, or empty when
        the track has a point at that time already.
    */
    std::optional<PointRef> addPoint (Track, double seconds, double value);

    /** Moves a point to a time and value, limited to its range, to between its neighbours and to
        the end. The first point of a track stays at 0 s. False when nothing changed. The moves of
        one drag (partOfDrag after the first) are undone as one.
    */
    bool movePoint (PointRef, double seconds, double value, bool partOfDrag = false);

    /** Removes a point; a setting's first point and the first of a noise track that has others
        stay. False when the point stays.
    */
    bool removePoint (PointRef);
    /** Whether removePoint would remove the point. */
    bool canRemove (PointRef) const;

    /** Makes a point glide to its value from the point before, or jump to it at its time. A colour
        always switches. False when nothing changed.
    */
    bool setJump (PointRef, bool jump);

    /** Sets the session's end (limited to between its last point and 24 hours), or removes it.
        The ends set by one drag (partOfDrag after the first) are undone as one.
    */
    bool setEnd (std::optional<double> seconds, bool partOfDrag = false);

    /** Replaces the whole session, as New and Open do; the undo history starts again. */
    void reset (const session::Session&);

    //==============================================================================
    static double snapTime (double seconds, const Snapping&);
    static double snapValue (Track, double value, const Snapping&);

    /** The time a point may be moved to: between its neighbours, before the end, at 0 s for a
        track's first point.
    */
    double limitTime (PointRef, double seconds) const;

    //==============================================================================
    juce::UndoManager& undoManager() { return undo; }

    /** Marks what is held now as saved; isModified() tells whether it has changed since. */
    void markSaved();
    bool isModified() const;

    struct Listener
    {
        virtual ~Listener() = default;
        /** Called on the thread that changed the session, after every change, undo and redo. */
        virtual void editedSessionChanged() = 0;
    };

    void addListener (Listener* listener) { listeners.push_back (listener); }
    void removeListener (Listener* listener) { listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end()); }

private:
    struct State
    {
        std::array<std::vector<session::Point>, allTracks.size()> tracks;
        std::optional<double> end;

        bool operator== (const State&) const;
    };

    class Change;

    static State stateOf (const session::Session&);
    static session::Session sessionOf (const State&);
    /** True when a state is a session that the reader would read back the same. */
    static bool isValid (const State&);

    bool commit (const State& changed);
    void restore (const State& changed);

    std::vector<session::Point>& track (Track t) { return state.tracks[(std::size_t) t]; }

    State state;
    State saved;
    juce::UndoManager undo;
    std::vector<Listener*> listeners;
};
