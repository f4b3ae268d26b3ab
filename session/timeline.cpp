/*
 * Keeps each setting and each part of the noise bed as a track of points in time order, and works
 * out a value from the points on either side of the time asked for. The constructor gives each
 * setting a start point, so those tracks are never empty and can be read without a check; a noise
 * track stays empty until it is given, and is tested first. Adding points extends a track, while
 * fixing or holding replaces it with a single point at 0 s.
 */
#include "timeline.h"

#include "user_text.h"

#include <algorithm>
#include <cassert>

namespace session
{
namespace
{
// Indexed by the value of Setting, so the order has to match the enum.
constexpr std::array<const char*, 3> settingNames { "beat", "tone", "level" };

/** The value of a track at a time: it glides between points, steps at a jump and holds after
    the last point.
*/
double valueOn (const std::vector<Point>& track, double seconds)
{
    // Finds the first point strictly later than the time, so of two points at the same time the
    // later one in the track wins. With 10 at 60 s and then a jump to 6 at 60 s, the value glides
    // towards 10 before 60 s and is 6 at 60 s exactly. The strict comparison also keeps the
    // division below from being by zero.
    const auto after = std::upper_bound (track.begin(), track.end(), seconds, [] (double time, const Point& point)
                                         { return time < point.seconds; });

    // The track must hold at least one point. Without this return, a time before the first point
    // would step back past the start of the track.
    if (after == track.begin())
        return track.front().value;

    const auto& from = *(after - 1);

    if (after == track.end() || after->jump)
        return from.value;

    const auto& to = *after;
    // From 10 at 0 s to 6 at 60 s, 15 s gives position 0.25 and the value 10 - 4 * 0.25 = 9.
    const auto position = (seconds - from.seconds) / (to.seconds - from.seconds);
    return from.value + (to.value - from.value) * position;
}

// Ignores Point::line, so the same points read from different lines still compare equal.
bool samePoints (const std::vector<Point>& a, const std::vector<Point>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const Point& x, const Point& y)
                       { return x.seconds == y.seconds && x.value == y.value && x.jump == y.jump; });
}
} // namespace

const plugin_facts::FloatParameter& parameterOf (Setting setting)
{
    switch (setting)
    {
        case Setting::beat:
            return plugin_facts::beat;
        case Setting::tone:
            return plugin_facts::tone;
        case Setting::level:
            return plugin_facts::level;
    }

    return plugin_facts::beat;
}

const char* nameOf (Setting setting) { return settingNames[static_cast<std::size_t> (setting)]; }

double Values::get (Setting setting) const
{
    switch (setting)
    {
        case Setting::beat:
            return beatHz;
        case Setting::tone:
            return toneHz;
        case Setting::level:
            return levelDb;
    }

    return 0.0;
}

void Values::set (Setting setting, double value)
{
    switch (setting)
    {
        case Setting::beat:
            beatHz = value;
            break;
        case Setting::tone:
            toneHz = value;
            break;
        case Setting::level:
            levelDb = value;
            break;
    }
}

//==============================================================================
Session::Session()
{
    for (auto setting : allSettings)
        fix (setting, parameterOf (setting).defaultValue);

    // Must follow the loop, because fix() marks a setting as held and not at its default.
    startsAtDefault.fill (true);
    held.fill (false);
}

Session Session::fixed (const Values& values)
{
    Session session;

    // Going through fix() leaves the settings marked as held, unlike the defaults of a new
    // session.
    for (auto setting : allSettings)
        session.fix (setting, values.get (setting));

    return session;
}

Values Session::valuesAt (double seconds) const
{
    Values values;

    for (auto setting : allSettings)
        values.set (setting, valueAt (setting, std::max (0.0, seconds)));

    return values;
}

double Session::valueAt (Setting setting, double seconds) const
{
    return valueOn (pointsOf (setting), seconds);
}

Noise Session::noiseAt (double seconds, const Noise& own) const
{
    const auto& colours = noisePointsOf (NoisePart::colour);
    const auto& levels = noisePointsOf (NoisePart::level);
    seconds = std::max (0.0, seconds);

    // A colour is stored as a number and cast back, so colour points need jump set: a glide would
    // give a number between two colours, and the cast would turn it into something else.
    // addNoisePoint() stores the flag as its caller passes it.
    return { colours.empty() ? own.colour : static_cast<noise_and_fades::NoiseColour> (valueOn (colours, seconds)),
             levels.empty() ? own.levelDb : valueOn (levels, seconds) };
}

