#include "LookAndFeel.h"

#include <cmath>

namespace
{
    constexpr float disabledAlpha = 0.4f;
    constexpr float disabledComboAlpha = 0.5f;

    // The widget's rectangle inset by half a pixel, so 1 px outlines fall on whole pixels.
    juce::Rectangle<float> insetBounds (int width, int height)
    {
        return { 0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0) };
    }

    float verticalCentre (int height)
    {
        return 0.5f + (float) (height - 1) / 2.0f;
    }

    // A point at radius rho and knob angle a, clockwise from 12 o'clock.
    juce::Point<float> onCircle (float cx, float cy, float rho, float angle)
    {
        const auto a = angle - juce::MathConstants<float>::halfPi;
        return { cx + rho * std::cos (a), cy + rho * std::sin (a) };
    }
}

juce::String defaultSansTypefaceName()
{
    // Looked up once: fonts installed while the program runs are not seen anyway.
    static const juce::String name = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        for (const char* face : { "Segoe UI", "Liberation Sans" })
            if (installed.contains (face, true))
                return juce::String (face);

        // Neither is installed: the face the framework itself picks for a default font.
        return juce::Font::getDefaultTypefaceForFont (juce::Font())->getName();
    }();

    return name;
}

juce::String defaultMonospacedTypefaceName()
{
    static const juce::String name = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        // Windows' own and Debian's (DejaVu, which the framework picks first there); Wine has
        // neither, and would substitute a proportional face.
        for (const char* face : { "Lucida Console", "DejaVu Sans Mono", "Liberation Mono" })
            if (installed.contains (face, true))
                return juce::String (face);

        return juce::Font::getDefaultMonospacedFontName();
    }();

    return name;
}

juce::Font makeUiFont (float height, int styleFlags)
{
    return juce::Font (height, styleFlags);
}

juce::Font makeBoldFont (float height)
{
    return juce::Font (height).withTypefaceStyle ("Bold").withExtraKerningFactor (0.03f);
}

juce::Font makeMonospacedFont (float height, int styleFlags)
{
    return juce::Font (defaultMonospacedTypefaceName(), height, styleFlags);
}

CustomLookAndFeel::CustomLookAndFeel()
{
    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::ComboBox::backgroundColourId, Palette::control);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, Palette::outline);
    setColour (juce::ComboBox::arrowColourId, Palette::muted);
    setColour (juce::TextButton::buttonColourId, Palette::control);
    setColour (juce::TextButton::buttonOnColourId, Palette::accent);
    setColour (juce::TextButton::textColourOffId, Palette::text);
    setColour (juce::TextButton::textColourOnId, Palette::white);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::TextEditor::backgroundColourId, Palette::control);
    setColour (juce::TextEditor::textColourId, Palette::text);
    setColour (juce::TextEditor::highlightColourId, Palette::accent.withAlpha ((juce::uint8) 0x66));
    setColour (juce::TextEditor::outlineColourId, Palette::outline);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::accent);
    setColour (juce::CaretComponent::caretColourId, Palette::text);
    setColour (juce::PopupMenu::backgroundColourId, Palette::card);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::headerTextColourId, Palette::dim);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::accentDark);
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::white);
    setColour (juce::ScrollBar::thumbColourId, Palette::raised);
    setColour (juce::TooltipWindow::backgroundColourId, Palette::control);
    setColour (juce::TooltipWindow::textColourId, Palette::text);
    setColour (juce::TooltipWindow::outlineColourId, Palette::outline);
    setColour (juce::AlertWindow::backgroundColourId, Palette::card);
    setColour (juce::AlertWindow::textColourId, Palette::text);
    setColour (juce::AlertWindow::outlineColourId, Palette::outline);

    // Fonts find their face through the default look and feel, and pop-up menus shown without
    // a look and feel of their own, alert boxes and desktop tooltips draw with it: so this one
    // is the default while it lives. The framework holds the default by weak reference and
    // falls back to its own when this one is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (this);
    setDefaultSansSerifTypefaceName (defaultSansTypefaceName());
}

