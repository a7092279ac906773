#include "LookAndFeel.h"

juce::String defaultSansTypefaceName()
{
    return "Segoe UI";
}

juce::Font makeUiFont (float height, int styleFlags)
{
    return juce::Font (height, styleFlags);
}

juce::Font makeBoldFont (float height)
{
    return juce::Font (height, juce::Font::bold);
}

juce::Font makeMonospacedFont (float height, int styleFlags)
{
    return juce::Font (juce::Font::getDefaultMonospacedFontName(), height, styleFlags);
}

CustomLookAndFeel::CustomLookAndFeel() {}

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& c, bool h, bool d)
{
    LookAndFeel_V4::drawButtonBackground (g, b, c, h, d);
}

juce::Font CustomLookAndFeel::getTextButtonFont (juce::TextButton& b, int h) { return LookAndFeel_V4::getTextButtonFont (b, h); }

void CustomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool h, bool d)
{
    LookAndFeel_V4::drawButtonText (g, b, h, d);
}

void CustomLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int w, int h, juce::TextEditor& e)
{
    LookAndFeel_V4::fillTextEditorBackground (g, w, h, e);
}

void CustomLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int w, int h, juce::TextEditor& e)
{
    LookAndFeel_V4::drawTextEditorOutline (g, w, h, e);
}

juce::Font CustomLookAndFeel::getPopupMenuFont() { return LookAndFeel_V4::getPopupMenuFont(); }

void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int w, int h, bool d, int bx, int by, int bw, int bh, juce::ComboBox& box)
{
    LookAndFeel_V4::drawComboBox (g, w, h, d, bx, by, bw, bh, box);
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox& box) { return LookAndFeel_V4::getComboBoxFont (box); }

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float a0, float a1, juce::Slider& s)
{
    LookAndFeel_V4::drawRotarySlider (g, x, y, w, h, pos, a0, a1, s);
}
