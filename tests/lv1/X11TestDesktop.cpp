/*
 * Opens its own connection to an X display and makes windows whose pixels, titles and state
 * properties a test knows in advance. Each change ends in XSync, so the server has handled it
 * before the method returns and other connections can see it. Window managers act later and on
 * their own, so their effects are awaited by polling. waitForWindowManager records that a manager
 * is present, and createWindow relies on that record, so call it before creating windows under a
 * manager. Apart from createWindow and the destructor, the methods that talk to the server need an
 * open display.
 */
#include "X11TestDesktop.h"
#include "support/XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace lv1test
{
    namespace
    {
        // Packs the colour as 0xRRGGBB, the usual layout of a 24-bit TrueColor visual: (40, 120,
        // 200) becomes 0x2878C8.
        unsigned long pixelOf (Rgb c)
        {
            return ((unsigned long) c.r << 16) | ((unsigned long) c.g << 8) | c.b;
        }
    }

    X11TestDesktop::X11TestDesktop (const std::string& displayName)
    {
        // A server that has just been started may not accept connections yet, so up to 200 tries
        // are made 25 ms apart, about 5 seconds. If none succeeds, display stays null and
        // isConnected tells the caller.
        for (int i = 0; i < 200 && display == nullptr; ++i)
        {
            display = XOpenDisplay (displayName.c_str());
            if (display == nullptr)
                std::this_thread::sleep_for (std::chrono::milliseconds (25));
        }
    }

    X11TestDesktop::~X11TestDesktop()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    unsigned long X11TestDesktop::createWindow (const WindowSpec& spec)
    {
        if (display == nullptr)
            return 0;

        const int screen = DefaultScreen (display);
        const Window root = RootWindow (display, screen);

        XSetWindowAttributes attributes {};
        attributes.background_pixel = pixelOf (spec.colour);
        const Window window = XCreateWindow (display, root, spec.x, spec.y, (unsigned) spec.width, (unsigned) spec.height,
                                             0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
        if (window == 0)
            return 0;

        // The background pixmap carries the known pixels; the server repaints from it.
        const Pixmap background = XCreatePixmap (display, window, (unsigned) spec.width, (unsigned) spec.height,
                                                 (unsigned) DefaultDepth (display, screen));
        GC gc = XCreateGC (display, background, 0, nullptr);
        XSetForeground (display, gc, pixelOf (spec.colour));
        XFillRectangle (display, background, gc, 0, 0, (unsigned) spec.width, (unsigned) spec.height);
        if (spec.marker)
        {
            XSetForeground (display, gc, pixelOf (spec.markerColour));
            // Covers pixels 8 to 23 in both directions. Sitting off centre, it makes a shifted or
            // flipped copy differ from the window.
            XFillRectangle (display, background, gc, 8, 8, 16, 16);
        }
        XFreeGC (display, gc);
        XSetWindowBackgroundPixmap (display, window, background);
        // The server keeps the background's contents for as long as the window uses them, so the
        // client's own handle can go at once.
        XFreePixmap (display, background);

        if (spec.titleKind == TitleKind::netWmName)
        {
            // Format 8 makes the length a count of bytes, not characters: a two-byte UTF-8 letter
            // counts as 2.
            XChangeProperty (display, window, XInternAtom (display, "_NET_WM_NAME", False),
                             XInternAtom (display, "UTF8_STRING", False), 8, PropModeReplace,
                             (const unsigned char*) spec.title.data(), (int) spec.title.size());
            if (! spec.legacyTitle.empty())
                XStoreName (display, window, spec.legacyTitle.c_str());
        }
        else if (spec.titleKind == TitleKind::wmNameOnly)
        {
            XStoreName (display, window, spec.title.c_str());
        }

        if (spec.processId != 0)
        {
            // Xlib reads format 32 data as an array of long, even where long has 64 bits. Passing
            // the address of the 32-bit id itself would make it read beyond the value.
            const long pid = (long) spec.processId;
            XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                             PropModeReplace, (const unsigned char*) &pid, 1);
        }

        // A user-given position is one that window managers keep.
        XSizeHints hints {};
        hints.flags = USPosition | USSize;
        hints.x = spec.x;
        hints.y = spec.y;
        hints.width = spec.width;
        hints.height = spec.height;
        // Set before mapping, because a manager reads the hints when it places the window.
        XSetWMNormalHints (display, window, &hints);

        XMapWindow (display, window);
        XSync (display, False);

        // Under a manager the map request is redirected, so the window appears only once the
        // manager has acted. Without one nobody sets WM_STATE, and waiting would just run into the
        // timeout.
        if (managed && ! waitFor (window, NormalState, 5000))
            return 0;
        return window;
    }

    void X11TestDesktop::destroyWindow (unsigned long window)
    {
        XDestroyWindow (display, window);
        XSync (display, False);
    }

    void X11TestDesktop::raiseWindow (unsigned long window)
    {
        XRaiseWindow (display, window);
        XSync (display, False);
    }

    bool X11TestDesktop::minimiseWindow (unsigned long window)
    {
        // This only sends a request to the root window, so it needs a running manager; the result
        // comes from watching WM_STATE afterwards.
        XIconifyWindow (display, window, DefaultScreen (display));
        XSync (display, False);
        return waitFor (window, IconicState, 5000);
    }

    void X11TestDesktop::setState (unsigned long window, State state)
    {
        if (state == State::netWmHidden)
        {
            // An atom is stored as a long here for the same format 32 rule as the process id.
            // Replacing the property drops any other states it listed.
            const long hidden = (long) XInternAtom (display, "_NET_WM_STATE_HIDDEN", False);
            XChangeProperty (display, window, XInternAtom (display, "_NET_WM_STATE", False), XA_ATOM, 32,
                             PropModeReplace, (const unsigned char*) &hidden, 1);
        }
        else
        {
            // WM_STATE holds the state and then the icon window, 0 for none, and its type is the
            // WM_STATE atom itself. The window stays mapped; only the property changes.
            const long values[2] = { IconicState, 0 };
            const Atom wmState = XInternAtom (display, "WM_STATE", False);
            XChangeProperty (display, window, wmState, wmState, 32, PropModeReplace, (const unsigned char*) values, 2);
        }
        XSync (display, False);
    }

    bool X11TestDesktop::waitForWindowManager (int timeoutMs)
    {
        const Window root = DefaultRootWindow (display);
        for (int waited = 0; waited < timeoutMs; waited += 20)
        {
            XWindowAttributes attributes {};
            // Only one client at a time may select SubstructureRedirectMask on a window, and a
            // window manager does so on the root. all_event_masks combines the selections of all
            // clients, so another connection's choice is visible here.
            if (XGetWindowAttributes (display, root, &attributes) != 0
                  && (attributes.all_event_masks & SubstructureRedirectMask) != 0)
            {
                managed = true;
                return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return false;
    }

    bool X11TestDesktop::waitForNoWindowManager (int timeoutMs)
    {
        const Window root = DefaultRootWindow (display);
        for (int waited = 0; waited < timeoutMs; waited += 20)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, root, &attributes) != 0
                  && (attributes.all_event_masks & SubstructureRedirectMask) == 0)
            {
                // From here on createWindow no longer waits for WM_STATE. After a timeout, managed
                // keeps its former value.
                managed = false;
                return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
        return false;
    }

    bool X11TestDesktop::originOf (unsigned long window, int& x, int& y)
    {
        Window child = 0;
        // Translating the corner (0, 0) to the root also works inside a manager's frame, where the
        // window's own x and y are relative to that frame.
        return XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child) != 0;
    }

    unsigned long X11TestDesktop::frameOf (unsigned long window)
    {
        const Window root = DefaultRootWindow (display);
        Window current = window;
        // Climbs from parent to parent until the next one is the root. A client inside a frame
        // gives the frame; one directly under the root gives itself. The child list is allocated
        // by Xlib at each step and has to be freed, though only the parent is used.
        for (;;)
        {
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, current, &rootReturn, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                XFree (children);
            if (parent == root || parent == 0)
                return current;
            current = parent;
        }
    }

    bool X11TestDesktop::waitFor (unsigned long window, long wmState, int timeoutMs)
    {
        for (int waited = 0; waited < timeoutMs; waited += 10)
        {
            XWindowAttributes attributes {};
            const long state = testsupport::wmStateOf (display, window);
            // For NormalState the property alone is not enough: IsViewable also requires the
            // window and its ancestors to be mapped, so a frame not yet shown keeps the wait
            // going. For IconicState the property decides.
            if (state == wmState && XGetWindowAttributes (display, window, &attributes) != 0
                  && (wmState != NormalState || attributes.map_state == IsViewable))
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }
}
