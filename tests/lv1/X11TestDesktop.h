#pragma once

#include <cstdint>
#include <string>

struct _XDisplay;

namespace lv1test
{
    struct Rgb
    {
        std::uint8_t r = 0, g = 0, b = 0;
        bool operator== (const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    };

    // Plain Xlib windows with known pixels on a test's own X display, made through a
    // connection of their own (the capture under test uses another). The server paints each
    // window from its background, so the windows need no event handling.
    class X11TestDesktop
    {
    public:
        explicit X11TestDesktop (const std::string& displayName);
        ~X11TestDesktop();

        X11TestDesktop (const X11TestDesktop&) = delete;
        X11TestDesktop& operator= (const X11TestDesktop&) = delete;

        bool isConnected() const { return display != nullptr; }

        enum class TitleKind { netWmName, wmNameOnly, none };

        struct WindowSpec
        {
            std::string title;                        // UTF-8 for _NET_WM_NAME, Latin-1 for WM_NAME
            TitleKind titleKind = TitleKind::netWmName;
            std::string legacyTitle;                  // WM_NAME beside _NET_WM_NAME, when not empty
            std::uint32_t processId = 0;              // 0: no _NET_WM_PID
            int x = 0, y = 0, width = 400, height = 300;
            Rgb colour { 40, 120, 200 };
            bool marker = true;                       // a 16 x 16 square at (8, 8) of markerColour
            Rgb markerColour { 250, 200, 10 };
        };

        // Creates and maps the window; with a window manager running, waits until it manages it.
        // Returns the window id, 0 on failure.
        unsigned long createWindow (const WindowSpec& spec);

        void destroyWindow (unsigned long window);
        void raiseWindow (unsigned long window);

        // Asks the window manager to iconify the window and waits until it has.
        bool minimiseWindow (unsigned long window);

        // Sets a window's state property by hand, as a window manager would.
        enum class State { netWmHidden, wmStateIconic };
        void setState (unsigned long window, State state);

        // Waits until a window manager has taken over the root window, or has let it go. (A
        // manager started by XvfbServer is ready to manage windows once that has returned.)
        bool waitForWindowManager (int timeoutMs = 5000);
        bool waitForNoWindowManager (int timeoutMs = 5000);

        // The screen position of the window's top-left inside corner.
        bool originOf (unsigned long window, int& x, int& y);

        // The window a manager has put the client in (the root's child holding it).
        unsigned long frameOf (unsigned long window);

    private:
        bool waitFor (unsigned long window, long wmState, int timeoutMs);

        ::_XDisplay* display = nullptr;
        bool managed = false;
    };
}
