/*
 * Turns the text of a session file into a Session of timed points, or into one message that names
 * the source and, where one is at fault, the line. parseFile loads the bytes and passes them to
 * parse, which runs a new SessionReader over them. For each line the reader takes the time itself,
 * gives the other words to a LineReader, checks the result against the points already stored and
 * only then adds new ones. Errors travel up as strings, where empty means success, and the first
 * one ends the reading.
 */
#include "session_file.h"

#include "files.h"
#include "user_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <sstream>

namespace session
{
namespace
{
/** The beat a preset's word ("focus") or a band's word ("theta") stands for. */
std::optional<double> beatOfWord (const std::string& word)
{
    // Words are compared exactly, so callers pass them in lower case. Presets are searched first
    // and win over a band with the same word.
    for (const auto& preset : plugin_facts::presetTable)
        if (word == preset.word)
            return preset.beatHz;

    for (const auto& band : plugin_facts::bands)
        if (word == band.word)
            return band.typicalBeatHz;

    return std::nullopt;
}

bool endsWith (const std::string& text, const std::string& ending)
{
    // The size test must come first: with a longer ending the unsigned subtraction would wrap
    // round and compare would throw.
    return text.size() >= ending.size() && text.compare (text.size() - ending.size(), ending.size(), ending) == 0;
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

std::vector<std::string> splitWords (std::string_view line)
{
    std::vector<std::string> words;
    // Extraction splits on any run of white space, so tabs and the carriage return of a Windows
    // line ending vanish too.
    std::istringstream stream { std::string (line) };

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
            // next moves past the word before readWord runs, so the readers find their value at
            // words[next] and the word itself at words[next - 1].
            const auto word = lowerCase (words[next++]);
            auto error = readWord (word);

            if (! error.empty())
                return error;
        }

        return {};
    }

    // Indexed by the Setting cast to a number. An empty slot means that the line doesn't name that
    // setting.
    std::array<std::optional<double>, 3> values;
    std::optional<noise_and_fades::NoiseColour> noiseColour;
    std::optional<double> noiseDb;
    bool jump = false;
    bool end = false;

    /** True when the line gives no setting, noise or end: a time alone, or with only jump. */
    bool saysNothing() const
    {
        // jump is left out on purpose: alone it changes no value, so a line such as "1:00 jump"
        // counts as saying nothing.
        return ! end && ! noiseColour && ! noiseDb && std::none_of (values.begin(), values.end(), [] (const auto& value)
                                                                    { return value.has_value(); });
    }

private:
    std::string readWord (const std::string& word)
    {
        if (word == "jump")
            return markOnce (jump, "jump given twice");

        // The count covers the whole line, so both "jump end" and "end jump" are refused. As the
        // only word, end can't be marked twice, which is why its error text is empty.
        if (word == "end")
            return words.size() == 1 ? markOnce (end, {}) : "end stands alone on its line";

        for (auto setting : allSettings)
            if (word == nameOf (setting))
                return readValue (setting);

        if (word == "noise")
            return readNoise();

        // A preset or band fills the same slot as beat, so a line that gives both a preset and
        // "beat 10" is refused by store.
        if (const auto beat = beatOfWord (word))
            return store (Setting::beat, *beat, word);

        return "unknown word \"" + printable (words[next - 1]) + "\"";
    }

    // Sets the flag the first time and returns errorIfMarked after that, leaving the flag set.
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
        // The unit is matched in lower case but cut from the original word, so "-42DB" becomes
        // "-42". This relies on lowerCase keeping the length.
        const auto unitAttached = endsWith (lowerCase (written), unit);

        if (unitAttached)
            written.resize (written.size() - unit.size());

        const auto value = parseNumber (written);

        if (! value)
            return std::nullopt;

        // Nothing is taken until the number has parsed, so after a failure callers can still quote
        // words[next].
        ++next;

        // A separate unit is skipped only if none was attached: "-42 dB" takes two words, while in
        // "-42dB dB" the second dB is left to be read as a word of its own.
        if (! unitAttached && next < words.size() && lowerCase (words[next]) == unit)
            ++next;

        return Number { *value, written };
    }

    // Checks for a missing value before calling takeNumber, whose empty result would otherwise not
    // tell a missing word from a wrong one, and words[next] would be out of bounds in the message.
    std::string readValue (Setting setting)
    {
        const auto name = std::string (nameOf (setting));

        if (next >= words.size())
            return name + " needs a value in " + parameterOf (setting).unit;

        const auto number = takeNumber (parameterOf (setting).unit);

        if (! number)
            return name + " needs a number, not \"" + printable (words[next]) + "\"";

        if (! parameterOf (setting).contains (number->value))
            return name + " " + printable (number->written) + " is out of range: " + name + " takes " + rangeText (setting);

        return store (setting, number->value, name);
    }

    /** "noise" and a colour, a level or both: "noise pink", "noise -42 dB", "noise brown -42 dB". */
    std::string readNoise()
    {
        using noise_and_fades::noiseLevel;

        // Colour and level must share one "noise": "noise pink noise -42 dB" is refused, though it
        // repeats neither part.
        if (noiseColour || noiseDb)
            return "noise given a second time on this line";

        // The assignment inside the condition is intended: it stores the colour, or leaves it
        // empty if the word isn't one, and the word is then tried as a level. A colour after the
        // level is not looked for here.
        if (next < words.size())
            if ((noiseColour = noise_and_fades::noiseColourNamed (lowerCase (words[next]))))
                ++next;

        // takeNumber also copes with having no words left, so a bare "noise" reaches the error
        // below.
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
        // Each setting has one slot per line, whichever word filled it; word is only used to name
        // the culprit in the message.
        auto& slot = values[static_cast<std::size_t> (setting)];

        if (slot)
            return word + " sets the " + nameOf (setting) + " a second time on this line";

        slot = value;
        return {};
    }

