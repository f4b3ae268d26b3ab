/*
 * Turns session text into tracks of points in time and works out the value of each setting and of
 * the noise bed at a given moment. A file's bytes pass to SessionReader, which takes the time from
 * each line, lets LineReader read the remaining words, checks them against the points so far and
 * only then adds them to the Session. Lookups rely on what that path keeps true: tracks are in
 * time order, and a setting's track is never empty, while a noise track stays empty until
 * something gives it a point. Mistakes travel as text, with an empty string meaning success, and
 * the first one ends the reading. Single parameter values share the same number parser and ranges.
 */
#include "session.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>

#ifdef _WIN32
#include <filesystem>
#endif

namespace session
{
namespace
{
// Indexed by the Setting's numeric value, so the order must follow the enumerators. The line
// reader matches these same words, which makes them part of the session format.
constexpr std::array<const char*, 3> settingNames { "beat", "tone", "level" };

/** The beat a preset's word ("focus") or a band's word ("theta") stands for. */
std::optional<double> beatOfWord (const std::string& word)
{
    // Presets are searched first, so a word found in both tables gives the preset's beat.
    for (const auto& preset : plugin_facts::presetTable)
        if (word == preset.word)
            return preset.beatHz;

    for (const auto& band : plugin_facts::bands)
        if (word == band.word)
            return band.typicalBeatHz;

    return std::nullopt;
}

std::string lowerCase (std::string_view text)
{
    std::string result (text);
    // The character goes through unsigned char because tolower is undefined for negative values,
    // which the bytes of UTF-8 text can be.
    std::transform (result.begin(), result.end(), result.begin(), [] (unsigned char c)
                    { return (char) std::tolower (c); });
    return result;
}

bool endsWith (const std::string& text, const std::string& ending)
{
    // The size is compared first, since the subtraction would wrap around for a text shorter than
    // its ending.
    return text.size() >= ending.size() && text.compare (text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string formatNumber (double value)
{
    std::ostringstream stream;
    // A stream's default format gives six significant digits and no idle zeros: 0.25 stays "0.25"
    // and 200.0 becomes "200".
    stream << value;
    return stream.str();
}

std::string rangeText (double minimum, double maximum, const std::string& unit)
{
    return formatNumber (minimum) + " to " + formatNumber (maximum) + " " + unit;
}

std::string rangeText (Setting setting)
{
    const auto& parameter = parameterOf (setting);
    return rangeText (parameter.minimum, parameter.maximum, parameter.unit);
}

/** "off, white, pink or brown" */
std::string noiseColoursText()
{
    const auto& words = noise_and_fades::noiseColourWords;
    std::string text;

    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : (i + 1 == words.size() ? " or " : ", ")) + std::string (words[i]);

    return text;
}

/** The value of a track at a time: it glides between points, steps at a jump and holds after
    the last point.
*/
double valueOn (const std::vector<Point>& track, double seconds)
{
    // Finds the first point strictly later than the time asked for, so of several points at one
    // time the last one counts. With 6 at 60 s and then a jump to 12 at 60 s, the track nears 6
    // just before 60 s and gives 12 at 60 s itself. The track must be in time order and must not
    // be empty.
    const auto after = std::upper_bound (track.begin(), track.end(), seconds, [] (double time, const Point& point)
                                         { return time < point.seconds; });

    // A time before the first point takes that point's value; there is no earlier point to step
    // back to.
    if (after == track.begin())
        return track.front().value;

    const auto& from = *(after - 1);

    // A jump belongs to the point it leads to, so the value before it is held right up to that
    // point.
    if (after == track.end() || after->jump)
        return from.value;

    const auto& to = *after;
    // The divisor cannot be zero, as one point is at or before the time and the other after it.
    // From 10 at 0 s to 4 at 60 s, 20 s is a third of the way and gives 8.
    const auto position = (seconds - from.seconds) / (to.seconds - from.seconds);
    return from.value + (to.value - from.value) * position;
}

std::vector<std::string> splitWords (std::string_view line)
{
    std::vector<std::string> words;
    std::istringstream stream { std::string (line) };

    // Splits at any white space, which includes the carriage return that Windows line ends leave
    // on a line.
    for (std::string word; stream >> word;)
        words.push_back (word);

    return words;
}

//==============================================================================
/** Reads one line's words after its time into a point per setting it names. */
class LineReader
{
public:
    explicit LineReader (std::vector<std::string> lineWords) : words (std::move (lineWords)) {}

    /** An error message, or empty when the words were read. */
    std::string read()
    {
        while (next < words.size())
        {
            // next moves on before the word is read, so readWord finds the words that follow at
            // next and its own word at next - 1. Reading a value moves it further.
            const auto word = lowerCase (words[next++]);
            auto error = readWord (word);

            if (! error.empty())
                return error;
        }

        return {};
    }

    // Indexed by Setting; an empty slot means that the line does not name that setting.
    std::array<std::optional<double>, 3> values;
    std::optional<noise_and_fades::NoiseColour> noiseColour;
    std::optional<double> noiseDb;
    // Holds for the whole line wherever it is written, because the points are built after the last
    // word: "beat 6 jump" and "jump beat 6" mean the same.
    bool jump = false;
    bool end = false;

    /** True when the line gives no setting, noise or end: a time alone, or with only jump. */
    bool saysNothing() const
    {
        return ! end && ! noiseColour && ! noiseDb && std::none_of (values.begin(), values.end(), [] (const auto& value)
                                                                    { return value.has_value(); });
    }

private:
    std::string readWord (const std::string& word)
    {
        if (word == "jump")
            return markOnce (jump, "jump given twice");

        // The time has been taken off already, so end must be the only word left. It cannot be met
        // twice then, and needs no message for that.
        if (word == "end")
            return words.size() == 1 ? markOnce (end, {}) : "end stands alone on its line";

        for (auto setting : allSettings)
            if (word == nameOf (setting))
                return readValue (setting);

        if (word == "noise")
            return readNoise();

        // A preset or band fills the beat's slot, so "focus beat 10" fails as a beat set twice.
        if (const auto beat = beatOfWord (word))
            return store (Setting::beat, *beat, word);

        // The word is quoted from the line, not from its lower-case copy, so the user sees it as
        // typed.
        return "unknown word \"" + printable (words[next - 1]) + "\"";
    }

    static std::string markOnce (bool& flag, const std::string& errorIfMarked)
    {
        if (flag)
            return errorIfMarked;

        flag = true;
        return {};
    }

    /** A number as written, without its unit. */
    struct Number
    {
        double value;
        std::string written;
    };

    /** Takes the next word when it is a number, with its unit attached ("-42dB") or in the word
        after it ("-42 dB"); takes nothing and returns empty when it is not.
    */
    std::optional<Number> takeNumber (const std::string& unitName)
    {
        if (next >= words.size())
            return std::nullopt;

        const auto unit = lowerCase (unitName);
        auto written = words[next];
        // Units match in any case: "-42dB" ends with "db" once in lower case, and is cut to "-42"
        // by the unit's length.
        const auto unitAttached = endsWith (lowerCase (written), unit);

        if (unitAttached)
            written.resize (written.size() - unit.size());

        const auto value = parseNumber (written);

        // next has not moved yet, so the caller can still quote this word or try it as something
        // else.
        if (! value)
            return std::nullopt;

        ++next;

        // A unit in a word of its own is taken only when none was attached; in "-42dB dB" the
        // second one is left over and is reported as an unknown word.
        if (! unitAttached && next < words.size() && lowerCase (words[next]) == unit)
            ++next;

        return Number { *value, written };
    }

    std::string readValue (Setting setting)
    {
        const auto name = std::string (nameOf (setting));

        // Checked apart from a bad number, because that message quotes the next word and here
        // there is none.
        if (next >= words.size())
            return name + " needs a value in " + parameterOf (setting).unit;

        const auto number = takeNumber (parameterOf (setting).unit);

        if (! number)
            return name + " needs a number, not \"" + printable (words[next]) + "\"";

        // A value out of range is refused instead of being moved to the nearest limit, and quoted
        // as it was written.
        if (! parameterOf (setting).contains (number->value))
            return name + " " + printable (number->written) + " is out of range: " + name + " takes " + rangeText (setting);

        return store (setting, number->value, name);
    }

    /** "noise" and a colour, a level or both: "noise pink", "noise -42 dB", "noise brown -42 dB". */
    std::string readNoise()
    {
        using noise_and_fades::noiseLevel;

        // Comes before the colour is looked up, since the lookup below overwrites noiseColour.
        if (noiseColour || noiseDb)
            return "noise given a second time on this line";

        // The assignment inside the condition is meant: a word that names no colour leaves
        // noiseColour empty and next where it was, so that the word can be tried as a level.
        if (next < words.size())
            if ((noiseColour = noise_and_fades::noiseColourNamed (lowerCase (words[next]))))
                ++next;

        // Having no level is no mistake after a colour. In "noise pink jump" nothing is taken
        // here, and jump is read next as a word of its own.
        const auto level = takeNumber (noiseLevel.unit);

        if (! noiseColour && ! level)
            return "noise needs a colour (" + noiseColoursText() + ") or a level in dB"
                   + (next < words.size() ? ", not \"" + printable (words[next]) + "\"" : std::string());

        if (level && ! noiseLevel.contains (level->value))
            return "noise " + printable (level->written) + " is out of range: noise takes " + rangeText (noiseLevel.minimum, noiseLevel.maximum, noiseLevel.unit);

        if (level)
            noiseDb = level->value;

        return {};
    }

    std::string store (Setting setting, double value, const std::string& word)
    {
        // The slot is shared by the setting's own name and by words that stand for a value, so
        // this one check catches every double on a line. The word that came second is named in the
        // message.
        auto& slot = values[static_cast<std::size_t> (setting)];

        if (slot)
            return word + " sets the " + nameOf (setting) + " a second time on this line";

        slot = value;
        return {};
    }

    std::vector<std::string> words;
    std::size_t next = 0;
};

std::string errorAt (const std::string& sourceName, int line, const std::string& message)
{
    // The source, line and message form that compilers use, as in "night.txt:12: unknown word".
    return sourceName + ":" + std::to_string (line) + ": " + message;
}
} // namespace

//==============================================================================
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
    // fix() marks each setting as held and as no longer at its default, so both arrays must be
    // filled after this loop.
    for (auto setting : allSettings)
        fix (setting, parameterOf (setting).defaultValue);

