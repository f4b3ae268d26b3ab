#pragma once

#include <array>
#include <optional>
#include <string_view>

/** The noise bed as plain data: its colours, their words and the range of its level, read by the
    session files, the command lines, the app's settings and the noise bed itself. Plain C++17
    without JUCE, so that the session library can include it.
*/
namespace noise_and_fades
{
enum class NoiseColour
{
    none,
    white,
    pink,
    brown
};

/** The words of the colours in session files, command lines and settings, in the order of
    NoiseColour: "off" is no noise.
*/
inline constexpr std::array<const char*, 4> noiseColourWords { "off", "white", "pink", "brown" };

/** The colour a word names (lower case), or empty. */
constexpr std::optional<NoiseColour> noiseColourNamed (std::string_view word)
{
    for (std::size_t i = 0; i < noiseColourWords.size(); ++i)
        if (word == noiseColourWords[i])
            return static_cast<NoiseColour> (i);

    return std::nullopt;
}

constexpr const char* wordOf (NoiseColour colour) { return noiseColourWords[static_cast<std::size_t> (colour)]; }

/** The noise bed's RMS level in dBFS: its range and where it starts. */
struct NoiseLevel
{
    double minimum, maximum, defaultValue;
    const char* unit;

    constexpr bool contains (double value) const { return value >= minimum && value <= maximum; }
};

inline constexpr NoiseLevel noiseLevel { -90.0, 0.0, -40.0, "dB" };
} // namespace noise_and_fades
