#include "WindowHarness.h"
#include "XvfbServer.h"
#include "OwnXDisplay.h"

#include "Language.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace testsupport
{
    namespace
    {
        // The display range of the window suites.
        constexpr int firstDisplay = 210, lastDisplay = 249;

        struct WindowManager
        {
            pid_t pid = -1;

            ~WindowManager()
            {
                if (pid > 0)
                {
                    ::kill (pid, SIGTERM);
                    ::waitpid (pid, nullptr, 0);
                }
            }
        };

        WindowManager windowManager;
        int displayNumber = -1;

        pid_t spawnOpenbox (const std::string& display)
        {
            const pid_t parent = ::getpid();
            const pid_t pid = ::fork();
            if (pid == 0)
            {
                // It ends with the test process, even one that crashed.
                ::prctl (PR_SET_PDEATHSIG, SIGTERM);
                if (::getppid() != parent)
                    ::_exit (127);
                const int devNull = ::open ("/dev/null", O_WRONLY);
                if (devNull >= 0)
                {
                    ::dup2 (devNull, 1);
                    ::dup2 (devNull, 2);
                }
                ::setenv ("DISPLAY", display.c_str(), 1);
                ::execlp ("openbox", "openbox", (char*) nullptr);
                ::_exit (127);
            }
            return pid;
        }

        // Once per process: JUCE opens its display only once.
        bool startDisplay()
        {
            if (displayNumber >= 0)
                return true;

            const int n = useOwnXDisplay (firstDisplay, lastDisplay);
            if (n < 0)
                return false;

            const auto name = ":" + std::to_string (n);
            windowManager.pid = spawnOpenbox (name);

            // openbox takes the root window well before it manages what is mapped (seconds on a
            // machine whose font cache is out of date): wait until it really manages a window.
            pid_t manager = windowManager.pid;
            waitUntilWindowManagerManages (name, manager);

            displayNumber = n;
            return true;
        }

        juce::String readUtf8Name (Display* d, Window w)
        {
            XTextProperty property {};
            juce::String result;
            if (XGetWMName (d, w, &property) != 0 && property.value != nullptr)
            {
                char** list = nullptr;
                int count = 0;
                if (Xutf8TextPropertyToTextList (d, &property, &list, &count) >= Success && count > 0 && list != nullptr)
                    result = juce::String::fromUTF8 (list[0]);
                if (list != nullptr)
                    XFreeStringList (list);
                XFree (property.value);
            }
            return result;
        }

        // The child of the root that holds the window (its frame under a window manager).
        Window topLevelAncestor (Display* d, Window w)
        {
            const auto root = DefaultRootWindow (d);
            for (;;)
            {
                Window rootReturn = 0, parent = 0, *children = nullptr;
                unsigned int count = 0;
                if (XQueryTree (d, w, &rootReturn, &parent, &children, &count) == 0)
                    return 0;
                if (children != nullptr)
                    XFree (children);
                if (parent == root || parent == 0)
                    return w;
                w = parent;
            }
        }

        void collectNamed (Display* d, Window w, const juce::String& name, std::vector<unsigned long>& found, int depth)
        {
            XWindowAttributes attributes {};
            if (depth > 0 && XGetWindowAttributes (d, w, &attributes) != 0
                && attributes.map_state == IsViewable && readUtf8Name (d, w) == name)
                found.push_back (w);

            if (depth >= 3)
                return;

            Window rootReturn = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (d, w, &rootReturn, &parent, &children, &count) == 0)
                return;
            for (unsigned int i = 0; i < count; ++i)
                collectNamed (d, children[i], name, found, depth + 1);
            if (children != nullptr)
                XFree (children);
        }

        // A bad window from a test's query must not end the process (Xlib's default handler does).
        int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
    }

    struct WindowHarness::XConnection
    {
        Display* display = nullptr;

        XConnection()
        {
            const char* name = std::getenv ("DISPLAY");
            if (name != nullptr)
                display = XOpenDisplay (name);
        }

        ~XConnection()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }
    };

    //==============================================================================
    WindowHarness::WindowHarness()
        : displayStarted (startDisplay())
    {
        EXPECT_TRUE (displayStarted) << "no X display could be started in " << firstDisplay << "-" << lastDisplay;
        x = std::make_unique<XConnection>();
        XSetErrorHandler (ignoreXErrors);

        writeSettings ("console.txt", consoleFile ({}, false));
        writeSettings ("lv1_screen.txt", "0");
        setLanguage ("es");
    }

    WindowHarness::~WindowHarness()
    {
        destroy();
        emulators.clear();
        x.reset();
    }

    void* WindowHarness::xDisplay() const
    {
        return x != nullptr ? x->display : nullptr;
    }

    juce::String WindowHarness::displayName()
    {
        return displayNumber >= 0 ? ":" + juce::String (displayNumber) : juce::String();
    }

    //==============================================================================
    juce::File WindowHarness::settingsFile (const juce::String& name) const
    {
        return temporaryHome.settingsFolder().getChildFile (name);
    }

    void WindowHarness::writeSettings (const juce::String& name, const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        writeSettingsBytes (name, juce::MemoryBlock (utf8.data(), utf8.size()));
    }

    void WindowHarness::writeSettingsBytes (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        temporaryHome.settingsFolder().createDirectory();
        ASSERT_TRUE (settingsFile (name).replaceWithData (bytes.getData(), bytes.getSize())) << name;
    }

    void WindowHarness::removeSettings (const juce::String& name)
    {
        settingsFile (name).deleteRecursively();
    }

    juce::String WindowHarness::readSettings (const juce::String& name) const
    {
        const auto file = settingsFile (name);
        return file.existsAsFile() ? file.loadFileAsString() : juce::String();
    }

    void WindowHarness::setLanguage (const juce::String& code)
    {
        writeSettings ("language.txt", code);
        loadLanguage();
    }

    juce::String WindowHarness::consoleFile (const juce::String& ip, bool autoConnect, const juce::String& ip2, bool secondConsole)
    {
        return "ip=" + ip + "\r\nauto=" + (autoConnect ? "1" : "0") + "\r\nip2=" + ip2
             + "\r\nsecond=" + (secondConsole ? "1" : "0") + "\r\n";
    }

    ConsoleEmulator& WindowHarness::addConsole (int n, ConsoleEmulator::Family family, const juce::String& model)
    {
        emulators.push_back (std::make_unique<ConsoleEmulator> (loopbackAddress (n), family, model));
        auto& emulator = *emulators.back();
        EXPECT_TRUE (emulator.isBound()) << emulator.address();
        emulator.loadPresetState();
        return emulator;
    }

    //==============================================================================
    MainComponent& WindowHarness::createComponent()
    {
        ownComponent = std::make_unique<MainComponent>();
        return *ownComponent;
    }

    TembraApplication::MainWindow& WindowHarness::createWindow()
    {
        ownWindow = std::make_unique<TembraApplication::MainWindow> ("Tembra", [this] { ++languageRequests; });
        EXPECT_TRUE (waitUntil ([this] { return isMapped (windowHandle()); }, 5000)) << "the window was not mapped";
        pump (50);
        return *ownWindow;
    }

    TembraApplication& WindowHarness::startApplication (const juce::String& commandLine)
    {
        app = std::make_unique<TembraApplication>();
        app->initialise (commandLine);
        if (app->getMainWindow() != nullptr)
        {
            EXPECT_TRUE (waitUntil ([this] { return isMapped (windowHandle()); }, 5000)) << "the window was not mapped";
            pump (50);
        }
        return *app;
    }

    void WindowHarness::showComponent (juce::Point<int> topLeft)
    {
        ASSERT_NE (ownComponent, nullptr);
        ownComponent->setTopLeftPosition (topLeft);
        ownComponent->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        ownComponent->setVisible (true);
        EXPECT_TRUE (waitUntil ([this] { return isMapped (windowHandle()); }, 5000));
        pump (50);
    }

    void WindowHarness::destroy()
    {
        const bool hadSomething = app != nullptr || ownWindow != nullptr || ownComponent != nullptr;

        if (app != nullptr)
        {
            app->shutdown();
            app.reset();
        }
        ownWindow.reset();
        ownComponent.reset();

        // Calls posted before the deletion arrive now and must find nothing to act on.
        if (hadSomething && ! quitRequested())
            pump (150);
    }

    MainComponent* WindowHarness::component() const
    {
        if (auto* w = window())
            return dynamic_cast<MainComponent*> (w->getContentComponent());
        return ownComponent.get();
    }

    MainComponentProbe WindowHarness::probe() const
    {
        auto* c = component();
        if (c == nullptr)
        {
            ADD_FAILURE() << "the harness has no component";
            std::abort();
        }
        return MainComponentProbe (*c);
    }

    TembraApplication::MainWindow* WindowHarness::window() const
    {
        if (app != nullptr)
            return app->getMainWindow();
        return ownWindow.get();
    }

    bool WindowHarness::quitRequested()
    {
        return juce::MessageManager::getInstance()->hasStopMessageBeenSent();
    }

    void WindowHarness::shutdownApplication()
    {
        if (app != nullptr)
        {
            app->shutdown();
            app.reset();
        }
    }

    //==============================================================================
    juce::Point<int> WindowHarness::toScreen (juce::Component& target, juce::Point<int> local) const
    {
        return target.localPointToGlobal (local);
    }

    void WindowHarness::moveToScreen (juce::Point<int> screen)
    {
        auto* d = (Display*) xDisplay();
        ASSERT_NE (d, nullptr);
        XTestFakeMotionEvent (d, -1, screen.x, screen.y, CurrentTime);
        XSync (d, False);
        settle (30);
    }

    void WindowHarness::moveTo (juce::Component& target, juce::Point<int> local)
    {
        moveToScreen (toScreen (target, local));
    }

    void WindowHarness::press (int button)
    {
        auto* d = (Display*) xDisplay();
        ASSERT_NE (d, nullptr);
        XTestFakeButtonEvent (d, (unsigned int) button, True, CurrentTime);
        XSync (d, False);
        settle (20);
    }

    void WindowHarness::release (int button)
    {
        auto* d = (Display*) xDisplay();
        ASSERT_NE (d, nullptr);
        XTestFakeButtonEvent (d, (unsigned int) button, False, CurrentTime);
        XSync (d, False);
        settle();
    }

    void WindowHarness::clickScreen (juce::Point<int> screen, int button)
    {
        moveToScreen (screen);
        press (button);
        release (button);
    }

    void WindowHarness::click (juce::Component& target, juce::Point<int> local, int button)
    {
        clickScreen (toScreen (target, local), button);
    }

    void WindowHarness::doubleClick (juce::Component& target)
    {
        moveTo (target);
        for (int i = 0; i < 2; ++i)
        {
            auto* d = (Display*) xDisplay();
            ASSERT_NE (d, nullptr);
            XTestFakeButtonEvent (d, 1, True, CurrentTime);
            XTestFakeButtonEvent (d, 1, False, CurrentTime);
            XSync (d, False);
            settle (30);
        }
        settle();
    }

    void WindowHarness::drag (juce::Component& target, juce::Point<int> fromLocal, juce::Point<int> toLocal, int steps)
    {
        const auto from = toScreen (target, fromLocal), to = toScreen (target, toLocal);
        moveToScreen (from);
        press (1);
        for (int i = 1; i <= steps; ++i)
            moveToScreen (from + (to - from) * i / steps);
        release (1);
    }

    void WindowHarness::scroll (juce::Component& target, int notches)
    {
        moveTo (target);
        const unsigned int button = notches > 0 ? 4 : 5;
        for (int i = 0; i < std::abs (notches); ++i)
        {
            auto* d = (Display*) xDisplay();
            ASSERT_NE (d, nullptr);
            XTestFakeButtonEvent (d, button, True, CurrentTime);
            XTestFakeButtonEvent (d, button, False, CurrentTime);
            XSync (d, False);
            settle (20);
        }
        settle();
    }

    void WindowHarness::pressKey (unsigned long keysym, const std::vector<unsigned long>& modifierKeysyms)
    {
        auto* d = (Display*) xDisplay();
        ASSERT_NE (d, nullptr);
        for (auto m : modifierKeysyms)
            XTestFakeKeyEvent (d, XKeysymToKeycode (d, (KeySym) m), True, CurrentTime);
        const auto code = XKeysymToKeycode (d, (KeySym) keysym);
        ASSERT_NE (code, 0) << "no key for keysym " << keysym;
        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XTestFakeKeyEvent (d, code, False, CurrentTime);
        for (auto it = modifierKeysyms.rbegin(); it != modifierKeysyms.rend(); ++it)
            XTestFakeKeyEvent (d, XKeysymToKeycode (d, (KeySym) *it), False, CurrentTime);
        XSync (d, False);
        settle();
    }

    void WindowHarness::typeText (const juce::String& asciiText)
    {
        for (auto ch : asciiText)
        {
            const bool upper = juce::CharacterFunctions::isUpperCase (ch);
            const auto keysym = (unsigned long) (ch == ' ' ? XK_space
                                               : ch == '.' ? XK_period
                                               : ch == '-' ? XK_minus
                                               : ch == ',' ? XK_comma
                                               : ch == '_' ? XK_underscore
                                               : (unsigned long) juce::CharacterFunctions::toLowerCase (ch));
            if (ch == '_')
                pressKey (XK_minus, { XK_Shift_L });
            else if (upper)
                pressKey (keysym, { XK_Shift_L });
            else
                pressKey (keysym);
        }
    }

    void WindowHarness::settle (int milliseconds)
    {
        if (auto* d = (Display*) xDisplay())
            XSync (d, False);
        pump (milliseconds);
    }

    //==============================================================================
    juce::Image WindowHarness::snapshot() const
    {
        auto* c = component();
        return c != nullptr ? c->createComponentSnapshot (c->getLocalBounds(), true, 1.0f) : juce::Image();
    }

    juce::Image WindowHarness::screenPixels (juce::Rectangle<int> area) const
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr)
            return {};

        const juce::Rectangle<int> rootArea (0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)));
        area = area.getIntersection (rootArea);   // a rectangle partly off the root fails
        if (area.isEmpty())
            return {};

        XSync (d, False);
        auto* image = XGetImage (d, DefaultRootWindow (d), area.getX(), area.getY(),
                                 (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x0 = 0; x0 < area.getWidth(); ++x0)
            {
                const auto p = XGetPixel (image, x0, y);
                result.setPixelAt (x0, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                        (juce::uint8) (p & 0xff)));
            }
        XDestroyImage (image);
        return result;
    }

    juce::Colour WindowHarness::screenPixel (juce::Point<int> screen) const
    {
        const auto image = screenPixels ({ screen.x, screen.y, 1, 1 });
        return image.isValid() ? image.getPixelAt (0, 0) : juce::Colour();
    }

    //==============================================================================
    unsigned long WindowHarness::windowHandle() const
    {
        juce::Component* top = window();
        if (top == nullptr)
            top = ownComponent.get();
        if (top == nullptr)
            return 0;
        auto* peer = top->getPeer();
        return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    juce::String WindowHarness::windowName (unsigned long xWindow) const
    {
        auto* d = (Display*) xDisplay();
        return d != nullptr && xWindow != 0 ? readUtf8Name (d, (Window) xWindow) : juce::String();
    }

    bool WindowHarness::isAboveState (unsigned long xWindow) const
    {
        return hasWmState (xWindow, "_NET_WM_STATE_ABOVE");
    }

    juce::Rectangle<int> WindowHarness::screenBoundsOf (unsigned long xWindow) const
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr || xWindow == 0)
            return {};

        XSync (d, False);
        Window root = 0, child = 0;
        int x0 = 0, y0 = 0, sx = 0, sy = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (XGetGeometry (d, (Window) xWindow, &root, &x0, &y0, &width, &height, &border, &depth) == 0
            || XTranslateCoordinates (d, (Window) xWindow, root, 0, 0, &sx, &sy, &child) == 0)
            return {};
        return { sx, sy, (int) width, (int) height };
    }

    bool WindowHarness::hasWmState (unsigned long xWindow, const char* stateAtomName) const
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr || xWindow == 0)
            return false;

        XSync (d, False);
        const auto state = XInternAtom (d, "_NET_WM_STATE", False);
        const auto above = XInternAtom (d, stateAtomName, False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty (d, (Window) xWindow, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success
            && data != nullptr && format == 32)
        {
            const auto* atoms = reinterpret_cast<const Atom*> (data);
            for (unsigned long i = 0; i < count; ++i)
                found = found || atoms[i] == above;
        }
        if (data != nullptr)
            XFree (data);
        return found;
    }

    bool WindowHarness::isStackedAbove (unsigned long upper, unsigned long lower) const
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr)
            return false;

        XSync (d, False);
        const auto upperTop = topLevelAncestor (d, (Window) upper), lowerTop = topLevelAncestor (d, (Window) lower);
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, DefaultRootWindow (d), &rootReturn, &parent, &children, &count) == 0)
            return false;

        int upperIndex = -1, lowerIndex = -1;   // bottom to top
        for (unsigned int i = 0; i < count; ++i)
        {
            if (children[i] == upperTop) upperIndex = (int) i;
            if (children[i] == lowerTop) lowerIndex = (int) i;
        }
        if (children != nullptr)
            XFree (children);
        return upperIndex >= 0 && lowerIndex >= 0 && upperIndex > lowerIndex;
    }

    bool WindowHarness::isMapped (unsigned long xWindow) const
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr || xWindow == 0)
            return false;
        XWindowAttributes attributes {};
        return XGetWindowAttributes (d, (Window) xWindow, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    unsigned long WindowHarness::openOtherWindow (juce::Rectangle<int> bounds, const juce::String& name)
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr)
            return 0;

        const int screen = DefaultScreen (d);
        const auto w = XCreateSimpleWindow (d, DefaultRootWindow (d), bounds.getX(), bounds.getY(),
                                            (unsigned int) bounds.getWidth(), (unsigned int) bounds.getHeight(),
                                            0, BlackPixel (d, screen), 0x3070d0);
        XStoreName (d, w, name.toRawUTF8());

        XSizeHints hints {};
        hints.flags = USPosition | USSize;
        hints.x = bounds.getX();
        hints.y = bounds.getY();
        hints.width = bounds.getWidth();
        hints.height = bounds.getHeight();
        XSetWMNormalHints (d, w, &hints);

        XMapRaised (d, w);
        XSync (d, False);
        waitUntil ([this, w] { return isMapped (w); }, 3000);
        raiseWindow (w);
        return w;
    }

    void WindowHarness::raiseWindow (unsigned long xWindow)
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr)
            return;

        // Through the window manager, as a click on the window or the taskbar would.
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (Window) xWindow;
        event.xclient.message_type = XInternAtom (d, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;   // from a pager: obeyed at once
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (d, DefaultRootWindow (d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XRaiseWindow (d, (Window) xWindow);
        XSync (d, False);
        settle (150);
    }

    void WindowHarness::requestClose (unsigned long xWindow)
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr)
            return;

        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = (Window) xWindow;
        event.xclient.message_type = XInternAtom (d, "_NET_CLOSE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2;
        XSendEvent (d, DefaultRootWindow (d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync (d, False);
    }

    void WindowHarness::moveWindow (unsigned long xWindow, juce::Point<int> topLeft)
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr)
            return;
        XMoveWindow (d, (Window) xWindow, topLeft.x, topLeft.y);
        XSync (d, False);
        settle (100);
    }

    int WindowHarness::windowProcessId (unsigned long xWindow) const
    {
        auto* d = (Display*) xDisplay();
        if (d == nullptr || xWindow == 0)
            return 0;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        int pid = 0;
        if (XGetWindowProperty (d, (Window) xWindow, XInternAtom (d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                                &type, &format, &count, &after, &data) == Success
            && data != nullptr && format == 32 && count == 1)
            pid = (int) *reinterpret_cast<const unsigned long*> (data);
        if (data != nullptr)
            XFree (data);
        return pid;
    }

    std::vector<unsigned long> WindowHarness::topLevelWindowsNamed (const juce::String& name)
    {
        std::vector<unsigned long> found;
        const char* displayEnv = std::getenv ("DISPLAY");
        auto* d = displayEnv != nullptr ? XOpenDisplay (displayEnv) : nullptr;
        if (d == nullptr)
            return found;
        collectNamed (d, DefaultRootWindow (d), name, found, 0);
        XCloseDisplay (d);
        return found;
    }
}
