#pragma once

#include "Lv1Screen.h"

#include <juce_graphics/juce_graphics.h>

// Frames made from saved pictures of LV1, for the image diagnostic. Any thread.
namespace lv1screen
{
    // The largest picture a frame is made from (8192 x 8192 pixels): screenshots of any screen
    // fit, and loading stays within a few hundred megabytes.
    constexpr std::uint64_t maxImagePixels = (std::uint64_t) 8192 * 8192;

    // The width and height a PNG, GIF or JPEG file declares in its header, before any pixel is
    // decoded; false when the stream holds none of these or its header is cut short.
    bool readImageSize (juce::InputStream& in, std::uint32_t& width, std::uint32_t& height);

    // Whether the file's picture is small enough to be loaded and held as a frame. A file whose
    // size cannot be told from its header is left to the image reader (true).
    bool imageFitsInFrame (const juce::File& file);

    // The first picture of a PNG, JPEG or GIF file (or stream, read from its start) as a frame,
    // by the rules of frameFromImage. The size its header declares is checked against maxPixels
    // before anything is decoded or allocated. False, with the frame left empty, when the file
    // cannot be read or holds none of these formats, when the picture is larger, and when it is
    // damaged: a broken header, table or checksum, image data that breaks off, a PNG or GIF cut
    // short. A JPEG cut inside its image data is read as far as it goes, the rest grey.
    bool frameFromFile (const juce::File& file, Frame& frame);
    bool frameFromStream (juce::InputStream& in, Frame& frame, std::uint64_t maxPixels = maxImagePixels);

    // Fills the frame from the image: B, G, R of each pixel (unpremultiplied for ARGB, the value
    // three times for single-channel, black for any other format) and 255, a drawn frame at
    // position 0 with no window. False, with the frame left empty, when the image is empty or
    // too large to hold.
    bool frameFromImage (const juce::Image& image, Frame& frame);
}