double Session::lengthSeconds() const
{
    // A given end wins even over points that lie after it.
    if (endSeconds)
        return *endSeconds;

    double last = 0.0;

    for (const auto& track : tracks)
        last = std::max (last, track.back().seconds);

    for (const auto& track : noiseTracks)
        if (! track.empty())
            last = std::max (last, track.back().seconds);

    return last;
}

const std::vector<Point>& Session::pointsOf (Setting setting) const
{
    return tracks[static_cast<std::size_t> (setting)];
}

std::vector<Point>& Session::trackOf (Setting setting)
{
    return tracks[static_cast<std::size_t> (setting)];
}

void Session::addPoint (Setting setting, const Point& point)
{
    auto& track = trackOf (setting);
    // Equal times are allowed, since a step is two points at one time.
    assert (track.empty() || point.seconds >= track.back().seconds);

    // The start point holding the default gives way to a point at 0 s.
    if (startsAtDefault[(std::size_t) setting] && point.seconds <= 0.0)
        track.clear();

    // Cleared by the first point added, whatever its time. A first point at 60 s keeps the default
    // start to glide from, and a second point at 0 s goes after the first instead of replacing it.
    startsAtDefault[(std::size_t) setting] = false;
    held[(std::size_t) setting] = false;
    track.push_back (point);
}

void Session::hold (Setting setting, double value)
{
    // Has to come before fix(), which discards the track the length may depend on. If that track's
    // last point at 600 s set the length, the end becomes 600 s.
    keepLength();
    fix (setting, value);
}

void Session::keepLength()
{
    // A session of length 0 gets no end, so hasEnd() stays false for it.
    if (! endSeconds && lengthSeconds() > 0.0)
        endSeconds = lengthSeconds();
}

const std::vector<Point>& Session::noisePointsOf (NoisePart part) const
{
    return noiseTracks[static_cast<std::size_t> (part)];
}

// A part of the noise bed that a session gives starts as a setting does: at its default (no
// noise, the default level) at 0 s unless a point at 0 s gives it.
void Session::addNoisePoint (NoisePart part, const Point& point)
{
    auto& track = noiseTracks[static_cast<std::size_t> (part)];
    assert (track.empty() || point.seconds >= track.back().seconds);

    // Without this start point, valueOn() would return the first point's value from 0 s on, so
    // noise given at 60 s would be heard from the beginning.
    if (track.empty() && point.seconds > 0.0)
        track.push_back (part == NoisePart::colour ? Point { 0.0, (double) noise_and_fades::NoiseColour::none, true, 0 }
                                                   : Point { 0.0, noise_and_fades::noiseLevel.defaultValue, false, 0 });

    noiseHeld[static_cast<std::size_t> (part)] = false;
    track.push_back (point);
}

void Session::holdNoise (std::optional<noise_and_fades::NoiseColour> colour, std::optional<double> levelDb)
{
    // A part that is not given keeps its track, so holding only the level leaves the colour
    // changes in place.
    if (colour.has_value())
        holdNoisePart (NoisePart::colour, (double) *colour);

    if (levelDb.has_value())
        holdNoisePart (NoisePart::level, *levelDb);
}

void Session::holdNoisePart (NoisePart part, double value)
{
    keepLength();
    noiseTracks[static_cast<std::size_t> (part)] = { Point { 0.0, value, part == NoisePart::colour, 0 } };
    noiseHeld[static_cast<std::size_t> (part)] = true;
}

void Session::fix (Setting setting, double value)
{
    // The start is no longer a default to be replaced: a point added later at 0 s follows this
    // one, and addPoint() clears the held mark.
    trackOf (setting) = { Point { 0.0, value, false, 0 } };
    startsAtDefault[(std::size_t) setting] = false;
    held[(std::size_t) setting] = true;
}

std::string rangeText (Setting setting)
{
    const auto& parameter = parameterOf (setting);
    return rangeText (parameter.minimum, parameter.maximum, parameter.unit);
}

bool operator== (const Session& a, const Session& b)
{
    const auto sameTracks = std::all_of (allSettings.begin(), allSettings.end(), [&] (Setting setting)
                                         { return samePoints (a.pointsOf (setting), b.pointsOf (setting)); });

    // The held and default marks are not compared, so a setting held at its default equals an
    // untouched one. When neither session has an end, equal points already mean equal lengths, so
    // the last test matters only when both have one.
    return sameTracks
           && samePoints (a.noisePointsOf (NoisePart::colour), b.noisePointsOf (NoisePart::colour))
           && samePoints (a.noisePointsOf (NoisePart::level), b.noisePointsOf (NoisePart::level))
           && a.hasEnd() == b.hasEnd() && a.lengthSeconds() == b.lengthSeconds();
}
} // namespace session
