/*
 * Finds the LV1 window and copies its client area into a frame. captureWindow walks the top-level
 * windows, keeps the largest candidate and asks it to draw itself; if that fails or comes out
 * dark, it copies the screen at the window's position. The frame remembers which way was used,
 * because a screen copy may show other windows lying on top, and isAreaVisible checks for them.
 * All system access goes through a WindowSystem, and the short overloads at the end use the one
 * for the current thread.
 */
#include "Lv1Screen.h"
#include "native/WindowSystem.h"

#include <algorithm>

namespace lv1screen
{
    namespace
    {
        // These match the smallest frame that findHighlightedColumn accepts.
        constexpr int minimumWidth = 200;
        constexpr int minimumHeight = 150;
        constexpr int darkLimit = 12;

        // The state of one window search, zeroed before each search.
        struct WindowSearch
        {
            // 1 looks for LV1's other window, one of the same process without the LV1 title; other
            // values look for the titled window itself.
            int secondScreen = 0;
            // 0 means the process has not been found, just as a best of 0 means there is no
            // candidate yet.
            std::uint64_t lv1ProcessId = 0;
            WindowHandle best = 0;
            std::int64_t bestArea = 0;
            bool sawMinimised = false;
        };

        // Finds LV1's process from the first window with an LV1 title, visible or not.
        // Returns false to end the walk.
        bool enumLv1Process (WindowSystem& system, WindowHandle window, WindowSearch& search)
        {
            if (! hasLv1Title (system, window))
                return true;

            search.lv1ProcessId = system.processId (window);
            return false;
        }

        // Weighs one window as a candidate; never ends the walk.
        bool enumCandidateWindow (WindowSystem& system, WindowHandle window, WindowSearch& search)
        {
            if (! system.isVisible (window))
                return true;

            if (search.secondScreen == 1)
            {
                if (system.processId (window) != search.lv1ProcessId || hasLv1Title (system, window))
                    return true;
            }
            else if (! hasLv1Title (system, window))
            {
                return true;
            }

            if (system.isMinimised (window))
            {
                // Noted so that captureWindow can tell a minimised LV1 from one that is not
                // running. The title or process test has already passed here.
                search.sawMinimised = true;
                return true;
            }

            int width = 0, height = 0;
            if (! system.clientSize (window, width, height))
                return true;

            // Multiplied in 64 bits, with negative sizes counted as 0. As the comparison is
            // strict, an empty window never wins and the first of two equal ones stays.
            const auto area = (std::int64_t) std::max (0, width) * (std::int64_t) std::max (0, height);
            if (area > search.bestArea)
            {
                search.best = window;
                search.bestArea = area;
            }
            return true;
        }

        // One copy of the client area into the frame: the window's own drawing, or the screen at
        // (x, y). The frame's size and pixels change only when the copy worked.
        bool grabClientBitmap (WindowSystem& system, int x, int y, int width, int height,
                               bool selfDrawn, WindowHandle window, Frame& frame)
        {
            const bool ok = selfDrawn ? system.drawClient (window, width, height, frame.pixels)
                                      : system.copyScreen (x, y, width, height, frame.pixels);
            if (ok)
            {
                frame.width = width;
                frame.height = height;
            }
            return ok;
        }
    }

    bool hasLv1Title (WindowSystem& system, WindowHandle window)
    {
        static const std::u16string prefix = u"eMotion LV1";

        std::u16string title;
        if (! system.windowTitle (window, title))
            return false;

        // Cutting long titles does not affect the result, since the prefix has only 11 characters.
        if (title.size() > 255)
            title.resize (255);

        // The title must begin with the prefix, in the same case; text after it is accepted.
        return title.size() >= prefix.size() && title.compare (0, prefix.size(), prefix) == 0;
    }

