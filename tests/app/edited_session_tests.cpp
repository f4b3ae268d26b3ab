// The editor's model of a session: every edit (add, move, remove, glide or jump, the end), the
// limits it keeps (ranges, time order, 24 hours), snapping, and undo and redo of each change.

#include "edited_session.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Track = EditedSession::Track;
using PointRef = EditedSession::PointRef;

// The parser's own message goes into the failure, so a mistake in a test's text shows as a parse
// error. The session comes back by value, which lets a test edit one copy and keep another to
// compare with.
session::Session parsed (const char* text)
{
    auto result = session::parse (text, "test.kses");
    EXPECT_TRUE (result) << result.error;
    return *result.session;
}

/** The session's points of a track as "time:value" with "j" for a jump, for readable failures. */
std::string pointsText (const EditedSession& edited, Track track)
{
    // The times are in seconds, however the session text wrote them: a beat of 0.5 jumped to at
    // 2:00 reads "120:0.5j". One string for the whole track lets a single comparison check the
    // count, order, values and jumps of its points.
    std::string text;

    for (const auto& p : edited.pointsOf (track))
        text += (text.empty() ? "" : " ") + juce::String (p.seconds).toStdString() + ":" + juce::String (p.value).toStdString() + (p.jump ? "j" : "");

    return text;
}

