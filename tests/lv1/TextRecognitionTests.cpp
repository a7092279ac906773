/*
 * Checks frame clamping, three-times enlargement and text recognition against small frames built
 * in memory. The clamping and enlargement tests compare exact numbers and need no engine. The
 * recognition tests draw text into an image, turn it into a frame and compare the lines read back,
 * sharing one engine that the suite creates before its first test and deletes after its last.
 * Those that count remembered regions or remove the engine's language data make a holder of their
 * own, so that the shared one cannot affect their result.
 */
#include "TextRecognition.h"
#include "support/Lv1FrameRenderer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // Bytes lie in the order blue, green, red, unused. The unused byte is 0 on purpose: the
    // enlargement tests expect 255 there, so a plain copy of the source byte would fail.
    lv1screen::Frame uniformFrame (int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r)
    {
        lv1screen::Frame frame;
        frame.width = width;
        frame.height = height;
        frame.pixels.resize ((size_t) width * (size_t) height * 4);
        for (size_t i = 0; i < frame.pixels.size(); i += 4)
        {
            frame.pixels[i] = b;
            frame.pixels[i + 1] = g;
            frame.pixels[i + 2] = r;
            frame.pixels[i + 3] = 0;
        }
        return frame;
    }

    // Rows follow each other without padding, so pixel (1, 0) of a frame 2 wide starts at byte 4.
    // Coordinates are not checked, and the pointer is valid only until the pixel vector is
    // resized.
    std::uint8_t* pixelAt (lv1screen::Frame& frame, int x, int y)
    {
        return frame.pixels.data() + ((size_t) y * (size_t) frame.width + (size_t) x) * 4;
    }

    std::vector<juce::String> asStrings (const std::vector<std::wstring>& lines)
    {
        std::vector<juce::String> out;
        for (const auto& l : lines)
            out.push_back (juce::String (l.c_str()));
        return out;
    }

    bool sameBox (const lv1screen::Box& a, const lv1screen::Box& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }

    //==============================================================================
    TEST (TextRecognitionTests, ClampingMovesAreasOntoTheFrameAndCutsThem)
    {
        const auto frame = uniformFrame (100, 100, 0, 0, 0);

        struct Case { lv1screen::Box in, out; };
        // The position is first brought into 0 to 99, then the size is cut to what is left. For x
        // = 95 and width 10 that leaves 100 - 95 = 5; x = 250 becomes 99 with one column. A
        // negative position is moved to 0 with its size kept, and an empty width stays empty.
        const std::vector<Case> cases {
            { { -3, 0, 10, 10 },   { 0, 0, 10, 10 } },      // moved, not cut
            { { 5, -20, 10, 30 },  { 5, 0, 10, 30 } },
            { { 95, 95, 10, 10 },  { 95, 95, 5, 5 } },
            { { 100, 10, 10, 10 }, { 99, 10, 1, 10 } },     // at the right edge: one column left
            { { 250, 250, 8, 8 },  { 99, 99, 1, 1 } },
            { { 10, 10, 0, 5 },    { 10, 10, 0, 5 } },
        };

        for (const auto& c : cases)
        {
            // Clamping changes the box in place, so each case works on a copy and the input is
            // still there for the failure message.
            auto box = c.in;
            lv1screen::clampToFrame (frame, box);
            EXPECT_TRUE (sameBox (box, c.out)) << c.in.x << "," << c.in.y << " -> " << box.x << "," << box.y << " " << box.width << "x" << box.height;
        }
    }

    TEST (TextRecognitionTests, EnlargementIsThreeTimesBilinear)
    {
        // Two pixels side by side, 0 and 90 in blue, 30 and 0 in red.
        auto frame = uniformFrame (2, 1, 0, 7, 30);
        pixelAt (frame, 1, 0)[0] = 90;
        pixelAt (frame, 1, 0)[2] = 0;

        const auto out = lv1screen::enlargeThreeTimes (frame, { 0, 0, 2, 1 });
        ASSERT_EQ (out.size(), (size_t) 6 * 3 * 4);

        // Output pixel j takes its value from source position (j - 1) / 3, held between 0 and 1.
        // So j = 2 gives 90 * 1/3 = 30 and j = 3 gives 60, while j = 0 and j = 5 fall outside and
        // repeat the edge pixels.
        const int blue[] = { 0, 0, 30, 60, 90, 90 };
        // Red falls while blue rises, so swapped channels or a mirrored row cannot pass: j = 2
        // gives 30 * 2/3 = 20.
        const int red[] = { 30, 30, 20, 10, 0, 0 };

        // The source has a single row, so there is nothing to blend downwards and the three output
        // rows must be equal.
        for (int row = 0; row < 3; ++row)
            for (int j = 0; j < 6; ++j)
            {
                const auto* p = out.data() + ((size_t) row * 6 + (size_t) j) * 4;
                EXPECT_EQ (p[0], blue[j]) << row << "," << j;
                EXPECT_EQ (p[1], 7);
                EXPECT_EQ (p[2], red[j]) << row << "," << j;
                EXPECT_EQ (p[3], 255);
            }
    }

    TEST (TextRecognitionTests, EnlargementStartsAndEndsOnTheRegionsOwnPixels)
    {
        auto frame = uniformFrame (20, 20, 50, 50, 50);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
            {
                // Blue tells the column and green the row, in steps of 10 up to 190, so an
                // expected value can be read straight from the source position.
                pixelAt (frame, x, y)[0] = (std::uint8_t) (x * 10);
                pixelAt (frame, x, y)[1] = (std::uint8_t) (y * 10);
            }

        // Columns 3 to 6 and rows 5 to 8. The pixels around the area go on with the gradient, so
        // sampling beyond it would show: column 7 holds 70, where the last output column must stay
        // at 60.
        const lv1screen::Box area { 3, 5, 4, 4 };
        const auto out = lv1screen::enlargeThreeTimes (frame, area);
        ASSERT_EQ (out.size(), (size_t) 12 * 12 * 4);

        // Takes the output row first and the column second, unlike pixelAt.
        const auto at = [&] (int i, int j) { return out.data() + ((size_t) i * 12 + (size_t) j) * 4; };

        // First output row and column: the region's first source pixel exactly.
        EXPECT_EQ (at (0, 0)[0], 30);
        EXPECT_EQ (at (0, 0)[1], 50);
        // Last output pixels repeat the region's last row and column.
        EXPECT_EQ (at (11, 11)[0], 60);
        // Green follows the row: the last source row is 5 + 4 - 1 = 8, hence 80.
        EXPECT_EQ (at (11, 11)[1], 80);
        EXPECT_EQ (at (10, 10)[0], 60);
        EXPECT_EQ (at (0, 11)[1], 50);

        // A uniform area enlarges to exactly its colour, with the fourth byte 255.
        const auto uniform = uniformFrame (30, 30, 12, 200, 99);
        const auto big = lv1screen::enlargeThreeTimes (uniform, { 2, 3, 5, 7 });
        ASSERT_EQ (big.size(), (size_t) 15 * 21 * 4);
        // Wrong pixels are counted rather than expected one by one, so a failure gives one number
        // instead of up to 315 messages.
        int wrong = 0;
        for (size_t i = 0; i < big.size(); i += 4)
            wrong += (big[i] != 12 || big[i + 1] != 200 || big[i + 2] != 99 || big[i + 3] != 255) ? 1 : 0;
        EXPECT_EQ (wrong, 0);
    }

   #if ! JUCE_WINDOWS
    //==============================================================================
    // Real recognition of rendered text. (Windows: Wine has no recognizer; see
    // TextRecognitionWin32Tests.cpp for what is checked there.)
    class RecognitionTests : public ::testing::Test
    {
    protected:
        // The holder is made once for the suite because the tests can share it. It is released
        // into a raw static pointer, which TearDownTestSuite has to delete.
        static void SetUpTestSuite() { ocr = lv1screen::createOcr().release(); }
        static void TearDownTestSuite() { delete ocr; ocr = nullptr; }

        static inline lv1screen::Ocr* ocr = nullptr;
    };

    struct TextCase
    {
        juce::StringArray lines;        // drawn one under the other
        const char* font;
        float size;
        juce::uint32 ink, paper;
        int width, height;
    };

    // A line is 1.6 times the font size high, cut to whole pixels, and the block of lines is
    // centred vertically. At size 17 a line takes 27 pixels, so two lines in a height of 120 start
    // at y = (120 - 54) / 2 = 33. Text starts 6 pixels from the left.
    lv1screen::Frame drawText (const TextCase& c)
    {
        juce::Image image (juce::Image::ARGB, c.width, c.height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (c.paper));
        g.setColour (juce::Colour (c.ink));
        g.setFont (juce::Font (c.font, c.size, juce::Font::plain));

        const int lineHeight = (int) (c.size * 1.6f);
        int y = (c.height - lineHeight * c.lines.size()) / 2;
        for (const auto& line : c.lines)
        {
            g.drawText (line, 6, y, c.width - 12, lineHeight, juce::Justification::centredLeft, false);
            y += lineHeight;
        }

        return testsupport::frameFromImage (image);
    }

    TEST_F (RecognitionTests, ReadsUiTextLineByLine)
    {
        ASSERT_TRUE (lv1screen::isOcrAvailable (*ocr));

        const juce::uint32 light = 0xffe6e6e6, dark = 0xff1c1d21, grey = 0xff9a9ba0, black = 0xff101010;

        const std::vector<TextCase> cases {
            { { "Channel 12: Kick" },         "DejaVu Sans",     17, light, dark,  300, 70 },
            { { "Channel 12: Kick" },         "Liberation Sans", 14, light, dark,  220, 50 },
            { { "Vox 1" },                    "Liberation Sans", 18, black, 0xffd8d8d8, 190, 60 },
            { { "7" },                        "DejaVu Sans",     17, black, grey,  90, 80 },
            { { "12" },                       "Liberation Sans", 13, black, grey,  60, 50 },
            { { "128" },                      "DejaVu Sans",     22, light, dark,  120, 90 },
            { { "07" },                       "Liberation Sans", 23, black, grey,  119, 144 },
            { { "Snare Top", "Bus 3" },       "DejaVu Sans",     17, light, dark,  200, 120 },
            { { "Drums:  Tom   2" },          "DejaVu Sans",     17, light, dark,  260, 60 },   // read with single spaces
        };

        for (const auto& c : cases)
        {
            const auto frame = drawText (c);
            // Reading takes the box by reference and may clamp it, so it has to be a named
            // variable.
            lv1screen::Box all { 0, 0, frame.width, frame.height };
            const auto read = asStrings (lv1screen::recogniseLines (*ocr, frame, all));

            juce::StringArray expected, got;
            // Three spaces are replaced before two. The other way round, three spaces would first
            // become two, because the pair and the single one left over each give a space, and the
            // result would no longer be single spaced.
            for (const auto& line : c.lines)
                expected.add (line.replace ("   ", " ").replace ("  ", " "));
            for (const auto& line : read)
                got.add (line);

            // The bar keeps line breaks in the comparison: "Snare Top|Bus 3" differs from the same
            // words read as one line.
            EXPECT_EQ (got.joinIntoString ("|"), expected.joinIntoString ("|")) << c.font << " " << c.size;
        }
    }

    TEST_F (RecognitionTests, BlankAndTinyRegionsGiveNoLines)
    {
        ASSERT_TRUE (lv1screen::isOcrAvailable (*ocr));

        const auto blank = uniformFrame (400, 200, 33, 30, 28);
        lv1screen::Box all { 0, 0, 400, 200 };
        EXPECT_TRUE (lv1screen::recogniseLines (*ocr, blank, all).empty());

        // Text under a margin of another colour: the margin is not read as a character.
        const auto text = drawText ({ { "42" }, "DejaVu Sans", 17, 0xff101010, 0xff9a9ba0, 60, 60 });
        EXPECT_EQ (asStrings (lv1screen::recogniseLines (*ocr, text, all)), std::vector<juce::String> { "42" });

        // Lies wholly inside the 60 x 60 frame, so clamping leaves it alone; three columns are
        // simply too few to give a line.
        lv1screen::Box narrow { 0, 0, 3, 50 };
        EXPECT_TRUE (lv1screen::recogniseLines (*ocr, text, narrow).empty());

        // Column 60 is the first one past the right edge. The box is moved to column 59 and cut to
        // one column, and the caller sees that change even though nothing is read.
        lv1screen::Box offRight { 60, 0, 10, 10 };
        EXPECT_TRUE (lv1screen::recogniseLines (*ocr, text, offRight).empty());
        EXPECT_TRUE (sameBox (offRight, { 59, 0, 1, 10 }));

        lv1screen::Box small { 0, 0, 4, 4 };
        EXPECT_TRUE (lv1screen::recogniseLines (*ocr, text, small).empty());

        lv1screen::Box moved { -3, 0, 10, 10 };
        lv1screen::recogniseLines (*ocr, text, moved);
        EXPECT_TRUE (sameBox (moved, { 0, 0, 10, 10 }));
    }

    TEST_F (RecognitionTests, RegionsAreReadAgainOnlyWhenTheirPixelsChange)
    {
        ASSERT_TRUE (lv1screen::isOcrAvailable (*ocr));
        // A fresh holder starts with an empty memory, which the exact counts below depend on; the
        // shared one may already remember regions from other tests.
        const auto holder = lv1screen::createOcr();
        auto& memory = holder->remembered;
        // The area is taken by value, so clamping cannot change the caller's box and temporaries
        // can be passed.
        const auto read = [&] (const lv1screen::Frame& f, lv1screen::Box area)
        {
            juce::StringArray lines;
            for (const auto& line : asStrings (lv1screen::recogniseLines (*holder, f, area)))
                lines.add (line);
            return lines.joinIntoString ("|");
        };

        auto kick = drawText ({ { "Kick" }, "DejaVu Sans", 17, 0xffe6e6e6, 0xff1c1d21, 200, 60 });
        const auto snare = drawText ({ { "Snare" }, "DejaVu Sans", 17, 0xffe6e6e6, 0xff1c1d21, 200, 60 });
        // Covers columns 0 to 119 of 200, which leaves room on the right for a change outside the
        // region.
        const lv1screen::Box text { 0, 0, 120, 60 };

        EXPECT_EQ (read (kick, text), "Kick");
        EXPECT_EQ (memory.size(), 1u);

        // Other pixels at the same place are read afresh, never answered from memory.
        EXPECT_EQ (read (snare, text), "Snare");
        EXPECT_EQ (memory.size(), 2u);

        // A change outside the region leaves it as it was read; one pixel inside makes it new.
        kick.pixels[(size_t) (30 * kick.width + 150) * 4] ^= 0xff;
        EXPECT_EQ (read (kick, text), "Kick");
        EXPECT_EQ (memory.size(), 2u);
        // Column 119 of row 59 is the region's last pixel. One flipped bit in its blue byte is too
        // little to alter the text, yet it must make a new entry.
        kick.pixels[(size_t) (59 * kick.width + 119) * 4] ^= 0x01;
        EXPECT_EQ (read (kick, text), "Kick");
        EXPECT_EQ (memory.size(), 3u);

        // The same pixels elsewhere in the frame are another region.
        EXPECT_EQ (read (kick, { 1, 0, 120, 60 }), "Kick");
        EXPECT_EQ (memory.size(), 4u);

        // Memory is bounded; the regions used last stay.
        for (int w = 121; w <= 130; ++w)
            EXPECT_EQ (read (snare, { 0, 0, w, 60 }), "Snare");
        EXPECT_EQ (memory.size(), 8u);
        // The newest entry is at the back. Ten widths on top of the four earlier entries exceed
        // the eight places, so older ones had to go.
        EXPECT_EQ (memory.back().area.width, 130);
        EXPECT_EQ (read (kick, text), "Kick");
    }

    TEST (TextRecognitionWithoutEngineTests, NoEngineReadsNothingAndLeavesTheAreaAlone)
    {
        // An empty data folder: the engine cannot load its language.
        const auto empty = juce::File::createTempFile ("tessdata");
        ASSERT_TRUE (empty.createDirectory());
        const char* previous = std::getenv ("TESSDATA_PREFIX");
        // Copied because the pointer from getenv may no longer be valid once setenv has changed
        // the variable.
        const std::string saved = previous != nullptr ? previous : "";
        setenv ("TESSDATA_PREFIX", empty.getFullPathName().toRawUTF8(), 1);

        const auto ocr = lv1screen::createOcr();

        // Restored before the first assertion, so a failing one cannot leave the variable changed
        // for later tests. A variable that was not set is removed again rather than set to an
        // empty text.
        if (previous != nullptr)
            setenv ("TESSDATA_PREFIX", saved.c_str(), 1);
        else
            unsetenv ("TESSDATA_PREFIX");

        ASSERT_NE (ocr, nullptr);
        EXPECT_FALSE (lv1screen::isOcrAvailable (*ocr));

        const auto text = drawText ({ { "Kick" }, "DejaVu Sans", 17, 0xffe6e6e6, 0xff1c1d21, 100, 60 });
        // With an engine this box would be clamped to { 0, 0, 100, 10 }. Finding it unchanged
        // shows that reading stops before clamping.
        lv1screen::Box area { -3, 0, 500, 10 };
        EXPECT_TRUE (lv1screen::recogniseLines (*ocr, text, area).empty());
        EXPECT_TRUE (sameBox (area, { -3, 0, 500, 10 }));

        lv1screen::Ocr holder;
        EXPECT_FALSE (lv1screen::isOcrAvailable (holder));

        empty.deleteRecursively();
    }
   #endif
}
