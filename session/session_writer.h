#pragma once

#include "timeline.h"

#include <string>

namespace session
{
/** Session text that parse() reads back to the same session: a line per point in time, the
    setting values as exact decimals with their units, and the end when the session has one.
    Comments and the layout of a file that was read are not kept.
*/
std::string write (const Session&);
} // namespace session