// Counts the calls so that a test can tell one notification for each change from none or several.
struct CountingListener : EditedSession::Listener
{
    void editedSessionChanged() override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (EditedSession, AddedPointsGoInTimeOrderInsideTheRangesAndTheDay)
{
    EditedSession edited (parsed ("0 beat 10\n60 beat 6"));

    // The value 99 comes down to 40, the top of the beat's range, and the time 30 puts the point
    // between those at 0 and 60, hence index 1.
    const auto added = edited.addPoint (Track::beat, 30.0, 99.0);
    ASSERT_TRUE (added.has_value());
    EXPECT_EQ (added->index, 1);
    EXPECT_EQ (pointsText (edited, Track::beat), "0:10 30:40 60:6");
    // 15 s is halfway from 10 Hz at 0 s to 40 Hz at 30 s, so the glide stands at 25 Hz.
    EXPECT_DOUBLE_EQ (edited.session().valuesAt (15.0).beatHz, 25.0); // glides to the new point

    EXPECT_FALSE (edited.addPoint (Track::beat, 30.0, 12.0).has_value()) << "a second point at one time";
    // The text names no tone, yet its track already has a point of 200 at the start, so the new
    // one gets index 1. Both arguments are out of range: the time comes down to 86400 s, the value
    // up to 100.
    EXPECT_EQ (edited.addPoint (Track::tone, 2.0 * session::longestSeconds, -5.0)->index, 1);
    EXPECT_EQ (pointsText (edited, Track::tone), "0:200 86400:100");
}

TEST (EditedSession, TheFirstNoisePointStartsItsTrackAsAFileDoes)
{
    EditedSession edited (parsed ("0 beat 10"));
    ASSERT_TRUE (edited.pointsOf (Track::noiseColour).empty());

    // A noise track has to begin at 0 s, so adding to the empty track at 60 s makes two points:
    // "off" at the start and the asked one, which therefore has index 1. The value 2.4 becomes the
    // whole colour 2.
    EXPECT_EQ (edited.addPoint (Track::noiseColour, 60.0, 2.4)->index, 1);
    EXPECT_EQ (pointsText (edited, Track::noiseColour), "0:0j 60:2j"); // off, then pink; colours switch
    EXPECT_EQ (edited.session().noiseAt (59.0).colour, noise_and_fades::NoiseColour::none);
    EXPECT_EQ (edited.session().noiseAt (60.0).colour, noise_and_fades::NoiseColour::pink);

    // A first point at 0 s is itself the start, so none is put before it. The level stops at -90,
    // the bottom of its range.
    edited.addPoint (Track::noiseLevel, 0.0, -200.0);
    EXPECT_EQ (pointsText (edited, Track::noiseLevel), "0:-90");
}

TEST (EditedSession, AMovedPointStaysBetweenItsNeighboursAndTheFirstAtTheStart)
{
    EditedSession edited (parsed ("0 beat 10\n60 beat 6\n120 beat 2 jump\n3:00 end"));

    // The time 500 is held at the next point's 120 and the value 0 is raised to 0.5. The two may
    // share 120 s because the later one is a jump.
    EXPECT_TRUE (edited.movePoint ({ Track::beat, 1 }, 500.0, 0.0));
    EXPECT_EQ (pointsText (edited, Track::beat), "0:10 120:0.5 120:2j"); // at its neighbour's time...
    EXPECT_TRUE (edited.movePoint ({ Track::beat, 2 }, 9000.0, 3.0));
    EXPECT_EQ (pointsText (edited, Track::beat), "0:10 120:0.5 180:3j"); // ...and before the end

    // The first point takes the new value 12 but stays at 0 s, whatever time is asked, so that the
    // track has a value from the start.
    EXPECT_TRUE (edited.movePoint ({ Track::beat, 0 }, 45.0, 12.0));
    EXPECT_EQ (pointsText (edited, Track::beat), "0:12 120:0.5 180:3j");

    // The result is compared with what is there, not the request: 45 s is asked again, but the
    // point would still be 12 at 0 s, so nothing changes.
    EXPECT_FALSE (edited.movePoint ({ Track::beat, 0 }, 45.0, 12.0)) << "nothing changed";
}

TEST (EditedSession, AMoveThatWouldBreakTheRulesOfStepsKeepsThePointsTime)
{
    // Two points at one time are a step: the first glided to, the second jumped to.
    EditedSession edited (parsed ("0 beat 10\n60 beat 6\n120 beat 2 jump"));

    // The jump is held at the time of the point before it, 60 s, and may stay there as the second
    // half of a step.
    EXPECT_TRUE (edited.movePoint ({ Track::beat, 2 }, 10.0, 4.0));
    EXPECT_EQ (pointsText (edited, Track::beat), "0:10 60:6 60:4j");

    // Point 1 is a glide, so it may not share 0 s with the first point. Only the time is turned
    // down: the value 8 is taken, and the call still returns true.
    EXPECT_TRUE (edited.movePoint ({ Track::beat, 1 }, 0.0, 8.0)); // onto the first point: not a step
    EXPECT_EQ (pointsText (edited, Track::beat), "0:10 60:8 60:4j");

    EXPECT_FALSE (edited.setJump ({ Track::beat, 2 }, false)) << "two glides to one time";
    // Away from 60 s the point no longer shares its time, so the same change to a glide that was
    // refused above now works.
    EXPECT_TRUE (edited.movePoint ({ Track::beat, 2 }, 200.0, 5.0));
    EXPECT_TRUE (edited.setJump ({ Track::beat, 2 }, false));
    // The asked 30 s would first be held at the neighbour's 60 s, where a second glide is not
    // allowed. The point therefore stays at 200 s and takes only the value 3.
    EXPECT_TRUE (edited.movePoint ({ Track::beat, 2 }, 30.0, 3.0)); // a glide onto 60 s keeps its time
    EXPECT_EQ (pointsText (edited, Track::beat), "0:10 60:8 200:3");
}

TEST (EditedSession, PointsAreRemovedButASettingKeepsItsStart)
{
    // The noise first appears at 60 s, so its colour track holds two points: the start at index 0
    // and pink at index 1.
    EditedSession edited (parsed ("0 beat 10\n60 beat 6 noise pink"));

    EXPECT_FALSE (edited.removePoint ({ Track::beat, 0 }));
    EXPECT_TRUE (edited.removePoint ({ Track::beat, 1 }));
    EXPECT_EQ (pointsText (edited, Track::beat), "0:10");

    EXPECT_FALSE (edited.removePoint ({ Track::noiseColour, 0 })) << "the start of a noise track with more points";
    // The order matters: the start can go only once it is the last point left, and removing it
    // then empties the track. A beat track keeps its start even when that is its only point.
    EXPECT_TRUE (edited.removePoint ({ Track::noiseColour, 1 }));
    EXPECT_TRUE (edited.removePoint ({ Track::noiseColour, 0 }));
    EXPECT_TRUE (edited.pointsOf (Track::noiseColour).empty());
}

// The point's menu offers "Remove point" by canRemove: it must say what removePoint does.
TEST (EditedSession, CanRemoveSaysWhatRemovePointDoes)
{
    // The texts cover a noise start with later points, a noise start alone, and noise that first
    // appears after the start.
    for (const auto* text : { "0 beat 10\n60 beat 6 noise pink -30 dB\n90 noise white -40 dB", "0 beat 10 noise pink\n40 end", "0 beat 10\n30 noise brown" })
    {
        const auto session = parsed (text);

        for (auto track : EditedSession::allTracks)
            for (int index = 0; index < (int) EditedSession (session).pointsOf (track).size(); ++index)
            {
                // Each point is tried on a fresh copy, because a removal shifts the indices after
                // it and can change whether the start may go.
                EditedSession edited (session);
                const PointRef point { track, index };
                SCOPED_TRACE (std::string (text) + ": " + EditedSession::nameOf (track) + " " + std::to_string (index));
                const auto offered = edited.canRemove (point);
                EXPECT_EQ (edited.removePoint (point), offered);
            }
    }
}

TEST (EditedSession, APointGlidesOrJumps)
{
    EditedSession edited (parsed ("0 beat 10\n60 beat 6 noise pink"));

    EXPECT_TRUE (edited.setJump ({ Track::beat, 1 }, true));
    // A jump holds the earlier value up to its own time: still 10 at 59 s, then 6 at 60 s. As a
    // glide, the same point gives 8 halfway, at 30 s.
    EXPECT_DOUBLE_EQ (edited.session().valuesAt (59.0).beatHz, 10.0);
    EXPECT_DOUBLE_EQ (edited.session().valuesAt (60.0).beatHz, 6.0);

    EXPECT_TRUE (edited.setJump ({ Track::beat, 1 }, false));
    EXPECT_DOUBLE_EQ (edited.session().valuesAt (30.0).beatHz, 8.0);

    EXPECT_FALSE (edited.setJump ({ Track::beat, 0 }, true)) << "the first point has nothing to glide from";
    EXPECT_FALSE (edited.setJump ({ Track::noiseColour, 1 }, false)) << "a colour cannot glide";
}

TEST (EditedSession, TheEndLiesBetweenTheLastPointAndADay)
{
    EditedSession edited (parsed ("0 beat 10\n60 beat 6"));
    EXPECT_FALSE (edited.hasEnd());
    // Without an end, the session lasts until its last point.
    EXPECT_DOUBLE_EQ (edited.lengthSeconds(), 60.0);

    // An end before the last point, 10 s, is moved out to that point's 60 s, and one past a day is
    // cut to the day.
    const struct
    {
        double asked, expected;
    } cases[] { { 90.0, 90.0 }, { 10.0, 60.0 }, { 1.0e6, session::longestSeconds } };

    for (const auto& c : cases)
    {
        edited.setEnd (c.asked);
        EXPECT_DOUBLE_EQ (edited.lengthSeconds(), c.expected) << c.asked;
    }

    EXPECT_TRUE (edited.setEnd (std::nullopt));
    EXPECT_FALSE (edited.hasEnd());

    edited.setEnd (90.0);
    // Adding past the end moves the end from 90 to 100 s, whereas moving a point past the end
    // holds the point at the end.
    edited.addPoint (Track::level, 100.0, -30.0);
    EXPECT_DOUBLE_EQ (edited.lengthSeconds(), 100.0) << "a point added after the end takes the end with it";
}

TEST (EditedSession, SnappingToWholeTimesBandEdgesPresetsAndTheParametersSteps)
{
    // The fields are whether snapping is on, the time step in seconds, and how near a beat must be
    // to an edge or preset to be pulled to it. 7.7 lies 0.3 from the edge at 8, within 0.4, so it
    // goes there rather than staying on the 0.1 step.
    const EditedSession::Snapping seconds { true, 1.0, 0.4 }, minutes { true, 60.0, 0.4 }, off { false, 60.0, 0.4 };

    EXPECT_DOUBLE_EQ (EditedSession::snapTime (12.4, seconds), 12.0);
    // 100 s is 1.67 minutes, which rounds to 2 minutes, or 120 s.
    EXPECT_DOUBLE_EQ (EditedSession::snapTime (100.0, minutes), 120.0);
    EXPECT_DOUBLE_EQ (EditedSession::snapTime (12.4, off), 12.4);
    EXPECT_DOUBLE_EQ (EditedSession::snapTime (-3.0, off), 0.0);
    EXPECT_DOUBLE_EQ (EditedSession::snapTime (1.0e9, seconds), session::longestSeconds);

    const struct
    {
        Track track;
        double given;
        EditedSession::Snapping snapping;
        double expected;
    } values[] {
        { Track::beat, 7.7, seconds, 8.0 }, // the theta/alpha edge
        { Track::beat, 13.3, seconds, 13.0 }, // the alpha/beta edge
        { Track::beat, 19.65, seconds, 20.0 }, // focus
        { Track::beat, 6.3, seconds, 6.0 }, // meditation
        { Track::beat, 11.26, seconds, 11.3 }, // the beat's 0.1 Hz step
        { Track::beat, 7.7, off, 7.7 },
        { Track::beat, 0.1, off, 0.5 }, // the range holds without snapping too
        { Track::tone, 187.6, seconds, 188.0 },
        { Track::tone, 900.0, off, 500.0 },
        { Track::level, -12.34, seconds, -12.3 },
        { Track::level, 3.0, seconds, 0.0 },
        { Track::noiseLevel, -42.6, seconds, -43.0 },
        { Track::noiseLevel, -120.0, off, -90.0 },
        { Track::noiseColour, 1.6, off, 2.0 }, // a colour is always whole
        { Track::noiseColour, 7.0, seconds, 3.0 },
    };

    for (const auto& v : values)
        EXPECT_DOUBLE_EQ (EditedSession::snapValue (v.track, v.given, v.snapping), v.expected)
            << EditedSession::nameOf (v.track) << " " << v.given << (v.snapping.enabled ? "" : " unsnapped");

    // 10.83 is too far from the preset at 10 to be pulled there, so it goes to the 0.1 step. The
    // text must show 10.8 without stray digits from the rounding; 20 characters reach just past
    // the beat's column.
    EXPECT_EQ (session::write (session::Session::fixed ({ EditedSession::snapValue (Track::beat, 10.83, seconds), 200.0, -24.0 })).substr (0, 20),
               "0:00  beat 10.8 Hz  ")
        << "a snapped value is written as people would";
}

TEST (EditedSession, EveryChangeIsUndoneAndRedoneAndTheUnsavedMarkFollows)
{
    const auto original = parsed ("0 beat 10 noise pink\n60 beat 6\n2:00 end");
    EditedSession edited (original);
    CountingListener listener;
    edited.addListener (&listener);
    EXPECT_FALSE (edited.isModified());

    // The edits build on each other, so their order and indices belong together. The added point
    // takes index 1, the next two edits change it, and the removal at index 2 takes the point that
    // was at 60 s.
    const std::function<bool()> edits[] {
        [&]
        { return edited.addPoint (Track::beat, 30.0, 20.0).has_value(); },
        [&]
        { return edited.movePoint ({ Track::beat, 1 }, 40.0, 13.0); },
        [&]
        { return edited.setJump ({ Track::beat, 1 }, true); },
        [&]
        { return edited.addPoint (Track::noiseLevel, 90.0, -50.0).has_value(); },
        [&]
        { return edited.removePoint ({ Track::beat, 2 }); },
        [&]
        { return edited.setEnd (150.0); },
        [&]
        { return edited.setEnd (std::nullopt); },
    };

    std::vector<session::Session> after;

    for (const auto& edit : edits)
    {
        // An edit that changed nothing would leave no undo step, and the states kept here would no
        // longer match the undo history one to one.
        ASSERT_TRUE (edit());
        after.push_back (edited.session());
    }

    EXPECT_TRUE (edited.isModified());
    EXPECT_EQ (listener.changes, (int) std::size (edits));

    // Walking backwards, the state before undo i must be the one kept after edit i; the last undo
    // leads back to the original.
    for (auto i = (int) after.size() - 1; i >= 0; --i)
    {
        EXPECT_TRUE (edited.session() == after[(std::size_t) i]) << "before undo " << i;
        ASSERT_TRUE (edited.undoManager().undo());
    }

    EXPECT_TRUE (edited.session() == original);
    EXPECT_FALSE (edited.isModified()) << "undone back to what was saved";
    EXPECT_FALSE (edited.undoManager().canUndo());

    for (const auto& expected : after)
    {
        ASSERT_TRUE (edited.undoManager().redo());
        EXPECT_TRUE (edited.session() == expected);
    }

    // Seven edits, seven undos and seven redos each notify once, which makes 21.
    EXPECT_EQ (listener.changes, 3 * (int) std::size (edits));
    edited.markSaved();
    EXPECT_FALSE (edited.isModified());
    // The listener is destroyed before the session, being declared after it, so it is taken off
    // the list first.
    edited.removeListener (&listener);
}

TEST (EditedSession, ADragIsUndoneAsOneStep)
{
    struct Case
    {
        const char* dragged;
        // With partOfDrag false a move opens a new undo step; with true it joins the step before
        // it.
        std::function<void (EditedSession&, double seconds, bool partOfDrag)> move;
        std::function<std::string (const EditedSession&)> shown;
    };

    const Case cases[] {
        { "a point", [] (EditedSession& edited, double seconds, bool partOfDrag)
          { edited.movePoint ({ Track::beat, 1 }, seconds, seconds - 54.0, partOfDrag); },
          [] (const EditedSession& edited)
          { return pointsText (edited, Track::beat); } },
        { "the end", [] (EditedSession& edited, double seconds, bool partOfDrag)
          { edited.setEnd (seconds + 30.0, partOfDrag); },
          [] (const EditedSession& edited)
          { return juce::String (edited.lengthSeconds()).toStdString(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dragged);
        EditedSession edited (parsed ("0 beat 10\n60 beat 6"));
        const auto before = c.shown (edited);

        // Three moves form one step that ends at 63 s with the value 9, and the move to 70 s opens
        // a second. The first undo must therefore return to 63, not 62, and the second to the
        // state before the drag.
        c.move (edited, 61.0, false);
        c.move (edited, 62.0, true);
        c.move (edited, 63.0, true);
        const auto dragged = c.shown (edited);
        c.move (edited, 70.0, false); // a new drag

        edited.undoManager().undo();
        EXPECT_EQ (c.shown (edited), dragged);
        edited.undoManager().undo();
        EXPECT_EQ (c.shown (edited), before);
        EXPECT_FALSE (edited.undoManager().canUndo());
    }
}

TEST (EditedSession, NewAndOpenStartTheHistoryAgain)
{
    EditedSession edited (parsed ("0 beat 10"));
    // This edit gives the reset an undo step and an unsaved mark to clear.
    edited.addPoint (Track::beat, 30.0, 20.0);

    edited.reset (parsed ("0 beat 4\n10 beat 5"));
    EXPECT_FALSE (edited.undoManager().canUndo());
    EXPECT_FALSE (edited.isModified());
    EXPECT_EQ (pointsText (edited, Track::beat), "0:4 10:5");
}

TEST (EditedSession, AnyRunOfEditsLeavesASessionThatReadsBackTheSame)
{
    // The fixed seed repeats the same run each time, so a failure can be reproduced.
    juce::Random random (28);
    EditedSession edited (parsed ("0 beat 10\n60 beat 6\n60 beat 4 jump noise pink -40 dB\n2:00 end"));
    int numChanges = 0;

    for (int i = 0; i < 2000; ++i)
    {
        const auto track = EditedSession::allTracks[(std::size_t) random.nextInt ((int) EditedSession::allTracks.size())];
        const auto numPoints = (int) edited.pointsOf (track).size();
        // For an empty track index 0 points at nothing; the numPoints checks below keep it from
        // being used.
        const PointRef some { track, numPoints > 0 ? random.nextInt (numPoints) : 0 };
        // Times run from -20 to 280 s and values 5 beyond each end of their range, so the limits
        // are tried as well.
        const auto seconds = random.nextDouble() * 300.0 - 20.0;
        const auto range = EditedSession::rangeOf (track);
        const auto value = range.minimum - 5.0 + random.nextDouble() * (range.maximum - range.minimum + 10.0);
        bool changed = false;

        switch (random.nextInt (6))
        {
            case 0:
                changed = edited.addPoint (track, std::round (seconds), value).has_value();
                break;
            case 1:
                // Rounding to 10 s makes moves often land on another point's time, which tries the
                // rules for steps.
                changed = numPoints > 0 && edited.movePoint (some, std::round (seconds / 10.0) * 10.0, value);
                break;
            case 2:
                changed = numPoints > 0 && edited.removePoint (some);
                break;
            case 3:
                changed = numPoints > 0 && edited.setJump (some, random.nextBool());
                break;
            case 4:
                changed = edited.setEnd (seconds);
                break;
            default:
                changed = edited.undoManager().undo();
                break;
        }

        numChanges += changed ? 1 : 0;
        const auto s = edited.session();
        // Writing and reading back after every round catches an edit that leaves a session the
        // parser refuses or reads differently, and stops at the first one.
        const auto readBack = session::parse (session::write (s), "edited.kses");
        ASSERT_TRUE (readBack) << readBack.error << "\n"
                               << session::write (s);
        ASSERT_TRUE (*readBack.session == s) << session::write (s);

        for (auto t : EditedSession::allTracks)
            for (const auto& p : edited.pointsOf (t))
                ASSERT_TRUE (p.value >= EditedSession::rangeOf (t).minimum && p.value <= EditedSession::rangeOf (t).maximum);
    }

    // If nearly all edits were refused, the loop would check the same few sessions over and over.
    EXPECT_GT (numChanges, 500) << "the edits must mostly change something for the test to mean much";
}
