#pragma once

#include <juce_core/juce_core.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace render
{
/** A progress line on stderr: percent, elapsed, time left and speed. Drawn only on a terminal,
    only once the render has taken a second, and at most ten times a second.
*/
class ProgressBar
{
public:
    /** enabled false (--quiet) draws nothing. */
    ProgressBar (std::ostream& stream, juce::int64 totalSamples, double sampleRate, bool enabled);

    /** Redraws the line for the samples done, when it is due. */
    void update (juce::int64 done);

    /** Draws the finished line and ends it, when one was drawn. */
    void finish();

private:
    void draw (juce::int64 done, double elapsed);

    /** The bar and as many of the details as fit in the width, the bar shortened first: a line
        longer than the terminal would wrap, and each redraw would start a new line.
    */
    static std::string fittedLine (double fraction, const std::vector<std::string>& details, int width);

    std::ostream& err;
    juce::int64 total;
    double rate;
    bool shown, drawn = false;
    std::size_t longestDrawn = 0;
    double started = juce::Time::getMillisecondCounterHiRes(), lastDrawn = 0.0;
};
} // namespace render
