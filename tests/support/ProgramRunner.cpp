/*
 * Starts a child with fork and execve, sends its output to a temporary file and polls for its end
 * without blocking. The constructor launches it, hasFinished reaps it and keeps the raw status,
 * and wait polls that until the deadline, then builds the result once and keeps it. Here exited
 * means the child was reaped by hasFinished, while finished means the result is settled. The free
 * functions read /proc, so they work on Linux.
 */
#include "ProgramRunner.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testsupport
{
    RunningProgram::RunningProgram (const juce::File& program, const juce::StringArray& arguments,
                                    const std::map<std::string, std::string>& environment,
                                    const juce::File& workingDirectory)
        : outputFile (juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("tembra-program-output-" + juce::Uuid().toString() + ".txt"))
    {
        // Everything the child needs is built here: after fork only async-signal-safe calls.
        std::vector<std::string> argStrings { program.getFullPathName().toStdString() };
        for (const auto& a : arguments)
            argStrings.push_back (a.toStdString());

        std::map<std::string, std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            const auto eq = entry.find ('=');
            // Splits at the first '=', so "A=b=c" gives the key A and the value "b=c"; the map
            // then lets a caller's value replace the inherited one instead of adding a duplicate.
            if (eq != std::string::npos)
                env[entry.substr (0, eq)] = entry.substr (eq + 1);
        }
        for (const auto& [key, value] : environment)
            env[key] = value;

        std::vector<std::string> envStrings;
        for (const auto& [key, value] : env)
            envStrings.push_back (key + "=" + value);

        // These point into the strings above, so both string lists must be complete and stay
        // unchanged until execve.
        std::vector<char*> argv, envp;
        for (auto& s : argStrings) argv.push_back (s.data());
        for (auto& s : envStrings) envp.push_back (s.data());
        argv.push_back (nullptr);
        envp.push_back (nullptr);

        const auto outPath = outputFile.getFullPathName().toStdString();
        const auto dirPath = workingDirectory.getFullPathName().toStdString();
        const bool changeDir = workingDirectory != juce::File();

        pid = ::fork();
        if (pid == 0)
        {
            const int out = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out >= 0)
            {
                ::dup2 (out, 1);
                ::dup2 (out, 2);
                ::close (out);
            }
            // Both failure codes reach wait as ordinary exit codes: 126 for the folder, 127 for
            // execve. _exit skips the exit handlers and buffered output copied from the parent.
            if (changeDir && ::chdir (dirPath.c_str()) != 0)
                ::_exit (126);
            ::execve (argv[0], argv.data(), envp.data());
            ::_exit (127);
        }

        // No child exists, so wait returns the default result at once: exit code -1, not timed
        // out.
        if (pid < 0)
            finished = true;
    }

    RunningProgram::~RunningProgram()
    {
        if (! finished && ! exited && pid > 0)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
        outputFile.deleteFile();
    }

    bool RunningProgram::hasFinished()
    {
        // A reaped pid must not be waited for or killed again, as the system may give it to
        // another process.
        if (finished || exited)
            return true;

        if (::waitpid (pid, &status, WNOHANG) == pid)
            exited = true;

        return exited;
    }

    ProgramResult RunningProgram::wait (int timeoutMs)
    {
        if (finished)
            return result;

        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! hasFinished())
        {
            if (std::chrono::steady_clock::now() > end)
            {
                // What each thread was waiting in when time ran out, for the report (a timeout of
                // 0 is the caller ending a program it has no more use for: nothing to tell).
                if (timeoutMs > 0)
                    hangReport = threadsOf (pid);

                ::kill (pid, SIGKILL);
                ::waitpid (pid, nullptr, 0);
                result.timedOut = true;
                break;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        finished = true;
        // After a time-out exited is still false, so the code is -1, as it is for a child ended by
        // a signal.
        result.exitCode = exited && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        result.output = outputFile.loadFileAsString();
        if (hangReport.isNotEmpty())
            result.output << "\n[still running after " << timeoutMs << " ms; its threads:]\n" << hangReport;
        return result;
    }

    juce::String threadsOf (int pid)
    {
        juce::String report;
        for (auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            report << task.getFileName() << " " << task.getChildFile ("comm").loadFileAsString().trim()
                   << " in " << task.getChildFile ("wchan").loadFileAsString().trim() << "\n";
            // The kernel stack is usually readable by root only; otherwise the text is empty and
            // adds no lines.
            for (auto& line : juce::StringArray::fromLines (task.getChildFile ("stack").loadFileAsString()))
                if (line.isNotEmpty())
                    report << "    " << line << "\n";
        }
        return report;
    }

    juce::File tembraProgram()
    {
        return juce::File (TEMBRA_PROGRAM_PATH);
    }

    long residentKb (int pid)
    {
        std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
        std::string line;
        // Matches at the line start only: "VmRSS:    5120 kB" gives 5120, as atol skips the blanks
        // after the six characters and stops at the unit.
        while (std::getline (status, line))
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::atol (line.c_str() + 6);
        return -1;
    }
}
