#include "Widgets.h"
#include "LookAndFeel.h"

GearButton::GearButton() : juce::Button ("gear") {}
void GearButton::paintButton (juce::Graphics&, bool, bool) {}

CloseButton::CloseButton() : juce::Button ("close") {}
void CloseButton::paintButton (juce::Graphics&, bool, bool) {}

StatusDots::StatusDots() : consoleColour (Palette::off), lv1Colour (Palette::off) {}
void StatusDots::paint (juce::Graphics&) {}

void StatusDots::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}
