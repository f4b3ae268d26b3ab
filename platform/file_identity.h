#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace platform
{
/** What tells an existing file from every other: its volume and its number there; empty when
    the file (by its UTF-8 name) does not exist or cannot be asked.
*/
std::optional<std::pair<std::uint64_t, std::uint64_t>> fileIdentity (const std::string& path);
} // namespace platform
