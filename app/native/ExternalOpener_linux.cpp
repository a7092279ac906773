#include "../ExternalOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace externalopen
{
    juce::StringArray commandLineFor (Kind kind, const juce::String& target)
    {
        if (! isAllowed (kind, target))
            return {};

        // xdg-open cannot select a file, so a file is shown by opening its folder. The argument
        // is an absolute path or an address, so it never reads as an option.
        const auto argument = kind == Kind::fileInFolder
                                ? juce::File (target).getParentDirectory().getFullPathName()
                                : target;

        return { "xdg-open", argument };
    }

    namespace detail
    {
        bool openWithSystem (Kind kind, const juce::String& target)
        {
            const auto command = commandLineFor (kind, target);
            if (command.isEmpty())
                return false;

            std::vector<std::string> strings;
            for (const auto& part : command)
                strings.push_back (part.toStdString());

            std::vector<char*> argv;
            for (auto& s : strings)
                argv.push_back (s.data());
            argv.push_back (nullptr);

            // Exec'd directly (no shell); the program gets none of this process's sockets or
            // files, so a browser it starts cannot hold the console ports after Tembra ends.
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            posix_spawn_file_actions_addclosefrom_np (&actions, 3);

            pid_t pid = 0;
            const auto result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy (&actions);

            if (result != 0)
                return false;

            // xdg-open ends once it has handed over; its exit status is collected on a thread of
            // its own so that it leaves no zombie and the message thread never waits.
            std::thread ([pid]
            {
                int status = 0;
                while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
            }).detach();

            return true;
        }
    }
}
