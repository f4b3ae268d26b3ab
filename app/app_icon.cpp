#include "app_icon.h"

namespace
{
constexpr int iconSize = 64;
const juce::Colour backgroundColour { 0xff1e1e23 };
const juce::Colour leftColour { 0xff4fd1c5 };
const juce::Colour rightColour { 0xfff6ad55 };

juce::Path sineAcross (float cycles, float centreY, float amplitude)
{
    juce::Path path;
    const auto width = static_cast<float> (iconSize) - 16.0f;

    for (int x = 0; x <= static_cast<int> (width); ++x)
    {
        const auto phase = juce::MathConstants<float>::twoPi * cycles * static_cast<float> (x) / width;
        const juce::Point<float> point (8.0f + static_cast<float> (x), centreY - amplitude * std::sin (phase));

        if (x == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}
} // namespace

juce::Image appIcon()
{
    juce::Image image (juce::Image::ARGB, iconSize, iconSize, true);
    juce::Graphics g (image);

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (image.getBounds().toFloat(), 12.0f);

    const juce::PathStrokeType stroke (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    g.setColour (leftColour);
    g.strokePath (sineAcross (2.0f, 26.0f, 10.0f), stroke);
    g.setColour (rightColour);
    g.strokePath (sineAcross (2.5f, 40.0f, 10.0f), stroke);
    return image;
}
