#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

namespace testsupport
{
    // What a finished program left behind.
    struct ProgramResult
    {
        int exitCode = -1;          // -1 when it was killed or could not be started
        bool timedOut = false;
        juce::String output;        // stdout and stderr together
    };

    // Starts a program as a child process with the given arguments (no shell), extra or changed
    // environment variables and working directory; its output goes to a file of its own. Several
    // may run at once, so their waits overlap. POSIX only.
    class RunningProgram
    {
    public:
        RunningProgram (const juce::File& program, const juce::StringArray& arguments,
                        const std::map<std::string, std::string>& environment = {},
                        const juce::File& workingDirectory = {});
        ~RunningProgram();

        RunningProgram (const RunningProgram&) = delete;
        RunningProgram& operator= (const RunningProgram&) = delete;

        // Whether the program has ended; never blocks, so the caller can pump its own loop.
        bool hasFinished();

        // Waits for the end; past the time-out the program is killed and timedOut is set.
        ProgramResult wait (int timeoutMs);

    private:
        int pid = -1;
        juce::File outputFile;
        bool finished = false;
        bool exited = false;
        int status = 0;
        ProgramResult result;
        juce::String hangReport;
    };

    // Each thread of a running process with where it waits in the kernel, one a line.
    juce::String threadsOf (int pid);

    // The built Tembra program.
    juce::File tembraProgram();

    // The resident memory of a running process, in kB; -1 when it cannot be read.
    long residentKb (int pid);
}
