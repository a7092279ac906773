#pragma once

#include "Lv1Screen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Reading short texts out of rectangles of an LV1 frame. The engine behind it is the platform's
// text recognizer; only the cut-out, the enlargement and the line list are shared.
namespace lv1screen
{
    // One recognizer engine. A holder belongs to the thread that made it and is used only there;
    // a default-made holder (or one whose engine could not be made) has no engine and reads nothing.
    class Ocr
    {
    public:
        Ocr();
        ~Ocr();
        Ocr (const Ocr&) = delete;
        Ocr& operator= (const Ocr&) = delete;

        struct Engine;                      // defined by the platform's recognizer
        std::unique_ptr<Engine> engine;

        // Regions read lately, with their exact pixels and the lines the engine gave for them.
        // LV1 animates its meters, so its frames change on nearly every pass while the regions
        // that are read mostly do not; the engine gives the same lines for the same pixels.
        struct Remembered
        {
            Box area;
            std::vector<std::uint8_t> pixels;
            std::vector<std::wstring> lines;
        };
        std::vector<Remembered> remembered;     // the most recently used last
    };

    // Makes an engine for the calling thread; always gives a holder, whose engine may be missing.
    // Any thread; slow (about 100-150 ms), so each reading thread makes one and keeps it.
    std::unique_ptr<Ocr> createOcr();

    // Whether the holder has an engine. Any thread.
    bool isOcrAvailable (const Ocr& ocr);

    // The lines read in the area, top to bottom, words separated by single spaces. The area is
    // clamped to the frame in place, unless the holder has no engine (then nothing is read and
    // the area is left alone). Regions under 4 pixels wide or high give no lines.
    // Runs on the holder's thread and blocks it until the engine is done.
    std::vector<std::wstring> recogniseLines (Ocr& ocr, const Frame& frame, Box& area);

    // Forgets the regions (and whatever the engine keeps of its lines) read so far, so that the
    // next readings are made afresh. Runs on the holder's thread.
    void forgetReadings (Ocr& ocr);

    // Moves the area onto the frame and cuts it to the frame's edges (x and y to at most
    // W - 1 / H - 1 and at least 0, then width and height to what is left). Any thread.
    void clampToFrame (const Frame& frame, Box& area);

    // The (already clamped) area enlarged three times with bilinear sampling: 3w x 3h pixels of
    // B, G, R, 255, rows from the top. This is the bitmap the engine is given. Any thread.
    std::vector<std::uint8_t> enlargeThreeTimes (const Frame& frame, const Box& area);
}