    startsAtDefault.fill (true);
    held.fill (false);
}

Session Session::fixed (const Values& values)
{
    // Each setting ends with one point at 0 s and marked as held, which replaces the default the
    // constructor gave it.
    Session session;

    for (auto setting : allSettings)
        session.fix (setting, values.get (setting));

    return session;
}

Values Session::valuesAt (double seconds) const
{
    Values values;

    // Times before the start count as 0 s.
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

    // An empty track means that the session says nothing about that part, and the caller's own
    // value stands. The cast back to a colour is exact because colour points are always stored as
    // jumps: a glide would give values between two colours.
    return { colours.empty() ? own.colour : static_cast<noise_and_fades::NoiseColour> (valueOn (colours, seconds)),
             levels.empty() ? own.levelDb : valueOn (levels, seconds) };
}

double Session::lengthSeconds() const
{
    // A written end counts even when the last point comes well before it, and the last values are
    // then held until the end.
    if (endSeconds)
        return *endSeconds;

    double last = 0.0;

    // A setting's track has at least its start point, so back() needs no check here; the noise
    // tracks below may be empty.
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
    // Lookups search the track by time, so points must be added in time order. The assertion only
    // checks this in debug builds; the session reader ensures it by refusing a line earlier than
    // the one before.
    assert (track.empty() || point.seconds >= track.back().seconds);

    // The start point holding the default gives way to a point at 0 s.
    if (startsAtDefault[(std::size_t) setting] && point.seconds <= 0.0)
        track.clear();

    // From now on the start point is an ordinary one. When the first point given is at 30 s, the
    // track glides from the default at 0 s to it, or holds the default until then if the point is
    // a jump.
    startsAtDefault[(std::size_t) setting] = false;
    held[(std::size_t) setting] = false;
    track.push_back (point);
}

void Session::hold (Setting setting, double value)
{
    // The length must be kept first, as fix() throws the track's points away. If the last point of
    // all is this setting's at 1800 s, the session would otherwise become shorter, or shrink to
    // nothing.
    keepLength();
    fix (setting, value);
}

void Session::keepLength()
{
    // A session that already has an end keeps it, and one without any length is left without an
    // end.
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

    if (track.empty() && point.seconds > 0.0)
        track.push_back (part == NoisePart::colour ? Point { 0.0, (double) noise_and_fades::NoiseColour::none, true, 0 }
                                                   : Point { 0.0, noise_and_fades::noiseLevel.defaultValue, false, 0 });

    noiseHeld[static_cast<std::size_t> (part)] = false;
    track.push_back (point);
}

void Session::holdNoise (std::optional<noise_and_fades::NoiseColour> colour, std::optional<double> levelDb)
{
    // A part without a value is left as it was, so a colour can be held while the level still
    // follows the session.
    if (colour.has_value())
        holdNoisePart (NoisePart::colour, (double) *colour);

    if (levelDb.has_value())
        holdNoisePart (NoisePart::level, *levelDb);
}

void Session::holdNoisePart (NoisePart part, double value)
{
    keepLength();
    // The whole track gives way to one point at 0 s, so the part has this value at every time.
    noiseTracks[static_cast<std::size_t> (part)] = { Point { 0.0, value, part == NoisePart::colour, 0 } };
    noiseHeld[static_cast<std::size_t> (part)] = true;
}

void Session::fix (Setting setting, double value)
{
    trackOf (setting) = { Point { 0.0, value, false, 0 } };
    startsAtDefault[(std::size_t) setting] = false;
    held[(std::size_t) setting] = true;
}

//==============================================================================
namespace
{
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

const char* const pointExample = "a time and a setting, for example 0:00 beat 10";

/** Reads a session's text line by line; the first mistake ends the reading. */
class SessionReader
{
public:
    explicit SessionReader (const std::string& source) : sourceName (source) {}