    // Samples a coarse grid instead of every pixel: at 1920 x 1080 it looks at 7 rows and 7
    // columns, starting at (240, 135). One sample with a colour value above the limit is enough to
    // end it.
    bool isAllDark (const Frame& frame)
    {
        // A frame without usable pixels is not called dark, and the loops below could not index
        // it.
        if (frame.width <= 0 || frame.height <= 0
             || frame.pixels.size() < (size_t) frame.width * (size_t) frame.height * 4)
            return false;

        // At least 1, since a step of 0 would never end the loops on a frame under 8 pixels.
        const int rowStep = std::max (1, frame.height / 8);
        const int columnStep = std::max (1, frame.width / 8);

        for (int y = frame.height / 8; y < frame.height; y += rowStep)
        {
            for (int x = frame.width / 8; x < frame.width; x += columnStep)
            {
                const auto* p = frame.pixels.data() + ((size_t) y * (size_t) frame.width + (size_t) x) * 4;
                if (p[0] > darkLimit || p[1] > darkLimit || p[2] > darkLimit)
                    return false;
            }
        }
        return true;
    }

    // The caller must check the returned code before using the frame: its position, window and
    // origin flag are written before the copy is tried, so a failure can leave them changed beside
    // older pixels.
    int captureWindow (WindowSystem& system, Frame& frame, int secondScreen)
    {
        WindowSearch search;
        search.secondScreen = secondScreen;

        const auto windows = system.topLevelWindows();

        if (secondScreen == 1)
        {
            // A separate walk that comes first, because the second window may be listed before the
            // titled one that identifies the process.
            for (auto window : windows)
                if (! enumLv1Process (system, window, search))
                    break;

            if (search.lv1ProcessId == 0)
                return noLv1Window;
        }

        for (auto window : windows)
            enumCandidateWindow (system, window, search);

        if (search.best == 0)
            return search.sawMinimised ? onlyMinimised : noLv1Window;

        int width = 0, height = 0;
        // Asked again because the window may have been resized or closed since the walk.
        if (! system.clientSize (search.best, width, height))
            return captureFailed;

        if (width < minimumWidth || height < minimumHeight)
            return captureFailed;

        // A window that vanished since the walk has no position; a screen copy at a guessed
        // place would pass off whatever lies there as LV1.
        int screenX = 0, screenY = 0;
        if (! system.clientOrigin (search.best, screenX, screenY))
            return captureFailed;

        frame.screenX = screenX;
        frame.screenY = screenY;
        frame.window = search.best;
        frame.fromScreen = false;
        frame.contentTop = 0;

        // The window's own drawing is preferred because windows on top do not appear in it. An
        // all-dark result is treated as a drawing that did not work.
        if (grabClientBitmap (system, 0, 0, width, height, true, search.best, frame) && ! isAllDark (frame))
            return captured;

        // Must be set before returning, as it is what makes isAreaVisible test for covering
        // windows.
        frame.fromScreen = true;
        return grabClientBitmap (system, screenX, screenY, width, height, false, search.best, frame)
                 ? captured : captureFailed;
    }

    bool isAreaVisible (WindowSystem& system, const Frame& frame, const Box& area)
    {
        // Whatever lies over the window on screen does not affect its own drawing.
        if (! frame.fromScreen)
            return true;

        // Tests nine points at 1/6, 3/6 and 5/6 of each side, so an area 600 wide is probed at
        // 100, 300 and 500. A single point that belongs to another window makes the area count as
        // covered.
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
            {
                const int x = frame.screenX + area.x + area.width * (2 * j + 1) / 6;
                const int y = frame.screenY + area.y + area.height * (2 * i + 1) / 6;

                if (system.windowAt (x, y) != frame.window)
                    return false;
            }
        }
        return true;
    }

    int captureWindow (Frame& frame, int secondScreen)
    {
        return captureWindow (threadWindowSystem(), frame, secondScreen);
    }

    bool isAreaVisible (const Frame& frame, const Box& area)
    {
        return isAreaVisible (threadWindowSystem(), frame, area);
    }

    bool hasLv1Title (WindowHandle window)
    {
        return hasLv1Title (threadWindowSystem(), window);
    }
}
