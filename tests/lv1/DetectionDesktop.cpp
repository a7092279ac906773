/*
 * Runs a private Xvfb server for the tests and opens plain windows on it. The constructor tries
 * display numbers in turn until it holds a connection to a server it started itself; the
 * destructor closes that connection and then ends the server. A null connection means that no
 * display was obtained: isReady() is then false, addWindow returns 0 and removeWindow does
 * nothing.
 */
#include "DetectionDesktop.h"

#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

struct DetectionDesktop::Impl
{
    pid_t server = -1;
    int number = -1;
    Display* display = nullptr;

    bool start (const juce::StringArray& command)
    {
        std::vector<std::string> args;
        for (const auto& a : command)
            args.push_back (a.toStdString());
        // argv points into the strings of args, so args must be complete before this and stay
        // alive until the spawn call.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool ok = posix_spawnp (&server, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        // A failed spawn leaves the pid unspecified; -1 makes isRunning() and stop() ignore it.
        if (! ok)
            server = -1;
        return ok;
    }

    bool isRunning()
    {
        // With WNOHANG waitpid returns 0 while the child runs and its pid once it has ended.
        return server > 0 && waitpid (server, nullptr, WNOHANG) == 0;
    }

    // SIGTERM, so that Xvfb removes its lock file and socket.
    void stop()
    {
        if (server <= 0)
            return;
        kill (server, SIGTERM);
        // Waits until the server has really ended.
        waitpid (server, nullptr, 0);
        server = -1;
    }
};

DetectionDesktop::DetectionDesktop (int firstDisplay, int lastDisplay, int width, int height)
    : impl (std::make_unique<Impl>())
{
    for (int n = firstDisplay; n <= lastDisplay && impl->display == nullptr; ++n)
    {
        // Xvfb ends at once when another run (another checkout's suite, say) holds the display.
        const juce::StringArray command { "Xvfb", ":" + juce::String (n), "-screen", "0",
                                          juce::String (width) + "x" + juce::String (height) + "x24",
                                          "-nolisten", "tcp" };
        if (! impl->start (command))
            continue;

        const auto socket = juce::File ("/tmp/.X11-unix/X" + juce::String (n));
        const auto name = ":" + juce::String (n);

        // The socket alone may belong to another run's server that holds this display while
        // ours is still on its way out; the lock file names the server that owns it.
        const auto lock = juce::File ("/tmp/.X" + juce::String (n) + "-lock");
        const auto ours = [&] { return lock.loadFileAsString().trim().getIntValue() == (int) impl->server; };

        // At most 500 turns of 10 ms, about five seconds, and fewer when the server ends early.
        for (int i = 0; i < 500 && impl->isRunning() && impl->display == nullptr; ++i)
        {
            if (socket.exists() && ours())
                impl->display = XOpenDisplay (name.toRawUTF8());
            if (impl->display == nullptr)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        if (impl->display != nullptr)
            impl->number = n;
        else
            impl->stop();
    }
}

DetectionDesktop::~DetectionDesktop()
{
    // The connection goes first, because Xlib ends the whole process when it finds its server
    // gone.
    if (impl->display != nullptr)
        XCloseDisplay (impl->display);
    impl->stop();
}

bool DetectionDesktop::isReady() const { return impl->display != nullptr; }

// Meaningful only when isReady(); otherwise the number is still -1.
juce::String DetectionDesktop::name() const { return ":" + juce::String (impl->number); }

lv1screen::WindowHandle DetectionDesktop::addWindow (int x, int y, int width, int height)
{
    if (impl->display == nullptr)
        return 0;

    auto* d = impl->display;
    const auto window = XCreateSimpleWindow (d, DefaultRootWindow (d), x, y, (unsigned) width, (unsigned) height,
                                             0, BlackPixel (d, DefaultScreen (d)), WhitePixel (d, DefaultScreen (d)));
    // Raised on mapping, so the newest window covers the earlier ones.
    XMapRaised (d, window);
    // Waits until the server has handled the requests, so another connection already sees the
    // window in place.
    XSync (d, False);
    return (lv1screen::WindowHandle) window;
}

void DetectionDesktop::removeWindow (lv1screen::WindowHandle window)
{
    if (impl->display == nullptr || window == 0)
        return;

    XDestroyWindow (impl->display, (Window) window);
    // The window is gone for other connections too once this returns.
    XSync (impl->display, False);
}
