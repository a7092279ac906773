#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The three small widgets of the title row. Message thread.

// Opens and closes the settings page: a cog drawn in the muted colour.
class GearButton : public juce::Button
{
public:
    GearButton();
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// Quits the program: a cross, red under the mouse.
class CloseButton : public juce::Button
{
public:
    CloseButton();
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// Two dots: the console's state and LV1's. A release on them calls onClick.
class StatusDots : public juce::Component, public juce::SettableTooltipClient
{
public:
    juce::Colour consoleColour;
    juce::Colour lv1Colour;
    std::function<void()> onClick;

    StatusDots();
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
};
