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

    class WindowSystem;   // lv1/native/WindowSystem.h

    // What captureWindow returns.
    enum CaptureResult
    {
        captured = 0,              // the frame holds the client area
        noLv1Window = 1,           // no LV1 window of the wanted kind
        onlyMinimised = 2,         // the only qualifying windows are minimised
        captureFailed = 3          // client area under 200 x 150, or neither copy method worked
    };

    // Finds LV1's main window (secondScreen 0) or its second-screen window (secondScreen 1, another
    // visible top-level window of LV1's process) and copies its client area into the frame.
    // Returns a CaptureResult code. After a code other than 0 the frame holds no valid capture.
    // Runs on any thread (the watcher and diagnostic threads); each thread uses its own
    // connection to the window system.
    int captureWindow (Frame& frame, int secondScreen);

    // True when the area of a screen-copied frame was showing the captured window at nine
    // sample points; always true for a frame the window drew itself. Runs on any thread.
    bool isAreaVisible (const Frame& frame, const Box& area);

    // The window's title (at most 255 UTF-16 units) begins with "eMotion LV1", case-sensitive.
    // Runs on any thread.
    bool hasLv1Title (WindowHandle window);

    // The same three over a given window system (the platform's, or an in-memory one in tests).
    // Run on whichever thread owns that window system.
    int captureWindow (WindowSystem& system, Frame& frame, int secondScreen);
    bool isAreaVisible (WindowSystem& system, const Frame& frame, const Box& area);
    bool hasLv1Title (WindowSystem& system, WindowHandle window);

    // True when every sampled pixel (about 8 x 8 points spread over the frame) has B, G and R
    // at most 12: a window that drew itself this dark did not really render. Any thread.
    bool isAllDark (const Frame& frame);
}
