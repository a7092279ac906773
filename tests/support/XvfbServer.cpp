/*
 * Starts an Xvfb process, waits until its display can be used, and ends it together with an
 * optional window manager. The constructor retries until a server stays up with its socket
 * present, and only then sets running, which startWindowManager() requires. Both processes come
 * from spawn(), which gives them this display, and both end through stop(), unless
 * killWindowManager() has already ended the window manager. A pid of -1 means there is no such
 * process, and every path that reaps one restores that value.
 */
#include "XvfbServer.h"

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
        // Up to 20 attempts, each waiting at most about 5 seconds (200 polls of 25 ms).
        for (int attempt = 0; attempt < 20 && ! running; ++attempt)
        {
            server = spawn (command);
            if (server <= 0)
                return;

            for (int i = 0; i < 200; ++i)
            {
                // Checked before the socket, because a server that has already ended may have lost
                // the display to another whose socket is still there.
                if (::waitpid (server, nullptr, WNOHANG) == server)
                {
                    server = -1;
                    break;
                }
                struct stat info {};
                // The socket may be left from an earlier server, so it counts only from the third
                // poll on. That gives a new server about 50 ms to fail and be noticed above.
                if (::stat (socket.c_str(), &info) == 0 && i >= 2)
                {
                    running = true;
                    break;
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (25));
            }
            // A server that ended by itself gets a pause before the next attempt; one that is
            // alive but never showed its socket is stopped first, so it does not hold the display.
            if (server <= 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (250));
            else if (! running)
                stop (server);
        }
    }

    XvfbServer::~XvfbServer()
    {
        // The window manager is a client of the server, so it goes first, while its display still
        // exists.
        stop (windowManager);
        stop (server);
    }

    std::string XvfbServer::name() const
    {
        return ":" + std::to_string (number);
    }

    bool XvfbServer::startWindowManager (const std::string& program, std::vector<std::string> arguments)
    {
        // One window manager at a time: a second call returns false until killWindowManager() has
        // cleared the first.
        if (! running || windowManager > 0)
            return false;
        // The program name becomes argv[0], which execvpe also looks up in PATH.
        arguments.insert (arguments.begin(), program);
        windowManager = spawn (arguments);
        return windowManager > 0;
    }

    void XvfbServer::killWindowManager()
    {
        if (windowManager <= 0)
            return;
        ::kill (windowManager, SIGKILL);
        ::waitpid (windowManager, nullptr, 0);
        windowManager = -1;
    }

    pid_t XvfbServer::spawn (const std::vector<std::string>& command)
    {
        // The inherited DISPLAY is left out and this server's added, so the child sees exactly
        // one. The compared prefix includes the equals sign, so longer names that start with
        // DISPLAY are kept.
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "DISPLAY=", 8) != 0)
                environment.emplace_back (*e);
        environment.push_back ("DISPLAY=" + name());

        // Built before the fork, as allocating memory in the child of a threaded process could
        // deadlock. The pointers refer to command and environment, which must stay unchanged until
        // then.
        std::vector<char*> argv, envp;
        for (auto& a : command)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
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
            // The death signal covers only a parent that dies after prctl. If the parent was
            // already gone by then, the child has a new parent and must leave by itself.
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
        return pid > 0 ? pid : -1;
    }

    // Asks politely first, waits about a second (100 polls of 10 ms), then kills. The pid is taken
    // by reference and set to -1, so stopping twice does nothing and a reused pid is never
    // signalled.
    void XvfbServer::stop (pid_t& pid)
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGTERM);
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
