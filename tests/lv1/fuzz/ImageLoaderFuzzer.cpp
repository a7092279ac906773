// libFuzzer target: arbitrary files through the picture loading of the image diagnostic, from
// the header's size check to the PNG, JPEG and GIF readers and the frame.
#include "ImageFrame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // A lower limit than the program's keeps each run short (a JPEG header alone can ask for a
    // whole grey picture); the limit is checked the same way at any value.
    constexpr std::uint64_t pixelLimit = 1024 * 1024;

    juce::MemoryInputStream in (data, size, false);
    lv1screen::Frame frame;

    if (lv1screen::frameFromStream (in, frame, pixelLimit))
    {
        // A frame that was read is whole: every pixel present and opaque.
        if (frame.width <= 0 || frame.height <= 0
            || frame.pixels.size() != (size_t) frame.width * (size_t) frame.height * 4)
            __builtin_trap();

        for (size_t i = 3; i < frame.pixels.size(); i += 4)
            if (frame.pixels[i] != 255)
                __builtin_trap();
    }
    else if (frame.width != 0 || ! frame.pixels.empty())
    {
        __builtin_trap();
    }

    return 0;
}