//==============================================================================
void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto id = button.getComponentID();
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto on = button.getToggleState();
    const auto alpha = button.isEnabled() ? 1.0f : disabledAlpha;
    const auto r = insetBounds (width, height);
    const auto cy = verticalCentre (height);

    if (id == "tab")
    {
        // The underline keeps its full colour on a disabled tab.
        if (on)
        {
            g.setColour (Palette::text);
            g.fillRect (juce::Rectangle<float> (10.5f, (float) height - 2.5f, (float) juce::jmax (width - 21, 0), 2.0f));
        }
        return;
    }

    if (id == "switch")
    {
        const juce::Rectangle<float> track (r.getRight() - 35.0f, cy - 8.0f, 30.0f, 16.0f);
        g.setColour ((on ? Palette::accent : Palette::outline).withAlpha (alpha));
        g.fillRoundedRectangle (track, 8.0f);

        const auto thumbX = track.getX() + (on ? 22.0f : 8.0f);
        g.setColour ((on ? Palette::white : Palette::muted).withAlpha (alpha));
        g.fillEllipse (thumbX - 6.0f, cy - 6.0f, 12.0f, 12.0f);
        return;
    }

    const auto isPhase = id == "phase";
    const auto isPhantom = id == "phantom";
    const auto hasLed = isPhase || isPhantom;

    auto fill = (on && ! hasLed) ? Palette::accentDark : Palette::control;
    if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.06f);
    if (shouldDrawButtonAsDown)
        fill = fill.darker (0.2f);

    g.setColour (fill.withAlpha (alpha));
    g.fillRoundedRectangle (r, 3.0f);

    auto outline = Palette::outline;
    if (isPhase)
        outline = on ? Palette::accent : Palette::accent.withAlpha ((juce::uint8) 0x73);
    else if (isPhantom)
        outline = on ? Palette::phantomRed : Palette::accent.withAlpha ((juce::uint8) 0x73);

    g.setColour (outline.withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    if (hasLed)
    {
        const auto led = ! on ? Palette::raised : (isPhase ? Palette::accentLight : Palette::phantomRed);
        g.setColour (led.withAlpha (alpha));
        g.fillEllipse (7.0f, cy - 2.5f, 5.0f, 5.0f);
    }
}

juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return makeBoldFont (juce::jlimit (11.0f, 12.5f, 0.44f * (float) buttonHeight));
}

void CustomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool)
{
    const auto id = button.getComponentID();
    const auto width = button.getWidth();
    const auto height = button.getHeight();
    const auto on = button.getToggleState();
    const auto alpha = button.isEnabled() ? 1.0f : disabledAlpha;

    auto font = getTextButtonFont (button, height);
    auto colour = Palette::text;
    auto x0 = 0;
    auto w = width;
    auto justification = juce::Justification::centred;

    if (id == "tab")
    {
        font = makeBoldFont (11.5f);
        colour = on ? Palette::text : (shouldDrawButtonAsHighlighted ? Palette::muted.brighter (0.3f) : Palette::muted);
    }
    else if (id == "switch")
    {
        font = makeUiFont (12.5f);
        w = juce::jmax (width - 44, 0);   // the switch itself sits in the last 44 px
        justification = juce::Justification::centredLeft;
    }
    else if (id == "phase" || id == "phantom")
    {
        colour = on ? Palette::text : Palette::muted;
        x0 = 10;                          // right of the LED
        w = juce::jmax (width - 10, 0);
    }

    g.setFont (font);
    g.setColour (colour.withMultipliedAlpha (alpha));
    g.drawFittedText (button.getButtonText(), juce::Rectangle<int> (x0 + 2, 0, juce::jmax (w - 4, 0), height),
                      justification, 2, 0.85f);
}

//==============================================================================
void CustomLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (insetBounds (width, height), 3.0f);
}

void CustomLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // isReadOnly is also true for a disabled editor.
    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (insetBounds (width, height), 3.0f, 1.0f);
}

