#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct _XDisplay;   // Xlib's Display

namespace testsupport
{
    // Waits until the window manager just started (manager, its process) on the display really
    // manages windows, as XvfbServer::startWindowManager does: a probe window has reached its
    // managed state and is gone again. False when the manager died or got no further in time.
    bool waitUntilWindowManagerManages (const std::string& displayName, pid_t& manager, int timeoutMs = 30000);

    // The state in a window's WM_STATE property (1 normal, 3 iconic), or -1 without one.
    long wmStateOf (_XDisplay* display, unsigned long window);

    // A private Xvfb display for one test, started by the constructor and ended by the
    // destructor, optionally with a window manager. Use a display number from the test area's
    // own range so parallel tests never meet.
    class XvfbServer
    {
    public:
        // extraArguments go to Xvfb as they are (e.g. "-extension", "Composite").
        XvfbServer (int displayNumber, int width, int height, std::vector<std::string> extraArguments = {});
        ~XvfbServer();

        XvfbServer (const XvfbServer&) = delete;
        XvfbServer& operator= (const XvfbServer&) = delete;

        // True once the server's socket is there.
        bool isRunning() const { return running; }

        // ":N", for XOpenDisplay and for DISPLAY.
        std::string name() const;

        // Starts a window manager program (e.g. "openbox", "twm") on this display; it is ended
        // before the server. Returns once the manager really manages windows: a probe window
        // mapped on the display has reached its managed state (WM_STATE normal, viewable) and
        // is gone again, so the next window mapped is managed. False when the manager could not
        // be started, died, or got no further within timeoutMs.
        bool startWindowManager (const std::string& program, std::vector<std::string> arguments = {},
                                 int timeoutMs = 30000);

        // Kills the window manager at once, as a crash would.
        void killWindowManager();

    private:
        pid_t spawn (const std::vector<std::string>& command);
        static void stop (pid_t& pid);

        int number;
        bool running = false;
        pid_t server = -1;
        pid_t windowManager = -1;
    };
}
