/*
 * Turns a rectangle of a captured frame into lines of text. A reading clamps the area, copies its
 * raw pixels and looks for the same area with the same pixels among the regions the holder
 * remembers; only on a miss is the region enlarged and handed to the native engine. The remembered
 * list is ordered from least to most recently used and is changed without a lock, so a holder must
 * stay on one thread.
 */
#include "TextRecognition.h"
#include "native/TextRecognitionEngine.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace lv1screen
{
    bool isOcrAvailable (const Ocr& ocr)
    {
        return ocr.engine != nullptr;
    }

    void forgetReadings (Ocr& ocr)
    {
        ocr.remembered.clear();
        if (ocr.engine != nullptr)
            native::forgetReadings (*ocr.engine);
    }

    // Position is settled before size, because the room left is measured from the clamped corner:
    // in a frame 1920 wide, x 1900 with width 50 keeps x and gets width 20. A negative x moves to
    // 0 without shortening the width by the overhang. An empty frame yields a width or height of 0
    // or less, which recogniseLines turns away.
    void clampToFrame (const Frame& frame, Box& area)
    {
        area.x = std::max (0, std::min (area.x, frame.width - 1));
        area.y = std::max (0, std::min (area.y, frame.height - 1));
        area.width = std::min (area.width, frame.width - area.x);
        area.height = std::min (area.height, frame.height - area.y);
    }

    std::vector<std::uint8_t> enlargeThreeTimes (const Frame& frame, const Box& area)
    {
        const int w = area.width, h = area.height;
        const int outW = 3 * w, outH = 3 * h;
        std::vector<std::uint8_t> out ((size_t) outW * (size_t) outH * 4);

        if (w <= 0 || h <= 0)
            return out;

        const auto pixel = [&] (int row, int column)
        {
            return frame.pixels.data() + ((size_t) (area.y + row) * (size_t) frame.width + (size_t) (area.x + column)) * 4;
        };

        // The sampling positions of the columns are the same on every row: worked out once.
        struct Column { int x0, x1; float fx; };
        std::vector<Column> columns ((size_t) outW);

        for (int j = 0; j < outW; ++j)
        {
            // Pixel centres are mapped back to the source: output columns 1, 2 and 3 sample at 0,
            // 1/3 and 2/3. Column 0 would fall at -1/3 and is held at 0.
            const float sx = std::max ((float) (j + 0.5f) / 3.0f - 0.5f, 0.0f);
            const int x0 = std::min (w - 1, (int) sx);
            // At the right edge both neighbours are the last column, so the blend never reads past
            // the area.
            columns[(size_t) j] = { x0, std::min (w - 1, x0 + 1), sx - (float) x0 };
        }

        for (int i = 0; i < outH; ++i)
        {
            const float sy = std::max ((float) (i + 0.5f) / 3.0f - 0.5f, 0.0f);
            const int y0 = std::min (h - 1, (int) sy);
            const int y1 = std::min (h - 1, y0 + 1);
            const float fy = sy - (float) y0;
            const auto* row0 = pixel (y0, 0);
            const auto* row1 = pixel (y1, 0);
            auto* dest = out.data() + (size_t) i * (size_t) outW * 4;

            for (const auto& c : columns)
            {
                const auto* p00 = row0 + (size_t) c.x0 * 4;
                const auto* p01 = row0 + (size_t) c.x1 * 4;
                const auto* p10 = row1 + (size_t) c.x0 * 4;
                const auto* p11 = row1 + (size_t) c.x1 * 4;

                // Where the four pixels are alike (most of a UI) the blend is that pixel exactly.
                if (p00[0] == p01[0] && p00[1] == p01[1] && p00[2] == p01[2]
                     && p00[0] == p10[0] && p00[1] == p10[1] && p00[2] == p10[2]
                     && p00[0] == p11[0] && p00[1] == p11[1] && p00[2] == p11[2])
                {
                    dest[0] = p00[0];
                    dest[1] = p00[1];
                    dest[2] = p00[2];
                    dest[3] = 255;
                    dest += 4;
                    continue;
                }

                for (int k = 0; k < 3; ++k)
                {
                    const float top = c.fx * (float) (p01[k] - p00[k]) + (float) p00[k];
                    const float bottom = c.fx * (float) (p11[k] - p10[k]) + (float) p10[k];
                    // Both weights stay below 1, so the blend lies between the four source values;
                    // adding 0.5 makes the cast round to nearest, and 255.5 still ends as 255.
                    dest[k] = (std::uint8_t) (int) ((bottom - top) * fy + top + 0.5f);
                }

                dest[3] = 255;
                dest += 4;
            }
        }

        return out;
    }

    namespace
    {
        // Enough for every region of both screens in one pass.
        constexpr size_t rememberedRegions = 8;

        // Packs the rows without the frame's stride, so two regions compare as plain vectors. The
        // area must already be clamped, since the copy checks no bounds.
        std::vector<std::uint8_t> regionPixels (const Frame& frame, const Box& area)
        {
            const auto rowBytes = (size_t) area.width * 4;
            std::vector<std::uint8_t> out ((size_t) area.height * rowBytes);

            for (int row = 0; row < area.height; ++row)
                std::memcpy (out.data() + (size_t) row * rowBytes,
                             frame.pixels.data() + ((size_t) (area.y + row) * (size_t) frame.width + (size_t) area.x) * 4,
                             rowBytes);
            return out;
        }

        bool sameArea (const Box& a, const Box& b)
        {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        }
    }

    std::vector<std::wstring> recogniseLines (Ocr& ocr, const Frame& frame, Box& area)
    {
        std::vector<std::wstring> lines;

        if (ocr.engine == nullptr)
            return lines;

        clampToFrame (frame, area);

        // Also rejects the zero or negative sizes clamping can leave, and a pixel buffer too short
        // for the copy below.
        if (area.width < 4 || area.height < 4
             || frame.pixels.size() < (size_t) frame.width * (size_t) frame.height * 4)
            return lines;

        auto pixels = regionPixels (frame, area);
        auto& memory = ocr.remembered;

        for (auto it = memory.begin(); it != memory.end(); ++it)
        {
            if (sameArea (it->area, area) && it->pixels == pixels)
            {
                // Moves the hit to the back and keeps the others in order, so back() is the entry
                // just found.
                std::rotate (it, it + 1, memory.end());
                return memory.back().lines;
            }
        }

        const auto bitmap = enlargeThreeTimes (frame, area);
        native::readBitmap (*ocr.engine, bitmap, 3 * area.width, 3 * area.height, lines);

        // A reading cut short by a stop request is not the engine's answer for these pixels.
        if (juce::Thread::currentThreadShouldExit())
            return lines;

        // The front entry is the one unused for longest. A reading that gave no lines is
        // remembered too, so blank regions also skip the engine.
        if (memory.size() >= rememberedRegions)
            memory.erase (memory.begin());
        memory.push_back ({ area, std::move (pixels), lines });
        return lines;
    }
}