//==============================================================================
juce::Font CustomLookAndFeel::getPopupMenuFont()
{
    return makeUiFont (13.0f);
}

void CustomLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);

    // A column is as wide as its widest entry, so one long name would push the others off the
    // screen: an entry wider than this is drawn cut, with an ellipsis.
    constexpr int widestEntry = 240;
    idealWidth = juce::jmin (idealWidth, widestEntry);
}

void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                      int, int, int, int, juce::ComboBox& box)
{
    const auto alpha = box.isEnabled() ? 1.0f : disabledComboAlpha;
    const auto r = insetBounds (width, height);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId).withAlpha (alpha));
    g.fillRoundedRectangle (r, 3.0f);

    const auto outline = box.hasKeyboardFocus (true) ? Palette::accent
                       : box.isMouseOver (true)      ? Palette::raised
                                                     : Palette::outline;
    g.setColour (outline.withAlpha (alpha));
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    const auto cx = (float) width - 14.0f;
    const auto cy = (float) height / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (cx - 3.5f, cy - 1.5f);
    arrow.lineTo (cx, cy + 2.0f);
    arrow.lineTo (cx + 3.5f, cy - 1.5f);

    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (alpha));
    g.strokePath (arrow, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeUiFont (12.5f);
}

//==============================================================================
void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto alpha = slider.isEnabled() ? 1.0f : disabledAlpha;
    const juce::Rectangle<float> area ((float) (x + 2), (float) (y + 2),
                                       (float) juce::jmax (width - 4, 0), (float) juce::jmax (height - 4, 0));
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;
    const auto span = rotaryEndAngle - rotaryStartAngle;
    const auto valueAngle = rotaryStartAngle + sliderPos * span;

    g.setColour (Palette::dim.withAlpha (alpha));
    for (int k = 0; k <= 6; ++k)
    {
        const auto a = rotaryStartAngle + ((float) k / 6.0f) * span;
        g.drawLine (juce::Line<float> (onCircle (cx, cy, radius - 3.0f, a), onCircle (cx, cy, radius, a)), 1.0f);
    }

    const auto lineWidth = juce::jmax (0.07f * radius, 2.0f);
    const auto arcRadius = radius - 6.0f;
    const juce::PathStrokeType arcStroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (Palette::outline.withAlpha (alpha));
    g.strokePath (track, arcStroke);

    if (sliderPos > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, valueAngle, true);
        g.setColour (Palette::accent.withAlpha (alpha));
        g.strokePath (value, arcStroke);
    }

    const auto body = arcRadius - lineWidth - 3.0f;
    const juce::Rectangle<float> bodySquare (cx - body, cy - body, 2.0f * body, 2.0f * body);
    g.setColour (Palette::control.brighter (0.08f).withAlpha (alpha));
    g.fillEllipse (bodySquare);
    g.setColour (Palette::raised.withAlpha (alpha));
    g.drawEllipse (bodySquare.reduced (0.5f), 1.0f);

    g.setColour (Palette::text.withAlpha (alpha));
    g.drawLine (juce::Line<float> (onCircle (cx, cy, 0.25f * body, valueAngle),
                                   onCircle (cx, cy, 0.85f * body, valueAngle)), 2.0f);
}

//==============================================================================
juce::AlertWindow* CustomLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    auto* box = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                   numButtons, associatedComponent);

    // The box is centred on its component and kept 12 px inside the display, then grown by 50 px
    // about its centre: near the display's edge (the window's default place is the top-right
    // corner) that pushes it past the edge. Placed again here, 12 px inside where it fits.
    const auto near = associatedComponent != nullptr ? associatedComponent->getScreenBounds() : box->getBounds();
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (near))
    {
        const auto bounds = box->getBounds();
        const auto inner = display->userArea.reduced (12);
        const bool fits = bounds.getWidth() <= inner.getWidth() && bounds.getHeight() <= inner.getHeight();
        box->setBounds (bounds.constrainedWithin (fits ? inner : display->userArea));
    }

    return box;
}
