#pragma once

#include "Lv1Screen.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

// Draws LV1-like frames: a dark mixer with a row of channel strips, the channel box at the top
// left, the Channel view line at the bottom left and, optionally, one highlighted (grey) strip.
// Sizes and text heights follow the frame, so the same description draws at any size.
namespace testsupport
{
    struct Lv1Look
    {
        int width = 1920;
        int height = 1080;
        juce::String fontName = "DejaVu Sans";
        float textScale = 1.0f;                 // text height = 1.6 % of the frame height x this

        juce::String channelViewLine;           // bottom-left line; empty: none
        juce::String boxName;                   // text in the channel box; empty: none
        bool boxDarkOnLight = false;            // dark text on a light box instead of light on dark

        int highlighted = -1;                   // index of the grey strip; -1: none
        juce::String columnName;                // name in the grey strip's upper part
        juce::String columnNumber;              // text at the grey strip's foot
        std::vector<int> alsoGrey;              // more strips drawn grey (no text)

        // How the highlighted strip is drawn. The defaults give dark text straight on a mid grey.
        enum class Plate { none, darker, lighter };
        juce::Colour columnGrey { 0xff9a9ba0 };
        bool columnTextLight = false;           // light text on the grey instead of dark
        Plate namePlate = Plate::none;          // a label strip behind the name: dark with light
                                                // text across the whole strip, or light with dark
                                                // text set in from the strip's sides
        bool clutter = false;                   // knob, buttons and meters in every strip
        int meterPhase = 0;                     // the meters' levels; each phase moves them
    };

    // Strip geometry, in frame pixels, for the strip of the given index.
    int stripLeft (const Lv1Look& look, int index);
    int stripWidth (const Lv1Look& look);
    int stripCount (const Lv1Look& look);

    juce::Image renderLv1Image (const Lv1Look& look);

    // A 1280 x 720 LV1 main window in Liberation Sans whose channel box shows the name.
    juce::Image renderLv1WithBoxName (const juce::String& name);

    // A 1280 x 800 LV1 main window whose Channel view reads "Channel N: name".
    juce::Image renderLv1Selecting (int channel, const juce::String& name);
    lv1screen::Frame renderLv1Frame (const Lv1Look& look);

    // A frame holding the image's pixels (B, G, R, 255), as a drawn (not screen-copied) frame.
    lv1screen::Frame frameFromImage (const juce::Image& image);
}
