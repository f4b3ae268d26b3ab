#pragma once

#include <optional>
#include <string>
#include <string_view>

/** Text that people write and read: the times and numbers of session files and command lines,
    and what messages quote back to them.
*/
namespace session
{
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

/** The text in lower case (ASCII letters only): words are not case-sensitive. */
std::string lowerCase (std::string_view text);

/** A number in its shortest form: "7.5", "-60", "0.5". */
std::string formatNumber (double value);

/** A range as messages give it: "-90 to 0 dB". */
std::string rangeText (double minimum, double maximum, const std::string& unit);
} // namespace session
