// Saved pictures turned into frames: pixel formats, and sizes told from the file header.
#include "ImageFrame.h"

#include <gtest/gtest.h>

namespace
{
    // The colour an image is filled with, and the bytes expected for it in the frame's blue,
    // green, red order.
    struct PixelCase
    {
        const char* what;
        juce::Image::PixelFormat format;
        juce::Colour colour;
        std::uint8_t blue, green, red;
    };

    TEST (ImageFrameTests, EveryPixelFormatGivesItsColourOpaque)
    {
        // In the third case premultiplied storage holds red 0xc8 at alpha 0x80 as about 100, and
        // the frame must show 200 again. A single channel image keeps only the alpha of its
        // colour, so 0x9a comes back as all three greys.
        const PixelCase cases[] = {
            { "RGB", juce::Image::RGB, juce::Colour (0x12, 0x34, 0x56), 0x56, 0x34, 0x12 },
            { "opaque ARGB", juce::Image::ARGB, juce::Colour (0xff102030), 0x30, 0x20, 0x10 },
            { "half transparent ARGB, unpremultiplied", juce::Image::ARGB, juce::Colour (0x80c86432), 0x32, 0x64, 0xc8 },
            { "single channel as grey", juce::Image::SingleChannel, juce::Colour (0x9a000000), 0x9a, 0x9a, 0x9a },
        };

        for (const auto& c : cases)
        {
            juce::Image image (c.format, 3, 2, true);
            image.clear (image.getBounds(), c.colour);

            lv1screen::Frame frame;
            // Set to values a fresh frame would not have, so the checks below prove that the
            // conversion resets them.
            frame.contentTop = 7;
            frame.fromScreen = true;
            ASSERT_TRUE (lv1screen::frameFromImage (image, frame)) << c.what;
            EXPECT_EQ (frame.width, 3);
            EXPECT_EQ (frame.height, 2);
            EXPECT_FALSE (frame.fromScreen);
            EXPECT_EQ (frame.contentTop, 0);
            EXPECT_EQ (frame.window, 0u);
            ASSERT_EQ (frame.pixels.size(), 24u);

            for (size_t i = 0; i < 6; ++i)
            {
                const auto* p = frame.pixels.data() + i * 4;
                // Premultiplying rounds: 200 is stored as 100 and scales back to about 199, hence
                // the tolerance of 2. Alpha below is exact, even for the half transparent picture.
                EXPECT_NEAR (p[0], c.blue, 2) << c.what;
                EXPECT_NEAR (p[1], c.green, 2) << c.what;
                EXPECT_NEAR (p[2], c.red, 2) << c.what;
                EXPECT_EQ (p[3], 255) << c.what;
            }
        }
    }

    TEST (ImageFrameTests, RowsComeFromTheTop)
    {
        juce::Image image (juce::Image::RGB, 2, 2, true);
        image.setPixelAt (1, 0, juce::Colours::red);
        image.setPixelAt (0, 1, juce::Colours::blue);

        lv1screen::Frame frame;
        ASSERT_TRUE (lv1screen::frameFromImage (image, frame));
        // Pixel (x, y) starts at byte (y * 2 + x) * 4, with blue at +0 and red at +2. A picture
        // turned upside down would put blue at byte 0, which the last check catches.
        EXPECT_EQ (frame.pixels[4 + 2], 255);          // (1, 0) red
        EXPECT_EQ (frame.pixels[8 + 0], 255);          // (0, 1) blue
        EXPECT_EQ (frame.pixels[0] + frame.pixels[1] + frame.pixels[2], 0);
    }

    TEST (ImageFrameTests, AnEmptyImageGivesNoFrame)
    {
        lv1screen::Frame frame;
        EXPECT_FALSE (lv1screen::frameFromImage (juce::Image(), frame));
        EXPECT_EQ (frame.width, 0);
        EXPECT_TRUE (frame.pixels.empty());
    }

    //==============================================================================
    juce::MemoryBlock encoded (juce::ImageFileFormat& format, int width, int height)
    {
        // A black picture is enough, since the callers look only at the size in the header.
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::MemoryOutputStream out;
        format.writeImageToStream (image, out);
        return out.getMemoryBlock();
    }

