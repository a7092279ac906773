#pragma once

#include "Lv1Screen.h"

#include <cstdint>
#include <vector>

// Finding the highlighted (selected) channel column of an LV1 frame by its grey pixels.
// Nothing here keeps state; any thread.
namespace lv1screen
{
    // A run of grey pixels on one scan row, first and last x inclusive.
    struct PixelRun
    {
        int first = -1;
        int last = -1;
    };

    // Brightness of a B, G, R pixel: (299 R + 587 G + 114 B) / 1000 in integers.
    int luma (const std::uint8_t* bgr);

    // max(B, G, R) - min(B, G, R).
    int colourSpread (const std::uint8_t* bgr);

    // Keeps the open run when its width lies in [minWidth, maxWidth], then resets it.
    void closeRun (PixelRun& run, int minWidth, int maxWidth, std::vector<PixelRun>& kept);

    // Fills column (x, content top, width, content height) and gives true when exactly one
    // column of grey runs lines up on at least 3 of the 4 scan rows.
    bool findHighlightedColumn (const Frame& frame, Box& column);
}
