#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

// The readers of saved pictures behind ImageFrame.h. A damaged or cut file is an error that
// leaves the library at once, never a return into it. Any thread; no state is shared.
namespace lv1screen::decoding
{
    // A decoded picture: R, G, B, A (8 bits each) per pixel, rows from the top. hasAlpha tells
    // whether the file's picture has transparency at all (alpha is 255 everywhere when not).
    struct Picture
    {
        int width = 0;
        int height = 0;
        bool hasAlpha = false;
        std::unique_ptr<std::uint8_t[]> rgba;
    };

    // Each reads one picture of its format from the stream's position: true with the whole
    // picture, false on any error or when the picture has more than maxPixels pixels (checked
    // before its pixels are allocated). A JPEG that ends inside its image data is read as far as
    // it goes, the rest grey, as libjpeg does; PNG and GIF pictures must be complete.
    bool decodePng (juce::InputStream& in, std::uint64_t maxPixels, Picture& picture);
    bool decodeJpeg (juce::InputStream& in, std::uint64_t maxPixels, Picture& picture);
    bool decodeGif (juce::InputStream& in, std::uint64_t maxPixels, Picture& picture);

    // Room for width x height RGBA pixels, left uninitialised (a picture that fails early never
    // touches most of it); null when it cannot be had.
    std::unique_ptr<std::uint8_t[]> allocatePixels (int width, int height);
}
