/*
 * Converts times and numbers to and from text, and makes user text fit to quote in messages.
 * Reading is strict and layered: parseTime splits at the colons, checks the characters of a field
 * and hands it to parseNumber, which checks the form again before from_chars converts it. Text
 * that does not fit gives an empty optional, not a partial value. Writing rests on formatNumber,
 * which formatTime also uses for the fraction of a second.
 */
#include "user_text.h"

#include "timeline.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

namespace session
{
std::string lowerCase (std::string_view text)
{
    std::string result (text);
    // The parameter is an unsigned char because std::tolower is undefined for the negative values
    // a plain char can hold.
    std::transform (result.begin(), result.end(), result.begin(), [] (unsigned char c)
                    { return (char) std::tolower (c); });
    return result;
}

std::string formatNumber (double value)
{
    // A stream's default precision is six significant digits with no trailing zeros, so 7.50 gives
    // "7.5".
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

std::string rangeText (double minimum, double maximum, const std::string& unit)
{
    return formatNumber (minimum) + " to " + formatNumber (maximum) + " " + unit;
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
    // Both sides of the first point must be digits alone, which refuses "1.2.3" as well as ".5"
    // and "5.".
    return point == std::string_view::npos ? isDigits (text) : isDigits (text.substr (0, point)) && isDigits (text.substr (point + 1));
}

/** The length of the printable character at the start of a text: a printable ASCII character or
    a whole UTF-8 sequence; 0 for a control character or a broken sequence.
*/
std::size_t printableLength (std::string_view text)
{
    // The text must not be empty, since its first byte is read unchecked; printable() calls this
    // only while bytes remain.
    const auto lead = (unsigned char) text.front();

    if (lead < 0x80)
        return lead >= 0x20 && lead < 0x7f ? 1 : 0;

    // Bytes 0x80 to 0xbf only continue a sequence, 0xc0 and 0xc1 could only start overlong ASCII,
    // and 0xf5 upwards would pass U+10FFFF, so none of them may lead.
    const std::size_t length = lead >= 0xc2 && lead < 0xe0 ? 2 : lead >= 0xe0 && lead < 0xf0 ? 3
                                                             : lead >= 0xf0 && lead < 0xf5   ? 4
                                                                                             : 0;

    if (length == 0 || text.size() < length)
        return 0;

    for (std::size_t i = 1; i < length; ++i)
        if (((unsigned char) text[i] & 0xc0) != 0x80)
            return 0;

    return length;
}

std::string hexEscaped (unsigned char byte)
{
    constexpr const char* digits = "0123456789ABCDEF";
    return std::string ("\\x") + digits[byte >> 4] + digits[byte & 0x0f];
}

// The fields are views into the caller's text and must not outlive it. There is always at least
// one: "1:30" gives "1" and "30", while an empty text gives one empty field, which parseTime then
// refuses.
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

        const auto value = parseNumber (field);

        if (! value || (i > 0 && (field.size() < 2 || ! isDigits (field.substr (0, 2)) || (field.size() > 2 && field[2] != '.') || *value >= 60.0)))
            return std::nullopt;

        // Moves the total up one place per field: "1:05:00" runs 1, then 65, then 3900 seconds.
        seconds = seconds * 60.0 + *value;
    }

    return seconds;
}

std::string formatTime (double seconds)
{
    seconds = std::clamp (seconds, 0.0, 1000.0 * longestSeconds); // whole seconds fit a long long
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
        // The fraction is rounded to thousandths: 7.5 leaves 0.5, written "0.5" and appended as
        // ".5".
        const auto decimals = formatNumber (std::round (fraction * 1000.0) / 1000.0);
        stream << decimals.substr (1); // drop the leading "0"
    }

    return stream.str();
}

std::optional<double> parseNumber (std::string_view text)
{
    const auto hasSign = ! text.empty() && (text.front() == '-' || text.front() == '+');

    if (! isDecimal (text.substr (hasSign ? 1 : 0)))
        return std::nullopt;

    if (text.front() == '+') // from_chars takes no plus sign
        text.remove_prefix (1);

    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);

    // A number too large for a double comes back as an error, and the end must be reached so that
    // no tail is silently ignored.
    if (error != std::errc() || end != text.data() + text.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

std::string printable (std::string_view text)
{
    constexpr std::size_t longest = 40;
    std::string result;

    // The limit counts output bytes and is tested before a character is added, so no character or
    // escape is split: at 39 bytes a four-byte escape still goes in, making 43.
    for (std::size_t i = 0; i < text.size() && result.size() < longest;)
    {
        const auto length = printableLength (text.substr (i));

        if (length == 0)
        {
            result += hexEscaped ((unsigned char) text[i]);
            // Steps over one byte only, so a valid character right after a broken sequence is
            // still recognised.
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
} // namespace session
