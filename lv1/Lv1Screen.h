#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Finding and copying the LV1 windows, and the pixel types every reader of the screen shares.
namespace lv1screen
{
    // A top-level window of the platform's window system (an HWND on Windows, an X Window id
    // on X11); 0 is no window.
    using WindowHandle = std::uintptr_t;

    // One captured client area. Pixels are B, G, R and a fourth byte that nothing reads.
    struct Frame
    {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> pixels;   // width * height * 4, rows from the top
        bool fromScreen = false;            // copied from the screen, so parts may be covered
        int screenX = 0;
        int screenY = 0;
        WindowHandle window = 0;
        int contentTop = 0;
    };

    // A rectangle in frame pixels, origin at the frame's top-left.
    struct Box
    {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
}
