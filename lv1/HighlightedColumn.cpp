/*
 * Locates the selected column by scanning four rows in the lower half of the frame for stretches
 * of mid-grey pixels. Stretches of a plausible width are kept for each row, then compared across
 * rows by their centres. The result counts only if it is unambiguous: with no column or several,
 * the caller's box is left untouched.
 */
#include "HighlightedColumn.h"

#include <algorithm>
#include <cstdlib>

namespace lv1screen
{
    namespace
    {
        int t (double v) { return (int) v; }

        // Needs medium brightness and little colour. B, G, R = 120, 125, 130 has luma 125 and
        // spread 10, so it passes; 60, 100, 110 has spread 50 and fails.
        bool isGrey (const std::uint8_t* bgr)
        {
            const int y = luma (bgr);
            return y >= 95 && y <= 200 && colourSpread (bgr) < 45;
        }
    }

    int luma (const std::uint8_t* bgr)
    {
        return (299 * bgr[2] + 587 * bgr[1] + 114 * bgr[0]) / 1000;
    }

    int colourSpread (const std::uint8_t* bgr)
    {
        return std::max ({ bgr[0], bgr[1], bgr[2] }) - std::min ({ bgr[0], bgr[1], bgr[2] });
    }

    void closeRun (PixelRun& run, int minWidth, int maxWidth, std::vector<PixelRun>& kept)
    {
        const int width = run.last - run.first + 1;
        // A negative first means no run is open.
        if (run.first >= 0 && width >= minWidth && width <= maxWidth)
            kept.push_back (run);
        run = {};
    }

    bool findHighlightedColumn (const Frame& frame, Box& column)
    {
        const int W = frame.width;
        const int top = frame.contentTop;
        const int H = frame.height - top;

        if (W < 200 || H < 150 || frame.pixels.size() < (size_t) W * (size_t) frame.height * 4)
            return false;

        // All limits scale with the width. At 1920 a gap of up to 9 pixels is bridged, centres may
        // differ by 19, the scan stops at x = 1708, and runs must be 48 to 144 wide.
        const int g = std::max (3, W / 200);
        const int c = std::max (6, W / 100);
        const int e = t (0.89 * W);
        const int lo = t (0.025 * W);
        const int hi = t (0.075 * W);

        std::vector<PixelRun> rows[4];
        const double fractions[4] = { 0.55, 0.65, 0.75, 0.85 };

        for (int r = 0; r < 4; ++r)
        {
            const int y = top + t (H * fractions[r]);
            const auto* line = frame.pixels.data() + (size_t) y * (size_t) W * 4;
            PixelRun run;

            for (int x = 0; x < e; ++x)
            {
                if (isGrey (line + (size_t) x * 4))
                {
                    if (run.first < 0)
                        run.first = x;
                    run.last = x;
                }
                else if (run.first >= 0 && x - run.last > g)
                {
                    closeRun (run, lo, hi, rows[r]);
                }
            }

            // A run still open at the right limit has met no closing gap, so it is closed here.
            if (run.first >= 0)
                closeRun (run, lo, hi, rows[r]);
        }

        std::vector<Box> columns;

        for (const auto& seedRow : rows)
        {
            for (const auto& seed : seedRow)
            {
                const int m = (seed.first + seed.last) / 2;
                int counted = 0, first = seed.first, last = seed.last;

                // Counts rows, not runs: the break takes one run per row. The seed's own row
                // counts too, and the edges grow to cover the runs that were matched.
                for (const auto& row : rows)
                {
                    for (const auto& run : row)
                    {
                        if (std::abs ((run.first + run.last) / 2 - m) <= c)
                        {
                            ++counted;
                            first = std::min (first, run.first);
                            last = std::max (last, run.last);
                            break;
                        }
                    }
                }

                if (counted < 3)
                    continue;

                // The same column turns up again from the seeds of other rows; without this check
                // it would be stored several times and fail the test for exactly one.
                const bool known = std::any_of (columns.begin(), columns.end(), [&] (const Box& b)
                                                { return std::abs (b.x + b.width / 2 - m) <= c; });
                if (! known)
                    columns.push_back ({ first, top, last - first + 1, H });
            }
        }

        if (columns.size() != 1)
            return false;

        column = columns.front();
        return true;
    }
}