    ParseResult read (std::string_view text)
    {
        // Some editors put this mark at the start of UTF-8 text. Left in place it would become
        // part of the first word, and the first time could not be read.
        if (text.substr (0, byteOrderMark.size()) == byteOrderMark)
            text.remove_prefix (byteOrderMark.size());

        std::istringstream lines { std::string (text) };

        // Blank lines and comments are counted too, so the number in a message matches the one an
        // editor shows.
        for (std::string line; std::getline (lines, line);)
            if (auto error = readLine (line, ++lineNumber); ! error.empty())
                return failure (errorAt (sourceName, lineNumber, error));

        // A session always has its default points, so its tracks cannot tell whether the text gave
        // any; numPoints counts only those that came from lines.
        if (numPoints > 0)
            return ParseResult { session, {} };

        if (endLine)
            return failure (errorAt (sourceName, *endLine, "the session has no point before its end: give " + std::string (pointExample)));

        return failure (sourceName + ": the session has no point in time: give " + pointExample);
    }

private:
    /** Reads one line; returns its mistake, or empty. */
    std::string readLine (const std::string& line, int number)
    {
        // Everything from # on is a comment. Without one, find gives npos and substr keeps the
        // whole line.
        auto words = splitWords (line.substr (0, line.find ('#')));

        if (words.empty())
            return {};

        // Blank lines and comments have returned by now, so they may still follow the end.
        if (endLine)
            return "nothing may follow the end (line " + std::to_string (*endLine) + ")";

        const auto time = parseTime (words.front());

        if (! time)
            return "a line starts with a time (90, 1:30 or 1:05:00), not \"" + printable (words.front()) + "\"";

        if (*time > longestSeconds)
            return "time " + printable (words.front()) + " is past " + formatTime (longestSeconds) + ": a session lasts at most 24 hours";

        // An equal time is allowed: settings may be spread over several lines at one time, and a
        // step needs a second point there. The word needs no escaping, since a time that was read
        // holds only digits, colons and a point.
        if (previousTime && *time < *previousTime)
            return "time " + words.front() + " is earlier than the line before (" + formatTime (*previousTime) + ")";

        words.erase (words.begin());
        LineReader reader (std::move (words));

        if (auto error = reader.read(); ! error.empty())
            return error;

        if (reader.saysNothing())
            return "a time needs a setting, a preset, a band, noise or end after it";

        // The whole line is checked before any of it is added, so a refused line leaves the
        // session unchanged.
        if (auto error = repeatedPointProblem (reader, *time); ! error.empty())
            return error;

        previousTime = *time;
        addPoints (reader, *time, number);
        return {};
    }

