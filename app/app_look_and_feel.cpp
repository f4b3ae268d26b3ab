/*
 * Colours the app's dialogs and draws its alert boxes. drawAlertBox paints outline, background,
 * icon and text in that order, and takes the icon's shape from iconOf as a single path. The text
 * starts right of the icon column when the alert has an icon, else at the box's left edge.
 */
#include "app_look_and_feel.h"

namespace
{
constexpr int iconColumnWidth = 80; // AlertWindow leaves this much room left of the text for the icon
constexpr float iconSize = 48.0f;
constexpr float cornerSize = 4.0f;

// JUCE 8 deprecates the constructor from height and style in favour of FontOptions, which earlier
// major versions lack.
juce::Font boldFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, juce::Font::bold));
#else
    return juce::Font (height, juce::Font::bold);
#endif
}
} // namespace

const juce::Colour AppLookAndFeel::dialogColour { 0xff26262d };
const juce::Colour AppLookAndFeel::focusColour { 0xfff2c94c };

AppLookAndFeel::AppLookAndFeel()
{
    setColour (juce::AlertWindow::backgroundColourId, dialogColour);
    setColour (juce::ResizableWindow::backgroundColourId, dialogColour);
}

juce::Path AppLookAndFeel::iconOf (juce::MessageBoxIconType type, juce::Rectangle<float> area)
{
    juce::Path icon;
    auto character = '!';

    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
        // Rounded before the character is added, so that only the triangle's corners change.
        icon = icon.createPathWithRoundedCorners (5.0f);
    }
    else
    {
        character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        icon.addEllipse (area);
    }

    // Sets the character below the middle, where a triangle is wider: at 48 pixels the top 7.2 are
    // left out and the font is 33.6 high.
    const auto textArea = area.withTrimmedTop (area.getHeight() * 0.15f);
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (boldFont (area.getHeight() * 0.7f), juce::String::charToString (character), textArea.getX(), textArea.getY(), textArea.getWidth(), textArea.getHeight(), juce::Justification::centred, 1);
    glyphs.createPath (icon);
    // Even-odd filling leaves the character as a hole in the shape, through which the box's
    // background shows; non-zero winding could fill it in.
    icon.setUsingNonZeroWinding (false);
    return icon;
}

void AppLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    // The inset of one pixel leaves a rim of the outline uncovered.
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    auto textLeft = bounds.getX();

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const auto warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        // Centred in its column: (80 - 48) / 2 puts it 16 pixels from the left.
        const juce::Rectangle<float> iconArea ((static_cast<float> (iconColumnWidth) - iconSize) / 2.0f, 24.0f, iconSize, iconSize);
        g.setColour (warning ? juce::Colour (0xccff5a1f) : juce::Colour (0xff00b0b9).withAlpha (0.6f));
        g.fillPath (iconOf (alert.getAlertType(), iconArea));
        textLeft += iconColumnWidth;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<int> (textLeft, 30, bounds.getWidth(), bounds.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
}
