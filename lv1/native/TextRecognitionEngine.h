#pragma once

#include "../TextRecognition.h"

// What each platform's recognizer provides to the shared reading code, besides Ocr's
// constructor and destructor and createOcr.
namespace lv1screen::native
{
    // Appends the lines the engine reads in a B, G, R, A bitmap (rows from the top, no padding).
    // Never throws: an error ends the reading and keeps the lines appended before it.
    void readBitmap (Ocr::Engine& engine, const std::vector<std::uint8_t>& bgra,
                     int width, int height, std::vector<std::wstring>& lines);

    // Forgets whatever the engine keeps of earlier readings (nothing, for most engines).
    void forgetReadings (Ocr::Engine& engine);
}