    /** Why a setting or a part of the noise on this line would say nothing, being given at its
        time already, or empty.
    */
    std::string repeatedPointProblem (const LineReader& reader, double time) const
    {
        for (auto setting : allSettings)
            if (reader.values[static_cast<std::size_t> (setting)])
                if (auto error = repeatedPointProblem (session.pointsOf (setting), time, reader.jump, true, nameOf (setting)); ! error.empty())
                    return error;

        // A colour is checked as a jump that nothing glides to, whatever the line says, so a
        // second colour at one time is always refused.
        if (reader.noiseColour)
            if (auto error = repeatedPointProblem (session.noisePointsOf (NoisePart::colour), time, true, false, "noise colour"); ! error.empty())
                return error;

        if (reader.noiseDb)
            return repeatedPointProblem (session.noisePointsOf (NoisePart::level), time, reader.jump, true, "noise level");

        return {};
    }

    /** A track's points at one time: the first is glided to from the point before, a second
        steps from it (it is written with jump), and any other would never be heard. A colour
        does not glide, so only one of its points counts at a time.
    */
    static std::string repeatedPointProblem (const std::vector<Point>& track, double time, bool jump, bool glides, const std::string& name)
    {
        const auto firstGiven = std::find_if (track.begin(), track.end(), [time] (const Point& point)
                                              { return point.line > 0 && point.seconds == time; });

        if (firstGiven == track.end())
            return {};

        // Lines come in time order, so every point from the first one found to the track's end
        // lies at this same time.
        const auto timesGiven = track.end() - firstGiven;
        // The first point is heard only if the track glides to it. For "1:00 beat 10", "2:00 beat
        // 6" and "2:00 beat 12 jump", the beat glides to 6 and steps to 12, so both count. A point
        // that starts the track, or is a jump itself, would simply be replaced by the second.
        const auto glidedTo = glides && firstGiven != track.begin() && ! firstGiven->jump;
        const auto given = name + " is given at " + formatTime (time) + " already ";

        if (timesGiven > 1)
            return given + "(lines " + std::to_string (firstGiven->line) + " and " + std::to_string (track.back().line) + ")";

        if (! glidedTo)
            return given + "(line " + std::to_string (firstGiven->line) + ")";

        if (! jump)
            return given + "(line " + std::to_string (firstGiven->line) + "): to step there from it, write jump on this line";

        return {};
    }

