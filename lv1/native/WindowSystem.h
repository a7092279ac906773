#pragma once

#include "../Lv1Screen.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lv1screen
{
    // The few window-system services that finding and copying the LV1 windows needs. The rules
    // (which window qualifies, which one wins, when to fall back to a screen copy, how coverage
    // is judged) live in Lv1Screen.cpp, once for every platform; a backend only answers these
    // questions about the desktop as it is at the moment of the call.
    //
    // One object serves one thread. Windows may vanish at any moment: every operation checks
    // the platform's answer and reports failure instead of guessing. No operation throws.
    class WindowSystem
    {
    public:
        virtual ~WindowSystem() = default;

        // Every top-level window of the desktop in stacking order, topmost first. On a desktop
        // with a reparenting window manager these are the application windows, not the
        // manager's frames. Empty when the window system cannot be reached.
        // Windows: EnumWindows. X11: _NET_CLIENT_LIST_STACKING, else the root's children.
        virtual std::vector<WindowHandle> topLevelWindows() = 0;

        // The window's title as UTF-16, at most 255 units (longer titles are cut). False when
        // the window has no title or its title cannot be read.
        // Windows: GetWindowTextW into 256 units. X11: _NET_WM_NAME, else WM_NAME.
        virtual bool windowTitle (WindowHandle window, std::u16string& title) = 0;

        // The id of the process that owns the window; 0 when it is not known.
        // Windows: GetWindowThreadProcessId. X11: _NET_WM_PID.
        virtual std::uint64_t processId (WindowHandle window) = 0;

        // Whether the window is shown, counting a minimised window as shown (as Windows'
        // visible style does); a hidden or withdrawn window is not.
        // Windows: IsWindowVisible. X11: viewable, or minimised.
        virtual bool isVisible (WindowHandle window) = 0;

        // Whether the window is minimised (iconified).
        // Windows: IsIconic. X11: WM_STATE IconicState or _NET_WM_STATE_HIDDEN.
        virtual bool isMinimised (WindowHandle window) = 0;

        // The client area's size, without frame or border. False when the window is gone.
        // Windows: GetClientRect. X11: the window's own size.
        virtual bool clientSize (WindowHandle window, int& width, int& height) = 0;

        // The screen position of the client area's top-left corner. False when the window is gone.
        // Windows: ClientToScreen of (0, 0). X11: XTranslateCoordinates to the root.
        virtual bool clientOrigin (WindowHandle window, int& screenX, int& screenY) = 0;

        // The window's own drawing of its client area (not what the screen shows over it), as
        // width x height pixels of B, G, R and a fourth byte, rows from the top. On success
        // `pixels` is resized to width * height * 4 and filled; on failure it is left untouched.
        // Fails when the window cannot draw itself off screen (e.g. no compositing support).
        // Windows: PrintWindow with PW_CLIENTONLY | PW_RENDERFULLCONTENT into a 32-bit top-down
        // DIB section. X11: the window's Composite pixmap; the first call for a window only
        // redirects it and fails, since the window has yet to repaint into the pixmap.
        virtual bool drawClient (WindowHandle window, int width, int height,
                                 std::vector<std::uint8_t>& pixels) = 0;

        // What the screen shows in the rectangle, in the same pixel layout and with the same
        // success rule as drawClient. Parts of the rectangle outside the screen come back black;
        // the call still succeeds.
        // Windows: BitBlt SRCCOPY from the screen's device context. X11: XGetImage of the root,
        // clipped to the screen.
        virtual bool copyScreen (int x, int y, int width, int height,
                                 std::vector<std::uint8_t>& pixels) = 0;

        // The top-level window (as topLevelWindows names it) that shows at the screen point;
        // 0 over the bare desktop or when it cannot be told.
        // Windows: GetAncestor (WindowFromPoint, GA_ROOT). X11: the root's topmost child at
        // the point, or the application window inside it.
        virtual WindowHandle windowAt (int screenX, int screenY) = 0;
    };

    // The calling thread's own connection to the desktop's window system, made on first use
    // and closed when the thread ends. Any thread; the object must not be handed to another.
    WindowSystem& threadWindowSystem();
}
