/*
 * Shows how far a render has come on one terminal line that is redrawn in place. update() decides
 * whether a redraw is due, draw() works out the figures and fittedLine() makes them fit the
 * terminal. finish() has to come after the last update(), as it ends the line.
 */
#include "progress_bar.h"

#include "console.h"
#include "user_text.h"

#include <cmath>
#include <ostream>

namespace render
{
ProgressBar::ProgressBar (std::ostream& stream, juce::int64 totalSamples, double sampleRate, bool enabled)
    : err (stream), total (totalSamples), rate (sampleRate), shown (enabled && platform::standardErrorIsTerminal())
{
}

void ProgressBar::update (juce::int64 done)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // lastDrawn changes only when the line is drawn, so skipped calls do not put off the next
    // redraw.
    if (! shown || now - started < 1000.0 || now - lastDrawn < 100.0)
        return;

    lastDrawn = now;
    draw (done, (now - started) / 1000.0);
    drawn = true;
}

void ProgressBar::finish()
{
    if (drawn)
    {
        draw (total, (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        err << "\n";
    }
}

void ProgressBar::draw (juce::int64 done, double elapsed)
{
    const auto fraction = (double) done / (double) total;
    // Speed is seconds of audio per second elapsed: 100 s rendered in 10 s is 10x, and 200 s still
    // to do then take 20 s.
    const auto speed = (double) done / rate / std::max (elapsed, 1.0e-3);
    const auto left = speed > 0.0 ? (double) (total - done) / rate / speed : 0.0;
    const std::vector<std::string> details { std::to_string (juce::roundToInt (fraction * 100.0)) + "%",
                                             session::formatTime (std::round (elapsed)) + " elapsed",
                                             session::formatTime (std::round (left)) + " left",
                                             std::to_string (juce::roundToInt (speed)) + "x real time" };

    // Spaces clear what a longer line drawn before left at the end.
    const auto line = fittedLine (fraction, details, platform::terminalColumns() - 1);
    err << "\r" << line << std::string (longestDrawn - std::min (longestDrawn, line.size()), ' ') << std::flush;
    longestDrawn = std::max (longestDrawn, line.size());
}

std::string ProgressBar::fittedLine (double fraction, const std::vector<std::string>& details, int width)
{
    constexpr int longestBar = 30, shortestBar = 10;

    for (auto kept = details.size(); kept > 0; --kept)
    {
        std::string text;

        for (std::size_t i = 0; i < kept; ++i)
            text += (i > 0 ? "  " : "") + details[i];

        // The 3 is for the brackets and the space. A text of 46 characters leaves a bar of 11 in
        // 60 columns; in 50 it leaves 1, so the last detail is dropped and the sum is done again.
        const auto barWidth = std::min (longestBar, width - (int) text.size() - 3);

        if (barWidth >= shortestBar)
        {
            const auto filled = (std::size_t) (fraction * barWidth);
            return "[" + std::string (filled, '#') + std::string ((std::size_t) barWidth - filled, '.') + "] " + text;
        }
    }

    return details.front().substr (0, (std::size_t) std::max (0, width));
}
} // namespace render