    void addPoints (const LineReader& reader, double time, int number)
    {
        // An end adds no point, so a text with nothing but an end is still refused as having none.
        if (reader.end)
        {
            session.setEnd (time);
            endLine = number;
            return;
        }

        for (auto setting : allSettings)
        {
            if (const auto value = reader.values[static_cast<std::size_t> (setting)])
            {
                session.addPoint (setting, Point { time, *value, reader.jump, number });
                ++numPoints;
            }
        }

        // A colour cannot glide: it always switches at its point.
        if (reader.noiseColour)
        {
            session.addNoisePoint (NoisePart::colour, Point { time, (double) *reader.noiseColour, true, number });
            ++numPoints;
        }

        if (reader.noiseDb)
        {
            session.addNoisePoint (NoisePart::level, Point { time, *reader.noiseDb, reader.jump, number });
            ++numPoints;
        }
    }

    static ParseResult failure (const std::string& error) { return ParseResult { std::nullopt, error }; }

    // A reference, so the name given to the constructor must outlive the reader.
    const std::string& sourceName;
    Session session;
    std::optional<double> previousTime;
    std::optional<int> endLine;
    int lineNumber = 0;
    int numPoints = 0;
};
} // namespace

ParseResult parse (std::string_view text, const std::string& sourceName)
{
    return SessionReader (sourceName).read (text);
}

namespace
{
/** Opens a file by its UTF-8 name to read bytes (Windows' fopen takes names in the ANSI code page,
    which cannot hold every name).
*/
std::FILE* openToRead (const std::string& path)
{
#ifdef _WIN32
    return _wfopen (std::filesystem::u8path (path).c_str(), L"rb");
#else
    return std::fopen (path.c_str(), "rb");
#endif
}
} // namespace

ParseResult parseFile (const std::string& path)
{
    // The last field is set only when the file cannot be read, which keeps that case apart from a
    // file that was read but is no valid session.
    const ParseResult unreadable { std::nullopt, path + ": cannot read the file", true };
    // A unique_ptr does not call its deleter for null, so fclose is not called when the file did
    // not open.
    const std::unique_ptr<std::FILE, int (*) (std::FILE*)> file (openToRead (path), &std::fclose);

    if (file == nullptr)
        return unreadable;

    constexpr std::size_t largestFile = 16 << 20; // far more than a day of points
    std::string text;
    std::array<char, 65536> buffer;

    // fread gives 0 both at the end and on an error, so the loop stops either way and ferror tells
    // them apart afterwards.
    while (const auto numRead = std::fread (buffer.data(), 1, buffer.size(), file.get()))
    {
        // Checked before the bytes are added, so the text never grows beyond the limit; a file of
        // exactly 16 MB is still read.
        if (text.size() + numRead > largestFile)
            return ParseResult { std::nullopt, path + ": not a session file: larger than 16 MB" };

        text.append (buffer.data(), numRead);
    }

    // A folder opens, but reading it fails.
    if (std::ferror (file.get()) != 0)
        return unreadable;

    return parse (text, path);
}

namespace
{
bool isDigits (std::string_view text)
{
    // An empty text is refused, as all_of alone would accept it.
    return ! text.empty() && std::all_of (text.begin(), text.end(), [] (unsigned char c)
                                          { return std::isdigit (c) != 0; });
}

/** Digits with an optional fraction: "90", "12.5". */
bool isDecimal (std::string_view text)
{
    const auto point = text.find ('.');
    // A point needs digits on both sides, so ".5" and "5." are refused. So is "1.2.3", because
    // what follows its first point is not all digits.
    return point == std::string_view::npos ? isDigits (text) : isDigits (text.substr (0, point)) && isDigits (text.substr (point + 1));
}

/** The length of the printable character at the start of a text: a printable ASCII character or
    a whole UTF-8 sequence; 0 for a control character or a broken sequence.
*/
std::size_t printableLength (std::string_view text)
{
    // The text must not be empty.
    const auto lead = (unsigned char) text.front();

    if (lead < 0x80)
        return lead >= 0x20 && lead < 0x7f ? 1 : 0;

    // The first byte gives the length of the sequence. Bytes 80 to BF only continue one, C0 and C1
    // could only start needlessly long forms, and F5 and above lie past the last Unicode
    // character; they all give 0.
    const std::size_t length = lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                                                             : lead >= 0xf0 && lead < 0xf5   ? 4
                                                                                             : 0;

    if (length == 0 || text.size() < length)
        return 0;

    // Each further byte of a sequence has 10 as its top two bits.
    for (std::size_t i = 1; i < length; ++i)
        if (((unsigned char) text[i] & 0xc0) != 0x80)
            return 0;

    return length;
}

std::string hexEscaped (unsigned char byte)
{
    constexpr const char* digits = "0123456789ABCDEF";
    // The high four bits come first: byte 27 gives \x1B.
    return std::string ("\\x") + digits[byte >> 4] + digits[byte & 0x0f];
}

std::vector<std::string_view> splitFields (std::string_view text)
{
    std::vector<std::string_view> fields;

    // Each turn takes one field off the front. There is always at least one field, and it may be
    // empty: "1:30" gives "1" and "30", and ":30" gives an empty field and "30". The fields are
    // views into the caller's text.
    for (auto colon = text.find (':'); colon != std::string_view::npos; colon = text.find (':'))
    {
        fields.push_back (text.substr (0, colon));
        text.remove_prefix (colon + 1);
    }

    fields.push_back (text);
    return fields;
}
} // namespace

std::optional<double> parseTime (std::string_view text)
{
    const auto fields = splitFields (text);

    if (fields.size() > 3)
        return std::nullopt;

    double seconds = 0.0;

    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        const auto field = fields[i];
        const auto isLast = i + 1 == fields.size();

        // Only the seconds may have a fraction; a field after a colon starts with two digits below 60.
        if (! (isLast ? isDecimal (field) : isDigits (field)))
            return std::nullopt;

        const auto value = parseNumber (field);

        // The first field has no upper limit, so "90:00" is 5400 s. Later ones need exactly two
        // digits before any fraction and a value below 60: "1:05.5" passes, while "1:5", "1:005"
        // and "1:60" do not.
        if (! value || (i > 0 && (field.size() < 2 || ! isDigits (field.substr (0, 2)) || (field.size() > 2 && field[2] != '.') || *value >= 60.0)))
            return std::nullopt;

        // Each further field makes the sum so far sixty times larger: "1:05:00" goes from 1 to 65
        // to 3900.
        seconds = seconds * 60.0 + *value;
    }

