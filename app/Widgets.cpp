/*
 * Draws the title row's cog, cross and pair of dots from the current size of each widget, with
 * colours taken from the palette or, for the dots, from public fields. The two buttons leave
 * clicks to juce::Button and only paint, while the dots pass a mouse release on themselves.
 */
#include "Widgets.h"
#include "LookAndFeel.h"

GearButton::GearButton() : juce::Button ("gear") {}

void GearButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Toggled on while the settings page is open.
    const auto colour = (shouldDrawButtonAsDown || getToggleState()) ? Palette::text
                      : shouldDrawButtonAsHighlighted                ? Palette::muted.brighter (0.3f)
                                                                     : Palette::muted;

    const auto area = getLocalBounds().toFloat().reduced (2.5f);
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const auto inner = 0.64f * radius;
    constexpr float halfTooth = 0.2356194f;   // 27 degrees of each 45 are tooth

    juce::Path cog;
    for (int i = 0; i < 8; ++i)
    {
        // Tooth 1 is centred at 45 degrees and spans 31.5 to 58.5; tooth 2 starts at 76.5, which
        // leaves a gap of 18 degrees.
        const auto a = (float) i * juce::MathConstants<float>::twoPi / 8.0f;
        // The last argument is the inner radius as a share of the outer one. It must match the
        // factor in inner, or the teeth would come away from the disc or run into it.
        cog.addPieSegment (cx - radius, cy - radius, 2.0f * radius, 2.0f * radius, a - halfTooth, a + halfTooth, 0.64f);
    }
    cog.addEllipse (cx - inner, cy - inner, 2.0f * inner, 2.0f * inner);

    g.setColour (colour);
    g.fillPath (cog);

    // The hole is painted over the cog, not cut out of it, so it blends in only on a surface of
    // the background colour.
    const auto hole = 0.28f * radius;
    g.setColour (Palette::background);
    g.fillEllipse (cx - hole, cy - hole, 2.0f * hole, 2.0f * hole);
}

CloseButton::CloseButton() : juce::Button ("close") {}

void CloseButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    if (shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown)
    {
        g.setColour (Palette::red.withAlpha (shouldDrawButtonAsDown ? 0.9f : 0.7f));
        g.fillRoundedRectangle (0.0f, 0.0f, width, height, 2.0f);
    }

    // Both insets are a third of the width.
    const auto inset = 0.33f * width;
    // Taking the same inset from all sides keeps the cross centred in a button that is not square:
    // 20 by 16 gives an inset of 6.6 and a cross of 6.8 by 2.8. The lower bound of zero covers a
    // button much wider than high.
    const juce::Rectangle<float> cross (inset, inset, juce::jmax (width - 0.66f * width, 0.0f),
                                        juce::jmax (height - 0.66f * width, 0.0f));

    g.setColour (shouldDrawButtonAsHighlighted ? Palette::white : Palette::muted);
    g.drawLine (juce::Line<float> (cross.getTopLeft(), cross.getBottomRight()), 1.3f);
    g.drawLine (juce::Line<float> (cross.getBottomLeft(), cross.getTopRight()), 1.3f);
}

// Both dots start in the off colour. The colours are plain fields, so whoever changes one must
// also call repaint().
StatusDots::StatusDots() : consoleColour (Palette::off), lv1Colour (Palette::off) {}

void StatusDots::paint (juce::Graphics& g)
{
    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f;

    g.setColour (consoleColour);
    // The dots keep their size whatever the component's: 6 across, centres 9 apart, with a gap of
    // 3 between them.
    g.fillEllipse (cx - 4.5f - 3.0f, cy - 3.0f, 6.0f, 6.0f);
    g.setColour (lv1Colour);
    g.fillEllipse (cx + 4.5f - 3.0f, cy - 3.0f, 6.0f, 6.0f);
}

void StatusDots::mouseUp (const juce::MouseEvent&)
{
    // Calling an empty std::function throws, so a release without a handler is ignored. JUCE sends
    // the release to the component that was pressed, even when the pointer has left it.
    if (onClick)
        onClick();
}