    TEST (ImageFrameTests, SizesAreReadFromTheHeaders)
    {
        juce::PNGImageFormat png;
        juce::JPEGImageFormat jpeg;

        struct Case { const char* what; juce::MemoryBlock data; bool known; std::uint32_t width, height; };
        // After the six signature bytes GIF stores width and height low byte first: 0x40 0x01 is
        // 0x0140 = 320, and 0xc8 0x00 is 200.
        const unsigned char gif[] = { 'G', 'I', 'F', '8', '9', 'a', 0x40, 0x01, 0xc8, 0x00, 0, 0, 0 };
        // Ends in the middle of the IHDR chunk name, before the width.
        const unsigned char cutPng[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H' };
        // The first segment's length of 4 counts its own two bytes, so the next marker is 0xffda,
        // start of scan. Pixel data follows that marker, so the search must end there without a
        // size.
        const unsigned char jpegWithoutFrame[] = { 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x04, 0x00, 0x00, 0xff, 0xda, 0, 2 };

        const Case cases[] = {
            { "PNG", encoded (png, 321, 123), true, 321, 123 },
            { "JPEG", encoded (jpeg, 640, 48), true, 640, 48 },
            { "GIF", juce::MemoryBlock (gif, sizeof (gif)), true, 320, 200 },
            { "PNG cut short", juce::MemoryBlock (cutPng, sizeof (cutPng)), false, 0, 0 },
            { "JPEG whose data starts before a frame header", juce::MemoryBlock (jpegWithoutFrame, sizeof (jpegWithoutFrame)), false, 0, 0 },
            { "text", juce::MemoryBlock ("hello there, no picture", 23), false, 0, 0 },
            { "empty", juce::MemoryBlock(), false, 0, 0 },
        };

        for (const auto& c : cases)
        {
            // With false the stream reads the block in place, so c.data has to outlive it.
            juce::MemoryInputStream in (c.data, false);
            std::uint32_t width = 0, height = 0;
            EXPECT_EQ (lv1screen::readImageSize (in, width, height), c.known) << c.what;
            if (c.known)
            {
                EXPECT_EQ (width, c.width) << c.what;
                EXPECT_EQ (height, c.height) << c.what;
            }
        }
    }

    TEST (ImageFrameTests, OnlyPicturesAFrameCanHoldAreLoaded)
    {
        // The random name keeps test runs in parallel processes out of each other's folder.
        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tembra-image-frame-" + juce::Uuid().toString());
        folder.createDirectory();

        // Writes a PNG only as far as the bit depth byte. The size sits in the header, so huge
        // pictures can be tried without making their pixels.
        auto pngHeader = [] (std::uint32_t w, std::uint32_t h)
        {
            juce::MemoryOutputStream out;
            const unsigned char head[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R' };
            out.write (head, sizeof (head));
            // The cast keeps the bits: 0xffffffff becomes -1 and is written as four 0xff bytes.
            out.writeIntBigEndian ((int) w);
            out.writeIntBigEndian ((int) h);
            out.writeByte (8);
            return out.getMemoryBlock();
        };

        struct Case { const char* what; juce::MemoryBlock data; bool fits; };
        // 8192 x 8192 is 67,108,864 pixels and still fits, while one more column does not. An
        // unknown format passes, so true means only that no excessive size was found.
        const Case cases[] = {
            { "8192 x 8192", pngHeader (8192, 8192), true },
            { "8193 x 8192", pngHeader (8193, 8192), false },
            { "1 000 000 squared", pngHeader (1000000, 1000000), false },
            { "4 billion wide", pngHeader (0xffffffffu, 2), false },
            { "unknown format", juce::MemoryBlock ("abc", 3), true },
        };

        for (const auto& c : cases)
        {
            const auto file = folder.getChildFile ("picture");
            file.replaceWithData (c.data.getData(), c.data.getSize());
            EXPECT_EQ (lv1screen::imageFitsInFrame (file), c.fits) << c.what;
        }

        // A file that can't be read has no known size either, and so is not refused here.
        EXPECT_TRUE (lv1screen::imageFitsInFrame (folder.getChildFile ("missing")));
        folder.deleteRecursively();
    }
}
