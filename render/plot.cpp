/*
 * Draws a session as a picture and saves pictures as PNG. draw() gets one Layout from layoutFor()
 * and hands it to the helpers, so the bands, the axes and both curves share the same mapping from
 * seconds, hertz and decibels to pixels. Backgrounds and labels are painted before the curves,
 * because later painting covers earlier painting. The picture exists only in memory until
 * writePng() puts it in a file.
 */
#include "plot.h"

namespace render::plot
{
namespace
{
const juce::Colour textColour { 0xff263238 };
const juce::Colour gridColour { 0xffb0bec5 };
const juce::Colour fadeColour { 0xffeceff1 };

constexpr int leftMargin = 70;
constexpr int rightMargin = 170; // the band names stand beside their stripes
constexpr int topMargin = 50;
constexpr int gap = 40;
constexpr int levelHeight = 130;
constexpr int bottomMargin = 50;

// The bottom of the level axis, which has to be below zero: yForLevel() divides by its negation,
// and drawLevelArea() labels half of it as the middle of the axis.
constexpr double minimumLevelDb = plugin_facts::level.minimum;

/** A step between time labels that gives at most ten of them. */
double timeStep (double lengthSeconds)
{
    // The first step that divides the length into ten parts or fewer wins, so the list has to stay
    // in ascending order. For 1500 s, 120 gives 12.5 parts and is passed over, and 300 gives 5 and
    // is taken.
    for (const auto step : { 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0 })
        if (lengthSeconds / step <= 10.0)
            return step;

    // Beyond ten hours the step is a whole number of hours: 40000 s is 1.11 hours per tenth,
    // rounded up to 2, so a label every 7200 s.
    return std::ceil (lengthSeconds / 10.0 / 3600.0) * 3600.0;
}

// A typeface named, rather than the system's default sans-serif, so that every machine draws the
// same picture (scripts/install-deps.sh installs it).
constexpr const char* typefaceName = "DejaVu Sans";

juce::Font fontOfSize (float size)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (typefaceName, size, juce::Font::plain));
#else
    return juce::Font (typefaceName, size, juce::Font::plain);
#endif
}

void drawBands (juce::Graphics& g, const Layout& layout)
{
    const auto& bands = plugin_facts::bands;

    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        // Pixel rows count downwards, so the band's upper frequency gives the top of the
        // rectangle. The limit keeps a band that reaches past the axis inside the beat area, since
        // yForBeat() does not clamp.
        const auto top = layout.yForBeat (std::min (bands[i].upperHz, maximumBeatHz));
        const auto bottom = layout.yForBeat (bands[i].lowerHz);
        const auto area = juce::Rectangle<float> ((float) layout.beatArea.getX(), top, (float) layout.beatArea.getWidth(), bottom - top);
        g.setColour (bandColour (i));
        g.fillRect (area);

        g.setColour (textColour);
        g.setFont (fontOfSize (14.0f));
        g.drawText (bands[i].name, area.withX (area.getRight() + 10.0f).withWidth ((float) rightMargin - 10.0f).toNearestInt(), juce::Justification::centredLeft);
    }

    g.setColour (textColour);
    g.setFont (fontOfSize (13.0f));

    // The text box is 16 pixels high and starts 8 above the frequency's row, which centres the
    // label on it.
    const auto drawBeatLabel = [&] (double hz)
    { g.drawText (juce::String (hz, 0) + " Hz", 0, (int) layout.yForBeat (hz) - 8, leftMargin - 8, 16, juce::Justification::centredRight); };

    // Only lower edges are labelled here, so a frequency where two bands meet gets one label; the
    // top of the axis gets its own afterwards.
    for (const auto& band : bands)
        drawBeatLabel (band.lowerHz);

    drawBeatLabel (maximumBeatHz);
}

void drawLevelArea (juce::Graphics& g, const Layout& layout, const noise_and_fades::Fades& fades, double sampleRate)
{
    const auto area = layout.levelArea.toFloat();
    g.setColour (backgroundColour);
    g.fillRect (area);

    // The fades' spans, lightly shaded.
    const auto fadeEdge = [&] (double seconds)
    { return juce::jlimit (area.getX(), area.getRight(), layout.xForTime (seconds)); };
    // Both edges come from the fades' sample counts, turned into seconds: 480000 samples at 48000
    // Hz shade the first 10 s. The fade-out is counted back from the end, so one of no samples
    // starts at the right edge and shades nothing.
    const auto fadeInEnd = (double) fades.inSamples() / sampleRate;
    const auto fadeOutStart = layout.lengthSeconds - (double) fades.outSamples() / sampleRate;

    g.setColour (fadeColour);
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (area.getX(), area.getY(), fadeEdge (fadeInEnd), area.getBottom()));
    g.fillRect (juce::Rectangle<float>::leftTopRightBottom (fadeEdge (fadeOutStart), area.getY(), area.getRight(), area.getBottom()));

    g.setColour (gridColour);
    g.drawRect (area);

    g.setColour (textColour);
    g.setFont (fontOfSize (13.0f));

    for (const auto db : { 0.0, minimumLevelDb / 2.0, minimumLevelDb })
        g.drawText (juce::String (db, 0) + " dB", 0, (int) layout.yForLevel (db) - 8, leftMargin - 8, 16, juce::Justification::centredRight);

    g.drawText ("Level and fades", layout.levelArea.getX(), layout.levelArea.getY() - 22, 300, 20, juce::Justification::centredLeft);
}