    return seconds;
}

std::string formatTime (double seconds)
{
    seconds = std::clamp (seconds, 0.0, 1000.0 * longestSeconds); // whole seconds fit a long long
    const auto whole = static_cast<long long> (std::floor (seconds));
    const auto fraction = seconds - (double) whole;
    // 3725 s splits into 1 hour, 2 minutes and 5 seconds and is written "1:02:05". Minutes are
    // padded to two digits only after hours, so 65 s is "1:05".
    const auto hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;

    std::ostringstream stream;

    if (hours > 0)
        stream << hours << ":" << std::string (minutes < 10 ? "0" : "") << minutes;
    else
        stream << minutes;

    stream << ":" << std::string (secs < 10 ? "0" : "") << secs;

    // The small threshold keeps rounding noise in a computed time from counting as a fraction. A
    // fraction of 0.25 is written as ".25".
    if (fraction > 1.0e-9)
    {
        const auto decimals = formatNumber (std::round (fraction * 1000.0) / 1000.0);
        stream << decimals.substr (1); // drop the leading "0"
    }

    return stream.str();
}

std::optional<double> parseNumber (std::string_view text)
{
    const auto hasSign = ! text.empty() && (text.front() == '-' || text.front() == '+');

    // Checked before from_chars, which would also accept "inf", "nan" and exponents such as "1e3".
    // An empty text ends here too, so front() below has a character to look at.
    if (! isDecimal (text.substr (hasSign ? 1 : 0)))
        return std::nullopt;

    if (text.front() == '+') // from_chars takes no plus sign
        text.remove_prefix (1);

    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);

    // A run of digits too long for a double is reported as out of range by from_chars and gives no
    // value.
    if (error != std::errc() || end != text.data() + text.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::string printable (std::string_view text)
{
    constexpr std::size_t longest = 40;
    std::string result;

    // The limit is tested before each piece and a piece is added whole, so no character or escape
    // is cut in half. An escape takes four bytes, so the text can reach 43 bytes before the dots.
    for (std::size_t i = 0; i < text.size() && result.size() < longest;)
    {
        const auto length = printableLength (text.substr (i));

        if (length == 0)
        {
            // Only one byte is passed over, so reading picks up again at the next valid character
            // after a broken sequence.
            result += hexEscaped ((unsigned char) text[i]);
            ++i;
        }
        else
        {
            result.append (text.substr (i, length));
            i += length;
        }
    }

    return result.size() < longest ? result : result + "...";
}

//==============================================================================
namespace
{
/** "focus, relaxation, meditation" */
std::string presetWordsText()
{
    std::string text;

    for (const auto& preset : plugin_facts::presetTable)
        text += (text.empty() ? "" : ", ") + std::string (preset.word);

    return text;
}

/** "preset, baseFreq, binauralFreq, levelDb" */
std::string parameterIdsText()
{
    std::string text = plugin_facts::presetId;

    for (const auto& parameter : plugin_facts::floatParameters)
        text += ", " + std::string (parameter.id);

    return text;
}

std::optional<ParameterValue> parsePreset (std::string_view valueText, const std::string& given, std::string& error)
{
    const auto word = lowerCase (valueText);
    const auto index = parseNumber (valueText);
    const auto& presets = plugin_facts::presetTable;

    // The number must be whole and within the table before it is cast to an index: "2" and "2.0"
    // choose the third preset, while "1.5" goes on to the words and fails there.
    if (index && *index == std::floor (*index) && *index >= 0.0 && *index < (double) presets.size())
        return ParameterValue { Setting::beat, presets[(std::size_t) *index].beatHz, (std::size_t) *index };

    // Words match in any case. The index is returned beside the beat, so the caller can tell which
    // preset was chosen.
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (word == presets[i].word)
            return ParameterValue { Setting::beat, presets[i].beatHz, i };

    error = given + " is not a preset: " + plugin_facts::presetId + " takes 0-" + std::to_string (presets.size() - 1) + " or " + presetWordsText();
    return std::nullopt;
}
} // namespace

std::optional<ParameterValue> parseParameter (std::string_view parameterId, std::string_view valueText, std::string& error)
{
    const auto given = std::string (parameterId) + "=" + std::string (valueText);

    if (parameterId == plugin_facts::presetId)
        return parsePreset (valueText, given, error);

    for (auto setting : allSettings)
    {
        // Ids must match exactly, including their case, unlike the words of a session line.
        if (parameterId != parameterOf (setting).id)
            continue;

        // No unit is accepted here, so "-18dB" is not a number although a session line would take
        // it.
        const auto value = parseNumber (valueText);

        if (! value)
        {
            error = given + " is not a number";
            return std::nullopt;
        }

        if (! parameterOf (setting).contains (*value))
        {
            error = given + " is out of range: " + std::string (parameterId) + " takes " + rangeText (setting);
            return std::nullopt;
        }

        // The empty last field tells a plain value from one that a preset gave.
        return ParameterValue { setting, *value, std::nullopt };
    }

    error = "unknown parameter \"" + std::string (parameterId) + "\": the parameters are " + parameterIdsText();
    return std::nullopt;
}
} // namespace session
