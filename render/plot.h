#pragma once

#include "fades.h"
#include "plugin_facts.h"
#include "session.h"

#include <juce_graphics/juce_graphics.h>

namespace render
{
/** A picture of a session for people: the beat over time on the shaded brainwave bands with
    their names, below it the level with the fades, and the time along the bottom. 1200 x 600
    pixels, drawn in memory with JUCE's software renderer (no display needed).
*/
namespace plot
{
constexpr int width = 1200;
constexpr int height = 600;

/** The beat axis runs from 0 Hz at the bottom of its area to this at the top. */
constexpr double maximumBeatHz = plugin_facts::beat.maximum;

/** Where things go in the picture. */
struct Layout
{
    juce::Rectangle<int> beatArea; // beat 0-40 Hz, bands shaded
    juce::Rectangle<int> levelArea; // level -60-0 dB, fades included
    double lengthSeconds;

    float xForTime (double seconds) const;
    float yForBeat (double beatHz) const;
    float yForLevel (double levelDb) const;
};

Layout layoutFor (double lengthSeconds);

/** The shading of each band, in the order of plugin_facts::bands. */
juce::Colour bandColour (std::size_t bandIndex);

const juce::Colour beatCurveColour { 0xffd81b60 };
const juce::Colour levelCurveColour { 0xff1e88e5 };
const juce::Colour backgroundColour { 0xffffffff };

juce::Image draw (const session::Session&, double lengthSeconds, const noise_and_fades::Fades&, double sampleRate);

/** Writes an image as PNG; false when the file cannot be written. */
bool writePng (const juce::Image&, const juce::File&);
} // namespace plot
} // namespace render