    std::vector<std::string> words;
    // Index of the first word not yet taken.
    std::size_t next = 0;
};

std::string errorAt (const std::string& sourceName, int line, const std::string& message)
{
    return sourceName + ":" + std::to_string (line) + ": " + message;
}

//==============================================================================
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

const char* const pointExample = "a time and a setting, for example 0:00 beat 10";

/** Reads a session's text line by line; the first mistake ends the reading. */
class SessionReader
{
public:
    explicit SessionReader (const std::string& source) : sourceName (source) {}

    ParseResult read (std::string_view text)
    {
        // Left in place, the mark would stick to the first word of the file and a time there would
        // not parse.
        if (text.substr (0, byteOrderMark.size()) == byteOrderMark)
            text.remove_prefix (byteOrderMark.size());

        std::istringstream lines { std::string (text) };

        // Blank and comment lines are counted too, so the number in a message matches what an
        // editor shows.
        for (std::string line; std::getline (lines, line);)
            if (auto error = readLine (line, ++lineNumber); ! error.empty())
                return failure (errorAt (sourceName, lineNumber, error));

        // An end line adds no point, so a text with only an end fails below with a message of its
        // own.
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
        // Everything from the first # is a comment. Without one, find returns npos and substr
        // keeps the whole line.
        auto words = splitWords (line.substr (0, line.find ('#')));

        if (words.empty())
            return {};

        // Tested after the check for empty lines, so blank lines and comments may still follow the
        // end.
        if (endLine)
            return "nothing may follow the end (line " + std::to_string (*endLine) + ")";

        const auto time = parseTime (words.front());

        if (! time)
            return "a line starts with a time (90, 1:30 or 1:05:00), not \"" + printable (words.front()) + "\"";

        if (*time > longestSeconds)
            return "time " + printable (words.front()) + " is past " + formatTime (longestSeconds) + ": a session lasts at most 24 hours";

        // An equal time is allowed, since two points at one time are how a track steps.
        if (previousTime && *time < *previousTime)
            return "time " + words.front() + " is earlier than the line before (" + formatTime (*previousTime) + ")";

        words.erase (words.begin());
        LineReader reader (std::move (words));

        if (auto error = reader.read(); ! error.empty())
            return error;

        if (reader.saysNothing())
            return "a time needs a setting, a preset, a band, noise or end after it";

        // Must run before addPoints, or the line would find its own points in the session and be
        // refused as a repeat.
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

        // Colour and level are separate tracks, so two lines at one time may each give one of
        // them. Passing glides as false refuses any second colour at the same time.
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
        // Lines are numbered from 1, so a point without a positive line was not written in this
        // text and doesn't count as given.
        const auto firstGiven = std::find_if (track.begin(), track.end(), [time] (const Point& point)
                                              { return point.line > 0 && point.seconds == time; });

        if (firstGiven == track.end())
            return {};

        // Counts every point from the first one at this time to the end of the track, which holds
        // because line times never decrease.
        const auto timesGiven = track.end() - firstGiven;
        // A second point is useful only if the first is the target of a glide. After "0:00 beat
        // 10" and "1:00 beat 6", the line "1:00 beat 12 jump" is accepted: the beat glides to 6,
        // then steps to 12. A third beat at 1:00 is refused, as timesGiven is then 2.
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
        // Returning early loses nothing, because LineReader accepts end only when it is alone on
        // its line.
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
                // One jump on a line applies to every setting on it and to the noise level.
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

    // Held by reference, so the caller's string must outlive the reader.
    const std::string& sourceName;
    Session session;
    std::optional<double> previousTime;
    // Also serves as the sign that the end has been read.
    std::optional<int> endLine;
    int lineNumber = 0;
    int numPoints = 0;
};
} // namespace

ParseResult parse (std::string_view text, const std::string& sourceName)
{
    return SessionReader (sourceName).read (text);
}

ParseResult parseFile (const std::string& path)
{
    // The third field is set to true only for a file that can't be opened or read, which sets this
    // apart from a file that is too large or has mistakes in its text.
    const ParseResult unreadable { std::nullopt, path + ": cannot read the file", true };
    // Closes the file on every return below; unique_ptr doesn't call fclose when opening gave
    // null.
    const std::unique_ptr<std::FILE, int (*) (std::FILE*)> file (platform::openToRead (path), &std::fclose);

    if (file == nullptr)
        return unreadable;

    constexpr std::size_t largestFile = 16 << 20; // far more than a day of points
    std::string text;
    std::array<char, 65536> buffer;

    while (const auto numRead = std::fread (buffer.data(), 1, buffer.size(), file.get()))
    {
        // Tested before appending, so text never grows past the limit; a file of exactly 16 MB
        // still passes.
        if (text.size() + numRead > largestFile)
            return ParseResult { std::nullopt, path + ": not a session file: larger than 16 MB" };

        text.append (buffer.data(), numRead);
    }

    // A folder opens, but reading it fails.
    if (std::ferror (file.get()) != 0)
        return unreadable;

    return parse (text, path);
}
} // namespace session
