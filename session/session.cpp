#include "session.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace session
{
namespace
{
constexpr std::array<const char*, 3> settingNames { "beat", "tone", "level" };

/** The beat a preset's word ("focus") or a band's word ("theta") stands for. */
std::optional<double> beatOfWord (const std::string& word)
{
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
    std::transform (result.begin(), result.end(), result.begin(), [] (unsigned char c)
                    { return (char) std::tolower (c); });
    return result;
}

bool endsWith (const std::string& text, const std::string& ending)
{
    return text.size() >= ending.size() && text.compare (text.size() - ending.size(), ending.size(), ending) == 0;
}

/** A whole token as a finite number, or empty. */
std::optional<double> parseNumber (std::string_view text)
{
    if (text.empty())
        return std::nullopt;

    const std::string token (text);
    char* end = nullptr;
    const auto value = std::strtod (token.c_str(), &end);

    if (end != token.c_str() + token.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::string formatNumber (double value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

std::string rangeText (Setting setting)
{
    const auto& parameter = parameterOf (setting);
    return formatNumber (parameter.minimum) + " to " + formatNumber (parameter.maximum) + " " + parameter.unit;
}

std::vector<std::string> splitWords (std::string_view line)
{
    std::vector<std::string> words;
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
            const auto word = lowerCase (words[next++]);
            auto error = readWord (word);

            if (! error.empty())
                return error;
        }

        return {};
    }

    std::array<std::optional<double>, 3> values;
    bool jump = false;
    bool end = false;
    bool hasWords() const { return ! words.empty(); }

private:
    std::string readWord (const std::string& word)
    {
        if (word == "jump")
            return markOnce (jump, "jump given twice");

        if (word == "end")
            return words.size() == 1 ? markOnce (end, {}) : "end stands alone on its line";

        for (auto setting : allSettings)
            if (word == nameOf (setting))
                return readValue (setting);

        if (const auto beat = beatOfWord (word))
            return store (Setting::beat, *beat, word);

        return "unknown word \"" + words[next - 1] + "\"";
    }

    static std::string markOnce (bool& flag, const std::string& errorIfMarked)
    {
        if (flag)
            return errorIfMarked;

        flag = true;
        return {};
    }

    std::string readValue (Setting setting)
    {
        const auto name = std::string (nameOf (setting));
        const auto unit = lowerCase (parameterOf (setting).unit);

        if (next >= words.size())
            return name + " needs a value in " + parameterOf (setting).unit;

        auto text = lowerCase (words[next++]);
        const auto unitAttached = endsWith (text, unit);

        if (unitAttached)
            text.resize (text.size() - unit.size());

        const auto value = parseNumber (text);

        if (! value)
            return name + " needs a number, not \"" + words[next - 1] + "\"";

        if (! unitAttached && next < words.size() && lowerCase (words[next]) == unit)
            ++next;

        if (! parameterOf (setting).contains (*value))
            return name + " " + formatNumber (*value) + " is out of range: " + name + " takes " + rangeText (setting);

        return store (setting, *value, name);
    }

    std::string store (Setting setting, double value, const std::string& word)
    {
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
    for (auto setting : allSettings)
        fix (setting, parameterOf (setting).defaultValue);

    startsAtDefault.fill (true);
}

Session Session::fixed (const Values& values)
{
    Session session;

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
    const auto& track = pointsOf (setting);
    const auto after = std::upper_bound (track.begin(), track.end(), seconds, [] (double time, const Point& point)
                                         { return time < point.seconds; });

    if (after == track.begin())
        return track.front().value;

    const auto& from = *(after - 1);

    if (after == track.end() || after->jump)
        return from.value;

    const auto& to = *after;
    const auto position = (seconds - from.seconds) / (to.seconds - from.seconds);
    return from.value + (to.value - from.value) * position;
}

double Session::lengthSeconds() const
{
    if (endSeconds)
        return *endSeconds;

    double last = 0.0;

    for (const auto& track : tracks)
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
    assert (track.empty() || point.seconds >= track.back().seconds);

    // The start point holding the default gives way to a point at 0 s.
    if (startsAtDefault[(std::size_t) setting] && point.seconds <= 0.0)
        track.clear();

    startsAtDefault[(std::size_t) setting] = false;
    track.push_back (point);
}

void Session::fix (Setting setting, double value)
{
    trackOf (setting) = { Point { 0.0, value, false, 0 } };
    startsAtDefault[(std::size_t) setting] = false;
}

//==============================================================================
ParseResult parse (std::string_view text, const std::string& sourceName)
{
    Session session;
    std::optional<double> previousTime;
    std::optional<int> endLine;
    std::istringstream lines { std::string (text) };
    int lineNumber = 0;

    for (std::string line; std::getline (lines, line);)
    {
        ++lineNumber;
        auto words = splitWords (line.substr (0, line.find ('#')));

        if (words.empty())
            continue;

        const auto fail = [&] (const std::string& message)
        { return ParseResult { std::nullopt, errorAt (sourceName, lineNumber, message) }; };

        if (endLine)
            return fail ("nothing may follow the end (line " + std::to_string (*endLine) + ")");

        const auto time = parseTime (words.front());

        if (! time)
            return fail ("a line starts with a time (90, 1:30 or 1:05:00), not \"" + words.front() + "\"");

        if (previousTime && *time < *previousTime)
            return fail ("time " + words.front() + " is earlier than the line before (" + formatTime (*previousTime) + ")");

        words.erase (words.begin());
        LineReader reader (std::move (words));

        if (! reader.hasWords())
            return fail ("a time needs a setting, a preset, a band or end after it");

        if (const auto error = reader.read(); ! error.empty())
            return fail (error);

        previousTime = *time;

        if (reader.end)
        {
            session.setEnd (*time);
            endLine = lineNumber;
            continue;
        }

        for (auto setting : allSettings)
            if (const auto value = reader.values[static_cast<std::size_t> (setting)])
                session.addPoint (setting, Point { *time, *value, reader.jump, lineNumber });
    }

    return ParseResult { session, {} };
}

ParseResult parseFile (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);

    if (! file)
        return ParseResult { std::nullopt, path + ": cannot read the file" };

    std::ostringstream text;
    text << file.rdbuf();
    return parse (text.str(), path);
}

namespace
{
bool isDigits (std::string_view text)
{
    return ! text.empty() && std::all_of (text.begin(), text.end(), [] (unsigned char c)
                                          { return std::isdigit (c) != 0; });
}

/** Digits with an optional fraction: "90", "12.5". */
bool isDecimal (std::string_view text)
{
    const auto point = text.find ('.');
    return point == std::string_view::npos ? isDigits (text) : isDigits (text.substr (0, point)) && isDigits (text.substr (point + 1));
}

std::vector<std::string_view> splitFields (std::string_view text)
{
    std::vector<std::string_view> fields;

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

        const auto value = *parseNumber (field);

        if (i > 0 && (field.size() < 2 || ! isDigits (field.substr (0, 2)) || (field.size() > 2 && field[2] != '.') || value >= 60.0))
            return std::nullopt;

        seconds = seconds * 60.0 + value;
    }

    return seconds;
}

std::string formatTime (double seconds)
{
    const auto whole = static_cast<long long> (std::floor (seconds));
    const auto fraction = seconds - (double) whole;
    const auto hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;

    std::ostringstream stream;

    if (hours > 0)
        stream << hours << ":" << std::string (minutes < 10 ? "0" : "") << minutes;
    else
        stream << minutes;

    stream << ":" << std::string (secs < 10 ? "0" : "") << secs;

    if (fraction > 1.0e-9)
    {
        const auto decimals = formatNumber (std::round (fraction * 1000.0) / 1000.0);
        stream << decimals.substr (1); // drop the leading "0"
    }

    return stream.str();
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

    if (index && *index == std::floor (*index) && *index >= 0.0 && *index < (double) presets.size())
        return ParameterValue { Setting::beat, presets[(std::size_t) *index].beatHz };

    for (const auto& preset : presets)
        if (word == preset.word)
            return ParameterValue { Setting::beat, preset.beatHz };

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
        if (parameterId != parameterOf (setting).id)
            continue;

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

        return ParameterValue { setting, *value };
    }

    error = "unknown parameter \"" + std::string (parameterId) + "\": the parameters are " + parameterIdsText();
    return std::nullopt;
}
} // namespace session
