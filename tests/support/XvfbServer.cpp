#include "XvfbServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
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
        server = spawn (command);
        if (server <= 0)
            return;

        const auto socket = "/tmp/.X11-unix/X" + std::to_string (number);
        for (int i = 0; i < 200 && ! running; ++i)
        {
            struct stat info {};
            if (::stat (socket.c_str(), &info) == 0)
                running = true;
            else if (::waitpid (server, nullptr, WNOHANG) == server)
            {
                server = -1;   // it ended at once: the display is taken or the options are wrong
                break;
            }
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (25));
        }
    }

    XvfbServer::~XvfbServer()
    {
        stop (windowManager);
        stop (server);
    }

    std::string XvfbServer::name() const
    {
        return ":" + std::to_string (number);
    }

    bool XvfbServer::startWindowManager (const std::string& program, std::vector<std::string> arguments)
    {
        if (! running || windowManager > 0)
            return false;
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
        std::vector<std::string> environment;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp (*e, "DISPLAY=", 8) != 0)
                environment.emplace_back (*e);
        environment.push_back ("DISPLAY=" + name());

        std::vector<char*> argv, envp;
        for (auto& a : command)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (auto& e : environment)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        // The servers' chatter would only clutter the test output.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        pid_t pid = -1;
        const int result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy (&actions);
        return result == 0 ? pid : -1;
    }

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
