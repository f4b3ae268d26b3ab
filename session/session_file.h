#pragma once

#include "timeline.h"

#include <optional>
#include <string>
#include <string_view>

namespace session
{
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
} // namespace session
