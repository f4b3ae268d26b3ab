#include "session_writer.h"

#include "user_text.h"

#include <algorithm>
#include <charconv>
#include <iterator>

namespace session
{
namespace
{
/** The shortest decimal that reads back as the same double, without an exponent. */
std::string exactNumber (double value)
{
    std::array<char, 400> buffer {}; // a fixed-notation double is at most ~330 characters
    const auto result = std::to_chars (buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return std::string (buffer.data(), result.ptr);
}

/** "1:30" where that reads back as the same time, else the exact seconds ("90.0001"). */
std::string exactTime (double seconds)
{
    const auto readable = formatTime (seconds);
    return parseTime (readable) == seconds ? readable : exactNumber (seconds);
}

/** A track and the next of its points still to be written. */
struct TrackCursor
{
    const std::vector<Point>* points;
    std::size_t next = 0;

    bool hasPointAt (double seconds) const { return next < points->size() && (*points)[next].seconds == seconds; }
    const Point& current() const { return (*points)[next]; }
};

/** The points of one line: one at most from each track, all glided to or all jumped to. */
class Line
{
public:
    Line (double lineSeconds, bool lineJumps) : seconds (lineSeconds), jump (lineJumps) {}

    void add (Setting setting, double value)
    {
        words += "  " + std::string (nameOf (setting)) + " " + exactNumber (value) + " " + parameterOf (setting).unit;
    }

    void addNoise (const Point* colour, const Point* level)
    {
        words += "  noise";

        if (colour != nullptr)
            words += std::string (" ") + noise_and_fades::wordOf (static_cast<noise_and_fades::NoiseColour> (colour->value));

        if (level != nullptr)
            words += " " + exactNumber (level->value) + " " + noise_and_fades::noiseLevel.unit;
    }

    bool isEmpty() const { return words.empty(); }

    std::string text() const { return exactTime (seconds) + words + (jump ? "  jump" : "") + "\n"; }

private:
    double seconds;
    bool jump;
    std::string words;
};

/** Writes the points of every track in time order. At one time a track may hold a point glided
    to and then one jumped to: each such rank gets its lines, one for the points glided to and one
    for those jumped to. A colour always switches, so it rides on either line.
*/
class SessionWriter
{
public:
    explicit SessionWriter (const Session& s)
    {
        for (auto setting : allSettings)
            settings.push_back ({ &s.pointsOf (setting) });

        colour = { &s.noisePointsOf (NoisePart::colour) };
        level = { &s.noisePointsOf (NoisePart::level) };
    }

    std::string write()
    {
        std::string text;

        while (const auto time = nextTime())
            text += linesAt (*time);

        return text;
    }

private:
    std::optional<double> nextTime() const
    {
        std::optional<double> earliest;

        for (const auto* cursor : cursors())
            if (cursor->next < cursor->points->size())
                earliest = std::min (earliest.value_or (cursor->current().seconds), cursor->current().seconds);

        return earliest;
    }

    std::vector<const TrackCursor*> cursors() const
    {
        std::vector<const TrackCursor*> all { &colour, &level };

        for (const auto& cursor : settings)
            all.push_back (&cursor);

        return all;
    }

    /** The lines of one rank of the points at a time; the next rank follows until none is left. */
    std::string linesAt (double seconds)
    {
        std::string text;

        while (colour.hasPointAt (seconds) || level.hasPointAt (seconds)
               || std::any_of (settings.begin(), settings.end(), [seconds] (const auto& c)
                               { return c.hasPointAt (seconds); }))
        {
            Line glide (seconds, false), jump (seconds, true);

            for (std::size_t i = 0; i < settings.size(); ++i)
                if (settings[i].hasPointAt (seconds))
                    lineFor (settings[i].current(), glide, jump).add (allSettings[i], settings[i].current().value);

            const auto* colourPoint = colour.hasPointAt (seconds) ? &colour.current() : nullptr;
            const auto* levelPoint = level.hasPointAt (seconds) ? &level.current() : nullptr;

            if (levelPoint != nullptr)
                lineFor (*levelPoint, glide, jump).addNoise (colourPoint, levelPoint);
            else if (colourPoint != nullptr)
                glide.addNoise (colourPoint, nullptr);

            for (auto* cursor : { &colour, &level })
                cursor->next += cursor->hasPointAt (seconds) ? 1 : 0;

            for (auto& cursor : settings)
                cursor.next += cursor.hasPointAt (seconds) ? 1 : 0;

            for (const auto* line : { &glide, &jump })
                if (! line->isEmpty())
                    text += line->text();
        }

        return text;
    }

    static Line& lineFor (const Point& point, Line& glide, Line& jump) { return point.jump ? jump : glide; }

    std::vector<TrackCursor> settings;
    TrackCursor colour, level;
};
} // namespace

std::string write (const Session& s)
{
    auto text = SessionWriter (s).write();

    if (s.hasEnd())
        text += exactTime (s.lengthSeconds()) + "  end\n";

    return text;
}
} // namespace session