void drawTimeAxis (juce::Graphics& g, const Layout& layout)
{
    const auto step = timeStep (layout.lengthSeconds);
    g.setFont (fontOfSize (13.0f));

    // The tolerance keeps the label at the very end when the length falls a rounding error short
    // of a multiple of the step.
    for (double t = 0.0; t <= layout.lengthSeconds + 1.0e-9; t += step)
    {
        const auto x = layout.xForTime (t);
        g.setColour (gridColour);
        g.drawVerticalLine ((int) x, (float) layout.levelArea.getBottom(), (float) layout.levelArea.getBottom() + 6.0f);

        g.setColour (textColour);
        g.drawText (session::formatTime (t), (int) x - 40, layout.levelArea.getBottom() + 8, 80, 18, juce::Justification::centred);
    }
}

/** A curve through the value at every pixel column. */
template <typename ValueAt>
juce::Path curveOf (const Layout& layout, ValueAt valueAt)
{
    juce::Path path;
    const auto columns = layout.beatArea.getWidth();

    // The loop includes the last column, so the curve has one point more than the area has pixel
    // columns and ends exactly at the full length.
    for (int column = 0; column <= columns; ++column)
    {
        const auto seconds = layout.lengthSeconds * column / columns;
        const auto point = juce::Point<float> ((float) layout.beatArea.getX() + (float) column, valueAt (seconds));

        if (column == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}
} // namespace

//==============================================================================
float Layout::xForTime (double seconds) const
{
    return (float) beatArea.getX() + (float) (seconds / lengthSeconds) * (float) beatArea.getWidth();
}

float Layout::yForBeat (double beatHz) const
{
    return (float) beatArea.getBottom() - (float) (beatHz / maximumBeatHz) * (float) beatArea.getHeight();
}

float Layout::yForLevel (double levelDb) const
{
    // The level is limited to the axis first, so silence lies on the bottom edge instead of
    // running out of the area. With a minimum of -60 dB, a level of -15 gives (-15 + 60) / 60 =
    // 0.75 of the height.
    const auto proportion = (juce::jlimit (minimumLevelDb, 0.0, levelDb) - minimumLevelDb) / -minimumLevelDb;
    return (float) levelArea.getBottom() - (float) proportion * (float) levelArea.getHeight();
}

Layout layoutFor (double lengthSeconds)
{
    // With the constants above, the plot is 1200 - 70 - 170 = 960 wide, the level area starts at
    // row 600 - 50 - 130 = 420, and the beat area gets 420 - 40 - 50 = 330 rows.
    const auto plotWidth = width - leftMargin - rightMargin;
    const auto levelTop = height - bottomMargin - levelHeight;
    const auto beatHeight = levelTop - gap - topMargin;
    // The lower limit on the length keeps xForTime() from dividing by zero.
    return { { leftMargin, topMargin, plotWidth, beatHeight }, { leftMargin, levelTop, plotWidth, levelHeight }, std::max (lengthSeconds, 1.0e-3) };
}

juce::Colour bandColour (std::size_t bandIndex)
{
    static const juce::Colour colours[] { juce::Colour (0xffd1c4e9), juce::Colour (0xffbbdefb), juce::Colour (0xffc8e6c9), juce::Colour (0xfffff9c4), juce::Colour (0xffffe0b2) };
    // An index past the last colour gets the last colour rather than reading beyond the array.
    return colours[std::min<std::size_t> (bandIndex, std::size (colours) - 1)];
}

juce::Image draw (const session::Session& session, double lengthSeconds, const noise_and_fades::Fades& fades, double sampleRate)
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (backgroundColour);

    const auto layout = layoutFor (lengthSeconds);
    drawBands (g, layout);
    drawLevelArea (g, layout, fades, sampleRate);
    drawTimeAxis (g, layout);

    g.setColour (textColour);
    g.setFont (fontOfSize (18.0f));
    g.drawText ("Beat frequency over the brainwave bands", leftMargin, 12, width - leftMargin - rightMargin, 26, juce::Justification::centredLeft);

    const auto beatCurve = curveOf (layout, [&] (double t)
                                    { return layout.yForBeat (session.valuesAt (t).beatHz); });
    g.setColour (beatCurveColour);
    g.strokePath (beatCurve, juce::PathStrokeType (3.0f));

    const auto levelCurve = curveOf (layout,
                                     [&] (double t)
                                     {
                                         // At the last column t is the whole length, whose sample
                                         // index is one past the end, so it is held at the last
                                         // sample: 479999 for 10 s at 48000 Hz.
                                         const auto fadeGain = fades.gainAt (std::min ((juce::int64) (t * sampleRate), (juce::int64) (lengthSeconds * sampleRate) - 1));
                                         // Gains in decibels add, so the fade is summed with the
                                         // session's level. A gain of zero has no finite decibel
                                         // value; -200 stands for it, and yForLevel() then draws
                                         // it at the bottom.
                                         return layout.yForLevel (session.valuesAt (t).levelDb + juce::Decibels::gainToDecibels (fadeGain, -200.0));
                                     });
    g.setColour (levelCurveColour);
    g.strokePath (levelCurve, juce::PathStrokeType (2.5f));
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream on an existing file continues at its end, so the old file has to go first
    // or the new picture would follow its bytes.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    if (stream.failedToOpen())
        return false;

    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream) && stream.getStatus().wasOk();
}
} // namespace render::plot
