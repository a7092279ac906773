// Windows: the desktop through User32 and GDI. Stateless, so every thread can use its own.
#include "WindowSystem.h"

#include <windows.h>

#include <cstring>

namespace lv1screen
{
    namespace
    {
        HWND toHwnd (WindowHandle window)       { return reinterpret_cast<HWND> (window); }
        WindowHandle toHandle (HWND window)     { return reinterpret_cast<WindowHandle> (window); }

        BOOL CALLBACK collectWindow (HWND window, LPARAM list)
        {
            reinterpret_cast<std::vector<WindowHandle>*> (list)->push_back (toHandle (window));
            return TRUE;
        }

        // The screen's device context for the length of one copy; released on every path.
        struct ScreenDC
        {
            ScreenDC() : dc (GetDC (nullptr)) {}
            ~ScreenDC() { if (dc != nullptr) ReleaseDC (nullptr, dc); }
            ScreenDC (const ScreenDC&) = delete;
            ScreenDC& operator= (const ScreenDC&) = delete;
            HDC dc;
        };

        // A 32-bit top-down memory bitmap of the given size selected into a memory context,
        // filled by `draw`; the bytes are copied out only when the drawing call succeeded.
        template <typename Draw>
        bool drawIntoMemoryBitmap (HDC screen, int width, int height, std::vector<std::uint8_t>& pixels, Draw&& draw)
        {
            if (screen == nullptr || width <= 0 || height <= 0)
                return false;

            BITMAPINFO info {};
            info.bmiHeader.biSize = sizeof (BITMAPINFOHEADER);
            info.bmiHeader.biWidth = width;
            info.bmiHeader.biHeight = -height;      // rows from the top
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;

            HDC memory = CreateCompatibleDC (screen);
            void* bits = nullptr;
            HBITMAP bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);

            if (memory == nullptr || bitmap == nullptr || bits == nullptr)
            {
                if (bitmap != nullptr) DeleteObject (bitmap);
                if (memory != nullptr) DeleteDC (memory);
                return false;
            }

            HGDIOBJ previous = SelectObject (memory, bitmap);
            const bool drawn = draw (memory);
            GdiFlush();

            if (drawn)
            {
                const size_t size = (size_t) width * (size_t) height * 4;
                pixels.resize (size);
                std::memcpy (pixels.data(), bits, size);
            }

            SelectObject (memory, previous);
            DeleteObject (bitmap);
            DeleteDC (memory);
            return drawn;
        }

        class Win32WindowSystem final : public WindowSystem
        {
        public:
            std::vector<WindowHandle> topLevelWindows() override
            {
                std::vector<WindowHandle> windows;
                EnumWindows (collectWindow, reinterpret_cast<LPARAM> (&windows));
                return windows;
            }

            bool windowTitle (WindowHandle window, std::u16string& title) override
            {
                // GetWindowTextW sends WM_GETTEXT to a window of another thread of this process
                // and waits for it: with that thread blocked (the message thread joining a
                // diagnostic, say) the walk would never end. Those windows' titles are read
                // from the window itself instead; LV1's windows belong to another process,
                // whose titles GetWindowTextW reads without a message anyway.
                DWORD process = 0;
                const DWORD thread = GetWindowThreadProcessId (toHwnd (window), &process);
                const bool ownOtherThread = process == GetCurrentProcessId() && thread != GetCurrentThreadId();

                WCHAR buffer[256] = {};
                const int length = ownOtherThread ? InternalGetWindowText (toHwnd (window), buffer, 256)
                                                  : GetWindowTextW (toHwnd (window), buffer, 256);
                if (length <= 0)
                    return false;

                title.assign (reinterpret_cast<const char16_t*> (buffer), (size_t) length);
                return true;
            }

            std::uint64_t processId (WindowHandle window) override
            {
                DWORD process = 0;
                if (GetWindowThreadProcessId (toHwnd (window), &process) == 0)
                    return 0;
                return process;
            }

            bool isVisible (WindowHandle window) override     { return IsWindowVisible (toHwnd (window)) != FALSE; }
            bool isMinimised (WindowHandle window) override   { return IsIconic (toHwnd (window)) != FALSE; }

            bool clientSize (WindowHandle window, int& width, int& height) override
            {
                RECT r {};
                if (! GetClientRect (toHwnd (window), &r))
                    return false;

                width = r.right - r.left;
                height = r.bottom - r.top;
                return true;
            }

            bool clientOrigin (WindowHandle window, int& screenX, int& screenY) override
            {
                POINT p { 0, 0 };
                if (! ClientToScreen (toHwnd (window), &p))
                    return false;

                screenX = p.x;
                screenY = p.y;
                return true;
            }

            bool drawClient (WindowHandle window, int width, int height, std::vector<std::uint8_t>& pixels) override
            {
                // PW_CLIENTONLY | PW_RENDERFULLCONTENT: the client area, including content that
                // only the compositor draws.
                constexpr UINT clientOnlyFullContent = 3;
                ScreenDC screen;
                return drawIntoMemoryBitmap (screen.dc, width, height, pixels, [&] (HDC memory)
                {
                    return PrintWindow (toHwnd (window), memory, clientOnlyFullContent) != FALSE;
                });
            }

            bool copyScreen (int x, int y, int width, int height, std::vector<std::uint8_t>& pixels) override
            {
                ScreenDC screen;
                return drawIntoMemoryBitmap (screen.dc, width, height, pixels, [&] (HDC memory)
                {
                    return BitBlt (memory, 0, 0, width, height, screen.dc, x, y, SRCCOPY) != FALSE;
                });
            }

            WindowHandle windowAt (int screenX, int screenY) override
            {
                HWND shown = WindowFromPoint (POINT { screenX, screenY });
                if (shown == nullptr)
                    return 0;

                HWND root = GetAncestor (shown, GA_ROOT);
                return root == GetDesktopWindow() ? 0 : toHandle (root);
            }
        };
    }

    WindowSystem& threadWindowSystem()
    {
        thread_local Win32WindowSystem system;
        return system;
    }
}
