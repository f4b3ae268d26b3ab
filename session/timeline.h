#pragma once

#include "noise_facts.h"
#include "plugin_facts.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** A session's timeline: how Kestrova's beat, tone, level and noise bed change over time. */
namespace session
{
/** The settings a session moves, each one a parameter of the plug-in. */
enum class Setting
{
    beat,
    tone,
    level
};

constexpr std::array<Setting, 3> allSettings { Setting::beat, Setting::tone, Setting::level };

/** The longest a session, a render or any time in one lasts: 24 hours. */
constexpr double longestSeconds = 24.0 * 3600.0;

/** The plug-in's parameter a setting moves: its ID, unit, range and default. */
const plugin_facts::FloatParameter& parameterOf (Setting);

/** The word a session file uses for it: "beat", "tone", "level". */
const char* nameOf (Setting);

/** Its range as messages give it: "0.5 to 40 Hz". */
std::string rangeText (Setting);

//==============================================================================
/** The value of every setting at one moment. */
struct Values
{
    double beatHz = plugin_facts::beat.defaultValue;
    double toneHz = plugin_facts::tone.defaultValue;
    double levelDb = plugin_facts::level.defaultValue;

    double get (Setting) const;
    void set (Setting, double value);
};

/** The noise bed under the beat at one moment: its colour and its RMS level. */
struct Noise
{
    noise_and_fades::NoiseColour colour = noise_and_fades::NoiseColour::none;
    double levelDb = noise_and_fades::noiseLevel.defaultValue;
};

/** The two parts of the noise bed a session moves, each on a track of its own. */
enum class NoisePart
{
    colour,
    level
};

/** One point on a setting's track: the value it reaches at a time. A point marked jump is
    reached in a step at its time: the value before it is held until then instead of gliding.
*/
struct Point
{
    double seconds = 0.0;
    double value = 0.0;
    bool jump = false;
    int line = 0; // in the session file; 0 for points not read from a file
};

//==============================================================================
/** The timeline of a session. Each setting has its own track of points, in time order; between
    two points the value glides linearly, it steps at a jump, and after the last point it holds.
    A setting starts at its default at 0 s unless a point at 0 s gives it.
*/
class Session
{
public:
    /** The defaults, held forever; length 0. */
    Session();

    /** A session holding fixed values from 0 s on (the one-point session). */
    static Session fixed (const Values&);

    /** The value of every setting at a time (seconds from the start; clamped to 0). */
    Values valuesAt (double seconds) const;

    /** The noise bed at a time. The colour switches at its points (a colour cannot glide) and
        is off before the first; the level glides between its points as a setting does. A part
        the session never gives is own's: the listener's noise, or the command line's.
    */
    Noise noiseAt (double seconds, const Noise& own = {}) const;

    /** The session's end time, or the time of its last point when it has no end; 0 when every
        point is at 0 s.
    */
    double lengthSeconds() const;

    /** True when the session file gave an end time. */
    bool hasEnd() const { return endSeconds.has_value(); }

    /** The points of one setting's track, in time order, including the start point. */
    const std::vector<Point>& pointsOf (Setting) const;

    /** Adds a point at the end of a setting's track. The time must not be earlier than the
        track's last point (parse() reports that as an error; here it is a programming error).
    */
    void addPoint (Setting, const Point&);

    /** Replaces a setting's whole track with one fixed value. */
    void fix (Setting, double value);

    /** Holds a setting at one value for the whole session, as --set does: its track is replaced
        and the session keeps its length, even when that came from the replaced track's last point.
    */
    void hold (Setting, double value);

    /** The points of a part of the noise bed, in time order; empty when the session does not
        give it. A colour point's value is its NoiseColour.
    */
    const std::vector<Point>& noisePointsOf (NoisePart) const;

    /** Adds a point at the end of a part of the noise bed; as addPoint(). */
    void addNoisePoint (NoisePart, const Point&);

    /** Holds the noise bed's colour, its level, or both, whichever is given, at one value for
        the whole session, as --noise and --noise-db do; the session keeps its length as with hold().
    */
    void holdNoise (std::optional<noise_and_fades::NoiseColour>, std::optional<double> levelDb);

    /** True when a setting is held at one value for the whole session (fix(), hold()) rather
        than following points or starting at its default.
    */
    bool isHeld (Setting setting) const { return held[static_cast<std::size_t> (setting)]; }

    /** True when a part of the noise bed is held at one value for the whole session (holdNoise()). */
    bool isHeld (NoisePart part) const { return noiseHeld[static_cast<std::size_t> (part)]; }

    void setEnd (double seconds) { endSeconds = seconds; }

private:
    std::vector<Point>& trackOf (Setting);
    double valueAt (Setting, double seconds) const;
    void holdNoisePart (NoisePart, double value);
    void keepLength();

    std::array<std::vector<Point>, 3> tracks;
    std::array<std::vector<Point>, 2> noiseTracks;
    std::array<bool, 3> startsAtDefault {};
    std::array<bool, 3> held {};
    std::array<bool, 2> noiseHeld {};
    std::optional<double> endSeconds;
};

/** The same session: the same points (time, value, jump) on every track and the same end. */
bool operator== (const Session&, const Session&);
inline bool operator!= (const Session& a, const Session& b) { return ! (a == b); }
} // namespace session
