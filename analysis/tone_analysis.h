#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>

/** Measurements of a rendered sine: frequency by interpolated zero crossings, and peak level. */
namespace tone_analysis
{
/** The frequency of a steady sine, from the first to the last rising zero crossing, each
    located by linear interpolation between the samples around it. Resolves a pure sine of
    a second or more to well below 0.001 Hz. Empty when fewer than two crossings exist.
*/
inline std::optional<double> measureFrequency (const float* samples, std::size_t numSamples, double sampleRate)
{
    std::optional<double> firstCrossing;
    double lastCrossing = 0.0;
    int cycles = -1;

    for (std::size_t i = 1; i < numSamples; ++i)
    {
        const double before = samples[i - 1];
        const double after = samples[i];

        if (before < 0.0 && after >= 0.0)
        {
            const auto crossing = static_cast<double> (i - 1) + before / (before - after);

            if (! firstCrossing)
                firstCrossing = crossing;

            lastCrossing = crossing;
            ++cycles;
        }
    }

    if (cycles < 1)
        return std::nullopt;

    return cycles * sampleRate / (lastCrossing - *firstCrossing);
}

inline float peakLevel (const float* samples, std::size_t numSamples)
{
    float peak = 0.0f;

    for (std::size_t i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));

    return peak;
}
} // namespace tone_analysis
