#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window's one dark palette. Every drawing names these, never a literal colour.
namespace Palette
{
    inline const juce::Colour background  { 0xff111214 };
    inline const juce::Colour card        { 0xff18191c };
    inline const juce::Colour control     { 0xff202226 };
    inline const juce::Colour outline     { 0xff2b2e33 };
    inline const juce::Colour raised      { 0xff3a3e45 };
    inline const juce::Colour dim         { 0xff5b5f66 };
    inline const juce::Colour muted       { 0xff8b8f96 };
    inline const juce::Colour text        { 0xffe7e8ea };
    inline const juce::Colour white       { 0xffffffff };
    inline const juce::Colour accent      { 0xff4f9ee8 };
    inline const juce::Colour accentLight { 0xff8cc2f5 };
    inline const juce::Colour accentDark  { 0xff1d3a57 };
    inline const juce::Colour phantomRed  { 0xffd9443f };
    inline const juce::Colour red         { 0xffe5534b };
    inline const juce::Colour amber       { 0xffe8a33d };
    inline const juce::Colour green       { 0xff4cb26b };
    inline const juce::Colour off         { 0xff4a4d53 };
}

// The face every font without a typeface of its own is drawn in: "Segoe UI" where it is
// installed, else an installed sans face of known metrics. Message thread.
juce::String defaultSansTypefaceName();

// The monospaced face: the framework's own default ("Lucida Console" on Windows, the first of
// its list installed on Linux) where it is installed, else Liberation Mono. Message thread.
juce::String defaultMonospacedTypefaceName();

juce::Font makeUiFont (float height, int styleFlags = juce::Font::plain);
juce::Font makeBoldFont (float height);
juce::Font makeMonospacedFont (float height, int styleFlags = juce::Font::plain);

// Draws every widget of the window; buttons are told apart by their component ID ("tab",
// "switch", "phase", "phantom", anything else a plain button). Message thread.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // The framework's box, kept wholly inside the user area of the display its component is on.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
};
