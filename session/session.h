#pragma once

#include "noise_facts.h"
#include "plugin_facts.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** A session: how Kestrova's beat, tone and level change over time. Parsed from a text file that
    people write by hand (see parse()), shared by every front end that plays or renders one.
    Plain C++17, no JUCE, so any target can link it.
*/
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

//==============================================================================
/** What parse() returns: the session, or one error "source:line: message". */
struct ParseResult
{
    std::optional<Session> session;
    std::string error;
    bool unreadable = false; // the file could not be read, as opposed to a mistake in its text

    explicit operator bool() const { return session.has_value(); }
};

/** Reads a session file's text. sourceName names it in errors (usually the file's path).

    One point in time per line: a time, then any of
        beat N [Hz]     tone N [Hz]     level N [dB]
        a preset: focus (20 Hz), relaxation (10 Hz), meditation (6 Hz)
        a band: delta (2 Hz), theta (6 Hz), alpha (10 Hz), beta (20 Hz), gamma (40 Hz)
        noise [C] [N [dB]]  the noise bed: a colour C (off, white, pink, brown), a level N
                        (-90 to 0 dB) or both; the colour switches at its time, the level glides
        jump            step to this line's values at its time instead of gliding to them
    or the single word `end`, the session's length (nothing may follow it). A setting or the noise
    level may be given a second time at one time only with jump (a step from the first value);
    a repeat that would never be heard, and a line that gives nothing, are errors.
    Times are seconds (90, 12.5), m:ss (1:30) or h:mm:ss (1:05:00), never earlier than the line
    before and at most 24 hours. Words are not case-sensitive. `#` starts a comment; blank lines
    and a UTF-8 byte-order mark are ignored. A session needs at least one point.
*/
ParseResult parse (std::string_view text, const std::string& sourceName);

/** Reads and parses a file. A file that cannot be read (missing, unreadable, a folder) is an
    error "path: cannot read the file" with unreadable set.
*/
ParseResult parseFile (const std::string& path);

/** Session text that parse() reads back to the same session: a line per point in time, the
    setting values as exact decimals with their units, and the end when the session has one.
    Comments and the layout of a file that was read are not kept.
*/
std::string write (const Session&);

/** The same session: the same points (time, value, jump) on every track and the same end. */
bool operator== (const Session&, const Session&);
inline bool operator!= (const Session& a, const Session& b) { return ! (a == b); }

/** A time in seconds from "90", "12.5", "1:30" or "1:05:00"; empty when it is not one. */
std::optional<double> parseTime (std::string_view text);

/** "1:05:00", "1:30", "0:07.5" for a time in seconds. */
std::string formatTime (double seconds);

/** A number as people write it: an optional sign, digits and an optional fraction ("-18",
    "7.5"). Nothing else: no exponent, hexadecimal, spaces, "inf" or "nan"; empty when the text
    is not such a number or it is too large to hold. The one number reader of session files,
    command lines and settings.
*/
std::optional<double> parseNumber (std::string_view text);

/** Text given by a user, fit to quote in a message: bytes that are not printable UTF-8 are
    written as \xNN, and a long text is cut short with "...".
*/
std::string printable (std::string_view text);

//==============================================================================
/** A setting and its value, as given by a plug-in parameter ID and a value. A preset gives
    its beat, and its index in plugin_facts::presetTable for the "preset" parameter itself.
*/
struct ParameterValue
{
    Setting setting;
    double value;
    std::optional<std::size_t> preset;
};

/** Reads a fixed setting given as the plug-in's parameter ID and a value, as a command line's
    `--set id=value` does: "binauralFreq", "baseFreq", "levelDb", or "preset" (0-2 or a preset
    word such as "meditation", which sets the preset and its beat). On failure returns empty and sets error to
    one line such as `levelDb=5 is out of range: levelDb takes -60 to 0 dB`.
*/
std::optional<ParameterValue> parseParameter (std::string_view parameterId, std::string_view valueText, std::string& error);

} // namespace session
