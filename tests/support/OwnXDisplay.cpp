#include "OwnXDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <thread>

#include <X11/Xlib.h>

namespace testsupport
{
    namespace
    {
        struct Server
        {
            pid_t pid = -1;
            int display = -1;

            ~Server()
            {
                if (pid > 0)
                {
                    ::kill (pid, SIGTERM);
                    ::waitpid (pid, nullptr, 0);
                }
            }
        };

        Server server;

        bool exists (const std::string& path)
        {
            struct stat st {};
            return ::stat (path.c_str(), &st) == 0;
        }

        pid_t lockOwner (int display)
        {
            char text[32] = {};
            if (auto* f = std::fopen (("/tmp/.X" + std::to_string (display) + "-lock").c_str(), "r"))
            {
                const auto got = std::fread (text, 1, sizeof (text) - 1, f);
                std::fclose (f);
                text[got] = 0;
                return (pid_t) std::atol (text);
            }
            return -1;
        }

        // Waits for the server's socket; false when the server ended first (display taken).
        bool waitForServer (pid_t pid, int display)
        {
            const auto socket = "/tmp/.X11-unix/X" + std::to_string (display);
            for (int i = 0; i < 200; ++i)
            {
                if (::waitpid (pid, nullptr, WNOHANG) == pid)
                    return false;
                // The socket alone may be another process's server that won the same display.
                if (exists (socket) && lockOwner (display) == pid)
                    return true;
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
            }
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
            return false;
        }
    }

    namespace
    {
        // JUCE sets these properties only when their atoms already exist, as they do once a
        // window manager or another toolkit ran; a bare new server has none of them.
        bool internToolkitAtoms (int display)
        {
            auto* connection = XOpenDisplay ((":" + std::to_string (display)).c_str());
            if (connection == nullptr)
                return false;

            const char* names[] = {
                "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                "WM_STATE", "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
                "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "XdndAware", "XdndEnter",
                "XdndLeave", "XdndPosition", "XdndStatus", "XdndDrop", "XdndFinished", "XdndSelection",
                "XdndTypeList", "XdndActionList", "XdndActionCopy", "XdndActionPrivate", "XdndActionMove",
                "XdndActionLink", "XdndActionAsk", "XdndActionDescription", "_XEMBED", "_XEMBED_INFO",
                "UTF8_STRING", "CLIPBOARD", "TARGETS",
            };
            for (auto* name : names)
                XInternAtom (connection, name, False);

            XSync (connection, False);
            XCloseDisplay (connection);
            return true;
        }
    }

    int useOwnXDisplay (int first, int last, const char* extraArguments)
    {
        if (server.pid > 0)
            return server.display;

        // Several test processes compete for the range; a taken display makes Xvfb exit at once.
        for (int round = 0; round < 50; ++round)
        {
            for (int n = first; n <= last; ++n)
            {
                // A lock left by a server that is gone (a crashed run) does not hold the display:
                // Xvfb takes such a display over.
                const pid_t holder = lockOwner (n);
                if (holder > 0 && (::kill (holder, 0) == 0 || errno == EPERM))
                    continue;

                std::string command = "exec Xvfb :" + std::to_string (n)
                                    + " -screen 0 1920x1080x24 -nolisten tcp -noreset "
                                    + (extraArguments != nullptr ? extraArguments : "")
                                    + " >/dev/null 2>&1";
                const pid_t parent = ::getpid();
                const pid_t pid = ::fork();
                if (pid == 0)
                {
                    // The server ends with its test, even when the test crashes.
                    ::prctl (PR_SET_PDEATHSIG, SIGTERM);
                    if (::getppid() != parent)
                        ::_exit (1);
                    ::execl ("/bin/sh", "sh", "-c", command.c_str(), (char*) nullptr);
                    ::_exit (127);
                }
                if (pid < 0)
                    return -1;

                if (waitForServer (pid, n))
                {
                    if (internToolkitAtoms (n))
                    {
                        server.pid = pid;
                        server.display = n;
                        ::setenv ("DISPLAY", (":" + std::to_string (n)).c_str(), 1);
                        return n;
                    }

                    ::kill (pid, SIGTERM);
                    ::waitpid (pid, nullptr, 0);
                }
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (200));
        }
        return -1;
    }
}
