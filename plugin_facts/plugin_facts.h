#pragma once

#include <array>
#include <limits>

/** What Kestrova is, as plain data: its parameters with their ranges and defaults, its presets
    and the brainwave bands its window names. The processor builds its parameters from it, the
    window its preset box and band readout, and the session library its words and ranges; tests
    read it too. Plain C++17 without JUCE, so that every target can include it.
*/
namespace plugin_facts
{
/** A float parameter: its ID, its name in the host, its range and where it starts. Values snap
    to the interval; the normalised position of a value v is ((v - minimum) / (maximum - minimum))
    raised to the power skew.
*/
struct FloatParameter
{
    const char* id;
    const char* name;
    const char* unit;
    float minimum, maximum, interval, skew, defaultValue;

    constexpr bool contains (double value) const { return value >= (double) minimum && value <= (double) maximum; }
};

inline constexpr FloatParameter tone { "baseFreq", "Tone (Hz)", "Hz", 100.0f, 500.0f, 1.0f, 0.6f, 200.0f };
inline constexpr FloatParameter beat { "binauralFreq", "Binaural (Hz)", "Hz", 0.5f, 40.0f, 0.1f, 1.0f, 20.0f };
inline constexpr FloatParameter level { "levelDb", "Level (dB)", "dB", -60.0f, 0.0f, 0.1f, 1.0f, -24.0f };

/** The float parameters in the order the host lists them, after the preset. */
inline constexpr std::array<FloatParameter, 3> floatParameters { tone, beat, level };

//==============================================================================
/** One entry of the preset box: its name, the beat it selects, and its word on command lines
    and in session files.
*/
struct Preset
{
    const char* name;
    float beatHz;
    const char* word;
};

inline constexpr const char* presetId = "preset";
inline constexpr const char* presetName = "Preset";

/** The index of a preset is the "preset" choice index and the preset box's item index. */
inline constexpr std::array<Preset, 3> presetTable { {
    { "Focus (Beta 20 Hz)", 20.0f, "focus" },
    { "Relaxation (Alpha 10 Hz)", 10.0f, "relaxation" },
    { "Meditation (Theta 6 Hz)", 6.0f, "meditation" },
} };

inline constexpr int defaultPresetIndex = 0;

//==============================================================================
/** A brainwave band of beat frequencies as the window names it, with its word in session files
    and the typical beat that word stands for.
*/
struct Band
{
    const char* name;
    double lowerHz; // inclusive: an edge belongs to the band above it
    double upperHz; // exclusive
    const char* word;
    double typicalBeatHz;
};

inline constexpr std::array<Band, 5> bands { {
    { "Delta - deep sleep", 0.0, 4.0, "delta", 2.0 },
    { "Theta - meditation", 4.0, 8.0, "theta", 6.0 },
    { "Alpha - calm", 8.0, 13.0, "alpha", 10.0 },
    { "Beta - focus", 13.0, 30.0, "beta", 20.0 },
    { "Gamma", 30.0, std::numeric_limits<double>::infinity(), "gamma", 40.0 },
} };

/** The band a beat frequency lies in. */
constexpr const Band& bandOf (double beatHz)
{
    for (const auto& band : bands)
        if (beatHz < band.upperHz)
            return band;

    return bands.back();
}
} // namespace plugin_facts
