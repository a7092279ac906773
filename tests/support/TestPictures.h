#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

// Small pictures written here with libpng, libjpeg and a GIF writer of the tests' own, from
// pixels the test knows, and damaged copies of them for the picture readers.
namespace testsupport
{
    // R, G, B, A per pixel, rows from the top.
    struct Pixels
    {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgba;
    };

    // A test pattern: gradients, a few blocks of flat colour and a patch of noise. alpha false
    // keeps it opaque; true fades it from opaque at the left to clear at the right.
    Pixels testPattern (int width, int height, bool alpha = false);

    // Noise over a palette of `colours` colours (at most 256), which fills a GIF's code table.
    Pixels paletteNoise (int width, int height, int colours);

    //==============================================================================
    enum class PngKind { rgb, rgba, palette, paletteTransparent, grey1, greyAlpha, rgb16, interlaced };

    // The pixels as that kind of PNG. Palette and grey kinds first reduce the pixels to what they
    // can hold; `stored` (when given) receives the pixels the file really holds.
    juce::MemoryBlock writePng (const Pixels& pixels, PngKind kind, Pixels* stored = nullptr);

    enum class JpegKind { baseline, grey, progressive };
    juce::MemoryBlock writeJpeg (const Pixels& pixels, JpegKind kind);

    struct GifOptions
    {
        bool version87a = false;
        bool interlaced = false;
        int transparentIndex = -1;       // a graphic control extension naming it; -1: none
        bool localTable = false;         // the colours in the image's own table, none global
        bool clearWhenFull = true;       // false: a full code table is kept until the end
        int pixelsWritten = -1;          // fewer than the image has: the data ends early
    };

    // The pixels as a GIF of their distinct colours (at most 256, else the writer fails, which
    // asserts). `stored` receives the pixels as a reader should see them (transparency applied).
    juce::MemoryBlock writeGif (const Pixels& pixels, const GifOptions& options = {}, Pixels* stored = nullptr);

    //==============================================================================
    // The size of the good pictures the table is made from.
    constexpr int damagedWidth = 120, damagedHeight = 80;

    // A picture made unreadable or damaged from a good one, and what a reader must make of it.
    struct DamagedPicture
    {
        std::string what;
        juce::MemoryBlock bytes;
        bool readable;           // still read (in part): a JPEG cut inside its image data, say
        int width = damagedWidth, height = damagedHeight;   // the size it is read at
    };

    // Every case for the PNG, JPEG and GIF readers, each made from a good picture of its format
    // (which is in the table too, readable): cuts at several lengths, flipped header and image
    // bytes, wrong checksums, broken tables.
    std::vector<DamagedPicture> damagedPictures();

    // Writes the bytes as the whole file; an empty block leaves an empty file (JUCE's
    // replaceWithData deletes the file instead).
    bool writeFile (const juce::File& file, const juce::MemoryBlock& bytes);
}
