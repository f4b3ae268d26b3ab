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

/** The noise bed's RMS level in dBFS: its range and where it starts.

    The top keeps the bed alone below full scale. Uniform white noise peaks 4.8 dB above its RMS
    level; pink and brown noise are near Gaussian, and over an hour at 44.1 to 96 kHz their peaks
    reach 15.5 dB above it (a sample 18 dB above it is about 8 standard deviations out, which no
    night's listening comes near). At 0 dB, brown noise clipped about 30 % of its samples.
*/
struct NoiseLevel
{
    double minimum, maximum, defaultValue;
    const char* unit;

    constexpr bool contains (double value) const { return value >= minimum && value <= maximum; }
};

inline constexpr NoiseLevel noiseLevel { -90.0, -18.0, -40.0, "dB" };
} // namespace noise_and_fades
