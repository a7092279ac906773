/*
 * Runs an X server and, on request, a window manager as child processes, and reports each ready
 * only after watching it from outside. The constructor spawns the server and polls for its socket;
 * startWindowManager then spawns the manager and opens an X connection of its own to try out probe
 * windows. The two process ids are the shared state: a positive id is a child not yet reaped, and
 * -1 means there is none, so whichever function reaps a child resets its id. A manager can only be
 * started once the server is running, and it is stopped before the server.
 */
#include "XvfbServer.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
    namespace
    {
        using Clock = std::chrono::steady_clock;

        // Reaps the process once it has ended.
        bool alive (pid_t& pid)
        {
            if (pid > 0 && ::waitpid (pid, nullptr, WNOHANG) == pid)
                pid = -1;
            return pid > 0;
        }


        // Reads a window list property of the root. A missing property gives an empty list, so a
        // manager that keeps no such list simply counts as not listing the probe.
        std::vector<Window> windowListOf (Display* display, Window root, const char* property)
        {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            std::vector<Window> windows;
            // The length 4096 counts 32-bit units, so at most 4096 windows are read. Xlib hands
            // format 32 data back as an array of longs, which is why it can be read as Window
            // values.
            if (XGetWindowProperty (display, root, XInternAtom (display, property, False), 0, 4096, False, XA_WINDOW,
                                    &type, &format, &count, &remaining, &data) == Success && data != nullptr && format == 32)
                windows.assign ((Window*) data, (Window*) data + count);
            if (data != nullptr)
                XFree (data);
            return windows;
        }

        std::vector<Window> childrenOf (Display* display, Window window)
        {
            Window rootReturn = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            std::vector<Window> windows;
            if (XQueryTree (display, window, &rootReturn, &parent, &children, &count) != 0 && children != nullptr)
                windows.assign (children, children + count);
            if (children != nullptr)
                XFree (children);
            return windows;
        }

        bool contains (const std::vector<Window>& windows, Window window)
        {
            return std::find (windows.begin(), windows.end(), window) != windows.end();
        }

        // The root's child that holds the window: the manager's frame, or the window itself.
        Window topLevelOf (Display* display, Window root, Window window)
        {
            for (Window current = window;;)
            {
                Window rootReturn = 0, parent = 0;
                Window* children = nullptr;
                unsigned int count = 0;
                if (XQueryTree (display, current, &rootReturn, &parent, &children, &count) == 0)
                    return window;
                if (children != nullptr)
                    XFree (children);
                // With a reparenting manager the walk goes from the client through any inner
                // containers to the frame, whose parent is the root. A parent of 0 means the walk
                // began at the root itself.
                if (parent == root || parent == 0)
                    return current;
                current = parent;
            }
        }

        // A manager takes the root window (selects SubstructureRedirect on it) well before it is
        // ready, and a window mapped in between may never be managed: openbox, on a machine
        // whose font cache is out of date, loads its fonts for seconds after taking the root
        // and ignores what was mapped meanwhile. So a probe window is mapped, and replaced by a
        // fresh one when it is left unmanaged, until one reaches its managed state. The probe
        // is then destroyed and waited for until its frame and its entry in the manager's
        // window list are gone, so the test sees only its own windows.
        bool waitUntilManaging (const std::string& displayName, pid_t& manager, int timeoutMs)
        {
            // One deadline covers all three phases: waiting for the root to be taken, probing, and
            // waiting for the last probe to disappear.
            const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
            auto pause = [] { std::this_thread::sleep_for (std::chrono::milliseconds (10)); };

            Display* display = XOpenDisplay (displayName.c_str());
            if (display == nullptr)
                return false;
            const Window root = DefaultRootWindow (display);

            auto tookTheRoot = [&]
            {
                XWindowAttributes attributes {};
                // all_event_masks joins the masks of all clients, so the manager's selection shows
                // up on this separate connection.
                return XGetWindowAttributes (display, root, &attributes) != 0
                         && (attributes.all_event_masks & SubstructureRedirectMask) != 0;
            };
            while (! tookTheRoot())
            {
                if (! alive (manager) || Clock::now() > deadline)
                {
                    XCloseDisplay (display);
                    return false;
                }
                pause();
            }

            bool managing = false;
            // Each unmanaged probe gives its successor twice the time: 250, 500, 1000, then 2000
            // ms for every later one. Early probes fail fast, while a slow manager still gets a
            // longer chance.
            for (int probeWaitMs = 250; ! managing && alive (manager) && Clock::now() < deadline;
                 probeWaitMs = std::min (probeWaitMs * 2, 2000))
            {
                const Window probe = XCreateSimpleWindow (display, root, 0, 0, 16, 16, 0, 0, 0);
                XStoreName (display, probe, "window manager probe");
                XSizeHints hints {};
                // Marking position and size as chosen by the user keeps managers such as twm from
                // asking interactively where to place the probe.
                hints.flags = USPosition | USSize;
                hints.width = hints.height = 16;
                XSetWMNormalHints (display, probe, &hints);
                XMapWindow (display, probe);
                XSync (display, False);

                const auto probeEnd = std::min (deadline, Clock::now() + std::chrono::milliseconds (probeWaitMs));
                while (! managing && Clock::now() < probeEnd && alive (manager))
                {
                    XWindowAttributes attributes {};
                    // Both conditions are needed: WM_STATE shows that the manager has adopted the
                    // window, and IsViewable that the window and all its ancestors, the frame
                    // included, are mapped.
                    managing = wmStateOf (display, probe) == NormalState
                                 && XGetWindowAttributes (display, probe, &attributes) != 0
                                 && attributes.map_state == IsViewable;
                    if (! managing)
                        pause();
                }

                // The frame has to be looked up before the probe is destroyed, since a destroyed
                // window has no parent to follow. For a probe that was never reparented this is
                // the probe itself.
                const Window frame = topLevelOf (display, root, probe);
                XDestroyWindow (display, probe);
                XSync (display, False);

                if (managing)
                {
                    // Gone from the screen and from the manager's list (EWMH managers keep one).
                    for (;;)
                    {
                        if (! contains (childrenOf (display, root), frame)
                              && ! contains (windowListOf (display, root, "_NET_CLIENT_LIST"), probe)
                              && ! contains (windowListOf (display, root, "_NET_CLIENT_LIST_STACKING"), probe))
                            break;
                        if (! alive (manager) || Clock::now() > deadline)
                        {
                            // The same condition that leads here, a dead manager or a passed
                            // deadline, also ends the outer loop, so no further probe is made and
                            // the result is false.
                            managing = false;
                            break;
                        }
                        pause();
                    }
                }
            }

            XCloseDisplay (display);
            return managing;
        }
    }

    XvfbServer::XvfbServer (int displayNumber, int width, int height, std::vector<std::string> extraArguments)
        : number (displayNumber)
    {
        std::vector<std::string> command { "Xvfb", name(), "-screen", "0",
                                           std::to_string (width) + "x" + std::to_string (height) + "x24",
                                           "-nolisten", "tcp" };
        command.insert (command.end(), extraArguments.begin(), extraArguments.end());
        // A server of a crashed earlier run may still be going away and hold the display for
        // a moment: a new one that ends at once is started again.
        const auto socket = "/tmp/.X11-unix/X" + std::to_string (number);
        // Each attempt polls for up to 200 x 25 ms, about 5 seconds. A failed fork gives up at
        // once, leaving running false; a program that cannot be executed looks like a server that
        // ended early and is retried.
        for (int attempt = 0; attempt < 20 && ! running; ++attempt)
        {
            server = spawn (command);
            if (server <= 0)
                return;

            for (int i = 0; i < 200; ++i)
            {
                // Checked before the socket, because a socket file left by an earlier server would
                // otherwise pass for this one's.
                if (::waitpid (server, nullptr, WNOHANG) == server)
                {
                    server = -1;
                    break;
                }
                struct stat info {};
                // From i = 2 on, at least 50 ms have passed, which gives a server that finds its
                // display taken time to exit before an existing socket file is believed.
                if (::stat (socket.c_str(), &info) == 0 && i >= 2)
                {
                    running = true;
                    break;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (25));
            }
            // An ended server is followed by a pause before the next attempt. One that lives but
            // never made its socket is stopped, so two servers never compete for the display.
            if (server <= 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (250));
            else if (! running)
                stop (server);
        }
    }

    XvfbServer::~XvfbServer()
    {
        stop (windowManager);
        stop (server);
    }

    long wmStateOf (Display* display, unsigned long window)
    {
        const Atom wmState = XInternAtom (display, "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        long state = -1;
        // The property is read as two 32-bit units, of which the first is the state. The -1 for a
        // missing property stays distinct from 0, which is WithdrawnState.
        if (XGetWindowProperty (display, (Window) window, wmState, 0, 2, False, wmState, &type, &format,
                                &count, &remaining, &data) == Success && data != nullptr && count > 0 && format == 32)
            state = ((long*) data)[0];
        if (data != nullptr)
            XFree (data);
        return state;
    }

    bool waitUntilWindowManagerManages (const std::string& displayName, pid_t& manager, int timeoutMs)
    {
        return waitUntilManaging (displayName, manager, timeoutMs);
    }

    std::string XvfbServer::name() const
    {
        return ":" + std::to_string (number);
    }

    bool XvfbServer::startWindowManager (const std::string& program, std::vector<std::string> arguments, int timeoutMs)
    {
        // Refuses a second manager while the id of a first is held; killWindowManager and a failed
        // start both clear it, so another can be started afterwards.
        if (! running || windowManager > 0)
            return false;
        arguments.insert (arguments.begin(), program);
        windowManager = spawn (arguments);
        if (windowManager <= 0)
            return false;
        if (! waitUntilManaging (name(), windowManager, timeoutMs))
        {
            // If the wait already reaped a dead manager, the id is -1 and this does nothing;
            // otherwise it ends one that is alive but not managing in time.
            stop (windowManager);
            return false;
        }
        return true;
    }

    void XvfbServer::killWindowManager()
    {
        if (windowManager <= 0)
            return;
        ::kill (windowManager, SIGKILL);
        ::waitpid (windowManager, nullptr, 0);
        // The blocking wait before this has reaped the child, so the destructor's stop finds
        // nothing left to end.
        windowManager = -1;
    }

    pid_t XvfbServer::spawn (const std::vector<std::string>& command)
    {
        // The argument and environment arrays are built before the fork, so the child need not
        // allocate memory between fork and exec. The inherited DISPLAY is dropped and this
        // server's name put in its place.
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "DISPLAY=", 8) != 0)
                environment.emplace_back (*e);
        environment.push_back ("DISPLAY=" + name());

        std::vector<char*> argv, envp;
        for (auto& a : command)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        // The pointers are taken only once the environment is complete, since a growing vector may
        // move its strings. Both string vectors must outlive the exec call.
        for (auto& e : environment)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        // The child dies with the test, even one that crashed, so no server is left holding
        // the display; the servers' chatter would only clutter the test output.
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::prctl (PR_SET_PDEATHSIG, SIGKILL);
            // Covers a parent that died between the fork and the prctl call: the death signal
            // would then never come, so the child leaves by itself.
            if (::getppid() != parent)
                ::_exit (127);
            const int devNull = ::open ("/dev/null", O_WRONLY);
            if (devNull >= 0)
            {
                ::dup2 (devNull, 1);
                ::dup2 (devNull, 2);
            }
            ::execvpe (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }
        // A positive id only proves that the fork worked. A failed exec ends the child with status
        // 127, which callers notice when they poll it.
        return pid > 0 ? pid : -1;
    }

    void XvfbServer::stop (pid_t& pid)
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGTERM);
        // Allows about one second (100 x 10 ms) for an orderly exit after SIGTERM before SIGKILL,
        // which cannot be ignored, makes the final blocking wait return.
        for (int i = 0; i < 100; ++i)
        {
            if (::waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
    }
}
