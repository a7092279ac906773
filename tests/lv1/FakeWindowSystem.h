/*
 * Plays the part of a desktop for capture code under test. A test fills the window list, passes
 * the object on as a lv1screen::WindowSystem, then reads back the counters and the last copied
 * rectangle. Queries that take a handle look it up through find, so an unknown handle gets false
 * or 0. List order is stacking order, on which both topLevelWindows and windowAt rely. Nothing
 * here resets the counters, so they add up over the object's life.
 */
#pragma once

#include "native/WindowSystem.h"

#include <algorithm>
#include <optional>

namespace lv1test
{
    // An in-memory desktop: windows listed topmost first, each with the answers a real window
    // system would give, and a record of what the capture asked for.
    class FakeWindowSystem : public lv1screen::WindowSystem
    {
    public:
        struct Window
        {
            lv1screen::WindowHandle handle = 0;
            std::optional<std::u16string> title;     // none: no title, or unreadable
            std::uint64_t processId = 0;
            bool visible = true;
            bool minimised = false;
            int x = 0, y = 0, width = 800, height = 600;
            bool canDraw = true;                     // whether its own drawing can be had
            std::uint8_t drawnShade = 200;           // grey of every pixel it draws itself
            bool vanishesBeforeCopy = false;         // gone between the walk and the copy
        };

        std::vector<Window> windows;                 // topmost first
        bool screenCopyWorks = true;
        std::uint8_t screenShade = 90;

        // What was asked.
        int visibilityQueries = 0;
        int drawCalls = 0;
        int screenCopies = 0;
        int lastCopyX = 0, lastCopyY = 0, lastCopyWidth = 0, lastCopyHeight = 0;

        // Appends at the bottom of the stack, so the topmost window has to be added first. The
        // returned reference points into the vector: finish with it before the next add, which may
        // reallocate.
        Window& add (Window window)
        {
            // Automatic handles go 16, 32, 48 by position. A handle set by hand must not equal a
            // later one, since find returns the first match.
            if (window.handle == 0)
                window.handle = (lv1screen::WindowHandle) (windows.size() + 1) * 16;
            windows.push_back (window);
            return windows.back();
        }

        std::vector<lv1screen::WindowHandle> topLevelWindows() override
        {
            std::vector<lv1screen::WindowHandle> result;
            for (auto& w : windows)
                result.push_back (w.handle);
            return result;
        }

        bool windowTitle (lv1screen::WindowHandle handle, std::u16string& title) override
        {
            auto* w = find (handle);
            if (w == nullptr || ! w->title.has_value() || w->title->empty())
                return false;
            // Cuts at 255 UTF-16 units, so a 300 unit title comes back shortened and still counts
            // as read.
            title = w->title->substr (0, 255);
            return true;
        }

        std::uint64_t processId (lv1screen::WindowHandle handle) override
        {
            auto* w = find (handle);
            return w != nullptr ? w->processId : 0;
        }

        bool isVisible (lv1screen::WindowHandle handle) override
        {
            ++visibilityQueries;
            auto* w = find (handle);
            return w != nullptr && w->visible;
        }

        bool isMinimised (lv1screen::WindowHandle handle) override
        {
            auto* w = find (handle);
            return w != nullptr && w->minimised;
        }

        bool clientSize (lv1screen::WindowHandle handle, int& width, int& height) override
        {
            auto* w = find (handle);
            if (w == nullptr)
                return false;
            width = w->width;
            height = w->height;
            return true;
        }

        bool clientOrigin (lv1screen::WindowHandle handle, int& x, int& y) override
        {
            auto* w = find (handle);
            // The flag acts only here: such a window is still listed and still gives its title and
            // size, then fails once its position is asked for.
            if (w == nullptr || w->vanishesBeforeCopy)
                return false;
            x = w->x;
            y = w->y;
            return true;
        }

        bool drawClient (lv1screen::WindowHandle handle, int width, int height,
                         std::vector<std::uint8_t>& pixels) override
        {
            ++drawCalls;
            auto* w = find (handle);
            if (w == nullptr || ! w->canDraw)
                return false;
            // The buffer follows the size asked for, not the window's own: 2 x 3 gives 24 bytes.
            // The fourth byte of a pixel gets the shade too.
            pixels.assign ((size_t) width * (size_t) height * 4, w->drawnShade);
            return true;
        }

        bool copyScreen (int x, int y, int width, int height, std::vector<std::uint8_t>& pixels) override
        {
            ++screenCopies;
            // Recorded before the failure check, so a refused copy still shows which rectangle was
            // wanted.
            lastCopyX = x; lastCopyY = y; lastCopyWidth = width; lastCopyHeight = height;
            if (! screenCopyWorks)
                return false;
            pixels.assign ((size_t) width * (size_t) height * 4, screenShade);
            return true;
        }

        lv1screen::WindowHandle windowAt (int x, int y) override
        {
            // The first hit is the topmost one. Right and bottom edges are exclusive: x = 0 with
            // width 800 covers 0 to 799.
            for (auto& w : windows)
                if (w.visible && ! w.minimised && x >= w.x && y >= w.y && x < w.x + w.width && y < w.y + w.height)
                    return w.handle;
            return 0;
        }

        Window* find (lv1screen::WindowHandle handle)
        {
            auto it = std::find_if (windows.begin(), windows.end(), [handle] (auto& w) { return w.handle == handle; });
            return it != windows.end() ? &*it : nullptr;
        }
    };
}
