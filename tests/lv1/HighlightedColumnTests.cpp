/*
 * Paints small synthetic pictures and checks what the column detector makes of them, from the grey
 * test for single pixels to the line of text that detectChannel writes about the areas it would
 * read. PixelFrame carries the tests: its constructor fills a dark background, run and paint add
 * stripes, and find hands the result to the detector. The limits below are pixel counts for a 1000
 * x 600 frame, so expected values have to be worked out again if that size changes.
 */
#include "HighlightedColumn.h"
#include "Lv1SelectionWatcher.h"

#include <gtest/gtest.h>

namespace
{
    // Pixel-exact frames: a dark background with grey runs painted on chosen scan rows.
    // At 1000 x 600: gap tolerance 5, column tolerance 10, scan end 890, widths 25 to 75.
    constexpr int W = 1000, H = 600;
    constexpr int gap = 5, lo = 25, hi = 75, scanEnd = 890;
    const int scanRows[] = { 330, 390, 450, 510 };

    struct PixelFrame
    {
        lv1screen::Frame frame;

        PixelFrame (int width = W, int height = H)
        {
            frame.width = width;
            frame.height = height;
            // Every byte is 30, well under the lower grey limit of 95, so unpainted pixels can't
            // join a run.
            frame.pixels.assign ((size_t) width * (size_t) height * 4, 30);
        }

        // Both ends are painted. There is no bounds check, so row and columns must lie inside the
        // frame.
        void paint (int row, int first, int last, std::uint8_t b, std::uint8_t g, std::uint8_t r)
        {
            for (int x = first; x <= last; ++x)
            {
                auto* p = frame.pixels.data() + ((size_t) row * (size_t) frame.width + (size_t) x) * 4;
                p[0] = b; p[1] = g; p[2] = r;
            }
        }

        // A grey run [first, last] on the given scan rows (indices 0-3).
        PixelFrame& run (int first, int last, std::vector<int> rows = { 0, 1, 2, 3 })
        {
            for (int r : rows)
                paint (scanRows[r], first, last, 150, 150, 150);
            // Allows chained runs on a temporary frame. The reference has to be used or copied
            // within the same expression.
            return *this;
        }

        bool find (lv1screen::Box& column) const { return lv1screen::findHighlightedColumn (frame, column); }
    };

    TEST (HighlightedColumnTests, GreyIsMidLumaWithLittleColour)
    {
        struct Case { std::uint8_t b, g, r; int luma, spread; };
        // Values are in blue, green, red order. With the usual weights, 10, 20, 30 gives 1.14 +
        // 11.74 + 8.97 = 21.85 and 21 is expected, so the fraction is dropped.
        const Case cases[] = {
            { 95, 95, 95, 95, 0 }, { 200, 200, 200, 200, 0 }, { 10, 20, 30, 21, 20 }, { 255, 0, 0, 29, 255 },
        };
        for (const auto& c : cases)
        {
            const std::uint8_t px[] = { c.b, c.g, c.r };
            EXPECT_EQ (lv1screen::luma (px), c.luma);
            EXPECT_EQ (lv1screen::colourSpread (px), c.spread);
        }

        // Grey limits: luma 95 and 200 inclusive, spread under 45.
        struct Limit { std::uint8_t b, g, r; bool grey; };
        // The two coloured entries have a luma near 154, inside the range, so their spread alone
        // decides.
        const Limit limits[] = {
            { 95, 95, 95, true }, { 94, 94, 94, false }, { 200, 200, 200, true }, { 201, 201, 201, false },
            { 128, 150, 172, true },   // spread 44
            { 128, 150, 173, false },  // spread 45
        };
        for (const auto& l : limits)
        {
            PixelFrame f;
            // A run 40 wide on all four rows meets the width and row rules, which leaves the
            // colour to decide.
            for (int r : scanRows)
                f.paint (r, 100, 139, l.b, l.g, l.r);
            lv1screen::Box column;
            EXPECT_EQ (f.find (column), l.grey) << (int) l.b << "," << (int) l.g << "," << (int) l.r;
        }
    }

    TEST (HighlightedColumnTests, FindsOneColumnAcrossTheContentHeight)
    {
        lv1screen::Box column;
        ASSERT_TRUE (PixelFrame().run (300, 339).find (column));
        EXPECT_EQ (column.x, 300);
        EXPECT_EQ (column.y, 0);
        EXPECT_EQ (column.width, 40);
        EXPECT_EQ (column.height, H);
    }

