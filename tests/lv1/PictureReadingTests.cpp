// Tembra's own picture readers: good pictures of every kind give their pixels, damaged and cut
// ones are refused (or read in part where the format's library reads them so) and never crash.
#include "ImageFrame.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

namespace
{
    using namespace testsupport;

    // The frame a JUCE image of these pixels gives: transparency premultiplied and back.
    lv1screen::Frame frameOf (const Pixels& pixels, bool hasAlpha)
    {
        // ARGB images in JUCE hold premultiplied colour, so a faded pixel loses detail: with alpha
        // 0, any red, green and blue become 0. The expected pixels must take the same loss as the
        // pixels under test, so they pass through an image instead of being compared raw.
        juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, pixels.width, pixels.height, true);
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
            {
                // Four bytes per pixel, row after row: in a picture 97 wide, pixel (2, 1) starts
                // at (97 + 2) * 4 = 396. Widening before multiplying keeps the offset out of int
                // arithmetic.
                const auto* p = pixels.rgba.data() + ((size_t) y * (size_t) pixels.width + (size_t) x) * 4;
                image.setPixelAt (x, y, juce::Colour (p[0], p[1], p[2], p[3]));
            }

        lv1screen::Frame frame;
        lv1screen::frameFromImage (image, frame);
        return frame;
    }

    // The reference reading: JUCE decodes, then the same frameFromImage as in frameOf makes the
    // frame, so both references share one conversion. The stream reads the block in place (false
    // means no copy), which works because the block outlives it.
    lv1screen::Frame juceReading (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream in (bytes, false);
        lv1screen::Frame frame;
        lv1screen::frameFromImage (juce::ImageFileFormat::loadFrom (in), frame);
        return frame;
    }

    lv1screen::Frame ourReading (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream in (bytes, false);
        lv1screen::Frame frame;
        lv1screen::frameFromStream (in, frame);
        return frame;
    }

    // The first pixel that differs, for the failure message.
    juce::String firstDifference (const lv1screen::Frame& a, const lv1screen::Frame& b)
    {
        // The loop below indexes b by the size of a, so frames of unequal dimensions have to be
        // dealt with first.
        if (a.width != b.width || a.height != b.height)
            return juce::String (a.width) + "x" + juce::String (a.height) + " against "
                 + juce::String (b.width) + "x" + juce::String (b.height);

        // The byte index is turned back into a position: in a frame 97 wide, byte 397 belongs to
        // pixel 99, reported as pixel 2,1 byte 1.
        for (size_t i = 0; i < a.pixels.size(); ++i)
            if (a.pixels[i] != b.pixels[i])
                return "pixel " + juce::String ((int) (i / 4) % a.width) + "," + juce::String ((int) (i / 4) / a.width)
                     + " byte " + juce::String ((int) (i % 4)) + ": " + juce::String (a.pixels[i]) + " against "
                     + juce::String (b.pixels[i]);

        return {};
    }

    //==============================================================================
    struct GoodCase
    {
        std::string what;
        juce::MemoryBlock bytes;
        Pixels stored;          // what the file holds; empty for JPEG, compared with JUCE's reader only
        // Picks the image format in frameOf; without stored pixels, as for JPEG, it is not looked
        // at.
        bool hasAlpha;
    };

    std::vector<GoodCase> goodPictures()
    {
        std::vector<GoodCase> cases;
        // 97 is one more than a multiple of 8, so a 1-bit row ends in a byte holding a single
        // pixel, and interlacing passes get uneven widths.
        const auto opaque = testPattern (97, 61);
        const auto faded = testPattern (97, 61, true);

        const struct { const char* what; PngKind kind; bool alpha; } pngs[] = {
            { "PNG RGB", PngKind::rgb, false },
            { "PNG RGBA fading to clear", PngKind::rgba, true },
            { "PNG palette", PngKind::palette, false },
            { "PNG palette with transparency", PngKind::paletteTransparent, true },
            { "PNG 1-bit grey", PngKind::grey1, false },
            { "PNG grey with alpha", PngKind::greyAlpha, true },
            { "PNG 16 bits per channel", PngKind::rgb16, false },
            { "PNG interlaced", PngKind::interlaced, false },
        };
        for (const auto& p : pngs)
        {
            GoodCase c { p.what, {}, {}, p.alpha };
            // The writer fills c.stored with what the file holds, and that, not the pattern handed
            // in, is what the reading is compared with. The move into the list comes only after
            // the pointer has been used.
            c.bytes = writePng (p.alpha ? faded : opaque, p.kind, &c.stored);
            cases.push_back (std::move (c));
        }

        // JPEG is lossy, so the pattern cannot serve as the expected pixels. The empty third value
        // makes the test skip that comparison.
        cases.push_back ({ "JPEG baseline", writeJpeg (opaque, JpegKind::baseline), {}, false });
        cases.push_back ({ "JPEG grey", writeJpeg (opaque, JpegKind::grey), {}, false });
        cases.push_back ({ "JPEG progressive", writeJpeg (opaque, JpegKind::progressive), {}, false });

        const auto few = paletteNoise (97, 61, 3);
        // A GIF code table ends at 4096 codes. Noise of 256 colours over 211 x 101 = 21311 pixels
        // seldom repeats a run, so the table fills long before the picture ends.
        const auto many = paletteNoise (211, 101, 256);

        const struct { const char* what; Pixels pixels; GifOptions options; } gifs[] = {
            { "GIF 87a, three colours", few, { true } },
            { "GIF interlaced, one colour clear", few, { false, true, 1 } },
            { "GIF with a local colour table", few, { false, false, -1, true } },
            { "GIF filling its code table, cleared", many, {} },
            { "GIF filling its code table, kept full", many, { false, false, -1, false, false } },
            { "GIF of 256 colours, interlaced, one clear", many, { false, true, 200 } },
        };
        for (const auto& g : gifs)
        {
            // A transparentIndex of -1 means no clear colour; 0 is a valid index, hence the test
            // for >= 0.
            GoodCase c { g.what, {}, {}, g.options.transparentIndex >= 0 };
            c.bytes = writeGif (g.pixels, g.options, &c.stored);
            cases.push_back (std::move (c));
        }

        return cases;
    }

    TEST (PictureReadingTests, GoodPicturesGiveTheirPixelsAsJuceReadsThem)
    {
        for (const auto& c : goodPictures())
        {
            const auto frame = ourReading (c.bytes);
            // An empty stored means JPEG, whose source pattern is 97 wide. A wrong width ends the
            // whole test, since comparing pixels would then say little.
            ASSERT_EQ (frame.width, c.stored.rgba.empty() ? 97 : c.stored.width) << c.what;

            if (! c.stored.rgba.empty())
            {
                // This expectation passes through no file reader, so a mistake shared by both
                // readers would still show here. The comparison with JUCE's reader below also
                // covers JPEG.
                const auto expected = frameOf (c.stored, c.hasAlpha);
                EXPECT_TRUE (frame.pixels == expected.pixels) << c.what << ": " << firstDifference (frame, expected);
            }

            const auto juce = juceReading (c.bytes);
            EXPECT_TRUE (frame.pixels == juce.pixels) << c.what << " against JUCE's reader: " << firstDifference (frame, juce);
            EXPECT_FALSE (frame.fromScreen);
            EXPECT_EQ (frame.contentTop, 0);
        }
    }

    TEST (PictureReadingTests, EachFormatHoldsToThePixelLimitBeforeDecoding)
    {
        const auto pattern = testPattern (40, 30);
        const juce::MemoryBlock files[] = { writePng (pattern, PngKind::rgb), writeJpeg (pattern, JpegKind::baseline),
                                            writeGif (paletteNoise (40, 30, 5)) };

        // The limit is inclusive and counts pixels, not bytes: 40 x 30 = 1200 passes at 1200 and
        // is refused at 1199.
        const struct { std::uint64_t limit; bool fits; } limits[] = { { 1200, true }, { 1199, false } };

        for (const auto& bytes : files)
            for (const auto& l : limits)
            {
                // Reading moves the stream's position, so each limit gets a new stream as well as
                // a new frame.
                juce::MemoryInputStream in (bytes, false);
                lv1screen::Frame frame;
                EXPECT_EQ (lv1screen::frameFromStream (in, frame, l.limit), l.fits) << l.limit;
                EXPECT_EQ (frame.width, l.fits ? 40 : 0);
            }
    }

   #ifdef TEMBRA_PICTURE_CORPUS
    // The fuzzer's seeds (tests/lv1/fuzz-corpus, by its path in the source tree) stay real
    // pictures, each read as JUCE reads it.
    TEST (PictureReadingTests, TheFuzzCorpusHoldsRealPictures)
    {
        const auto files = juce::File (TEMBRA_PICTURE_CORPUS).findChildFiles (juce::File::findFiles, false);
        // With a missing or empty folder the loop would run zero times and the test would pass
        // without reading anything.
        ASSERT_GE (files.size(), 14);

        for (const auto& file : files)
        {
            lv1screen::Frame frame;
            EXPECT_TRUE (lv1screen::frameFromFile (file, frame)) << file.getFileName();

            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            const auto juce = juceReading (bytes);
            EXPECT_TRUE (frame.pixels == juce.pixels) << file.getFileName() << ": " << firstDifference (frame, juce);
        }
    }
   #endif

    //==============================================================================
    // The same table as the program's suite, in this process (and so under Wine as well).
    TEST (PictureReadingTests, DamagedPicturesAreRefusedOrReadInPart)
    {
        // The random part of the name keeps test runs that share the temporary folder apart.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tembra-pictures-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
        // One name without an extension serves for each case in turn, so nothing in the name hints
        // at the format.
        const auto file = folder.getChildFile ("picture");

        for (const auto& c : damagedPictures())
        {
            ASSERT_TRUE (writeFile (file, c.bytes)) << c.what;

            lv1screen::Frame frame;
            // A leftover value that a refused read has to clear. With a frame still at its initial
            // state, the width 0 expected below could not show that the refusal reset anything.
            frame.width = 5;
            EXPECT_EQ (lv1screen::frameFromFile (file, frame), c.readable) << c.what;

            if (c.readable)
            {
                // A picture read in part still has its full expected size, with four bytes for
                // each pixel, including those the cut data did not reach.
                EXPECT_EQ (frame.width, c.width) << c.what;
                EXPECT_EQ (frame.height, c.height) << c.what;
                EXPECT_EQ (frame.pixels.size(), (size_t) c.width * (size_t) c.height * 4) << c.what;
            }
            else
            {
                EXPECT_EQ (frame.width, 0) << c.what;
                EXPECT_TRUE (frame.pixels.empty()) << c.what;
            }
        }

        folder.deleteRecursively();
    }

    TEST (PictureReadingTests, WhatIsNoPictureIsRefused)
    {
        lv1screen::Frame frame;
        // Two paths that cannot be read as a file: a name that does not exist, and a folder that
        // does.
        EXPECT_FALSE (lv1screen::frameFromFile (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                  .getChildFile ("tembra-no-such-picture-" + juce::Uuid().toString()), frame));
        EXPECT_FALSE (lv1screen::frameFromFile (juce::File::getSpecialLocation (juce::File::tempDirectory), frame));

        // 20 is the length of the text without its closing zero. This goes straight to the stream
        // reader, so the refusal comes from the content and not from opening a file.
        juce::MemoryInputStream text ("not a picture at all", 20, false);
        EXPECT_FALSE (lv1screen::frameFromStream (text, frame));
    }
}