    TEST (HighlightedColumnTests, ConstantsHoldAtTheirLimits)
    {
        struct Case { const char* what; PixelFrame frame; bool found; int x, width; };
        // Most limits are tried on both sides. In the ragged case the runs start at 300 and 306,
        // six apart against a tolerance of 10, and their extent 300 to 345 is 46 wide.
        std::vector<Case> cases;

        // Two runs of 20 (each too narrow) joined by a gap of g non-grey pixels, then of g + 1.
        cases.push_back ({ "gap g bridged",  PixelFrame().run (300, 319).run (320 + gap, 339 + gap), true, 300, 40 + gap });
        // The case above leaves 320 to 324 dark, five pixels, and yields 300 to 344. Here 320 to
        // 325 is dark, six pixels, so two runs of 20 remain and both are under lo.
        cases.push_back ({ "gap g+1 splits", PixelFrame().run (300, 319).run (321 + gap, 340 + gap), false, 0, 0 });
        cases.push_back ({ "width lo",       PixelFrame().run (300, 300 + lo - 1),  true, 300, lo });
        cases.push_back ({ "width lo-1",     PixelFrame().run (300, 300 + lo - 2),  false, 0, 0 });
        cases.push_back ({ "width hi",       PixelFrame().run (300, 300 + hi - 1),  true, 300, hi });
        cases.push_back ({ "width hi+1",     PixelFrame().run (300, 300 + hi),      false, 0, 0 });
        cases.push_back ({ "3 of 4 rows",    PixelFrame().run (300, 339, { 0, 2, 3 }), true, 300, 40 });
        cases.push_back ({ "2 of 4 rows",    PixelFrame().run (300, 339, { 1, 3 }), false, 0, 0 });
        cases.push_back ({ "two columns",    PixelFrame().run (300, 339).run (600, 639), false, 0, 0 });
        // Runs on different rows that line up within the tolerance make one column of their extent.
        cases.push_back ({ "ragged rows",    PixelFrame().run (300, 339, { 0, 1 }).run (306, 345, { 2, 3 }), true, 300, 46 });
        cases.push_back ({ "left edge",      PixelFrame().run (0, 39), true, 0, 40 });
        // Only the first 0.89 W are scanned: a run reaching past it is cut there.
        cases.push_back ({ "past scan end",  PixelFrame().run (scanEnd, scanEnd + 40), false, 0, 0 });
        // Painted from 860 to 930 but scanned only up to 889, which leaves 30 pixels.
        cases.push_back ({ "up to scan end", PixelFrame().run (scanEnd - 30, scanEnd + 40), true, scanEnd - 30, 30 });

        for (const auto& c : cases)
        {
            lv1screen::Box column;
            ASSERT_EQ (c.frame.find (column), c.found) << c.what;
            if (c.found)
            {
                EXPECT_EQ (column.x, c.x) << c.what;
                EXPECT_EQ (column.width, c.width) << c.what;
            }
        }
    }

    TEST (HighlightedColumnTests, FramesTooSmallHaveNoColumn)
    {
        lv1screen::Box column;
        // Ten pixels is about 5% of 199, inside the 2.5 to 7.5% that 25 to 75 is of 1000, so the
        // frame size has to be what refuses it.
        EXPECT_FALSE (PixelFrame (199, 600).run (50, 59).find (column));
        // No run is painted because the scan rows start at 330, beyond the 149 rows of this frame.
        EXPECT_FALSE (PixelFrame (1000, 149).find (column));
        EXPECT_FALSE (lv1screen::findHighlightedColumn (lv1screen::Frame(), column));
    }

    // Without an engine nothing is read, so detection runs through to the column's areas and
    // the reading shows where it looked.
    TEST (HighlightedColumnTests, ReadingAreasOfAColumnAtTheLeftEdge)
    {
        lv1screen::Ocr noEngine;
        const std::vector<Lv1SelectionWatcher::Candidate> names { { 1, "Kick" } };

        struct Case { int first, last; const char* line; };
        // The area takes two pixels more on each side: 300 becomes 298 and 40 becomes 44. Near the
        // edge x stops at 0 while the width stays 44, so columns starting at 0, 1 and 2 read
        // alike.
        const Case cases[] = {
            { 0, 39,   "B: columna x=0 ancho=44\n" },
            { 1, 40,   "B: columna x=0 ancho=44\n" },
            { 2, 41,   "B: columna x=0 ancho=44\n" },
            { 300, 339, "B: columna x=298 ancho=44\n" },
        };

        for (const auto& c : cases)
        {
            juce::String reading;
            const auto d = Lv1SelectionWatcher::detectChannel (PixelFrame().run (c.first, c.last).frame, noEngine, names, reading);
            EXPECT_EQ (d.channel, 0);
            EXPECT_EQ (reading, c.line);
        }
    }
}
