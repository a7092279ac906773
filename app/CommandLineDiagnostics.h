#pragma once

#include "Lv1SelectionWatcher.h"

#include <juce_core/juce_core.h>

#include <vector>

// The LV1 diagnostics started from the command line: which one a command line asks for, how
// its arguments are read, and the report file. Main (message) thread, before the message
// loop runs.
namespace commandline
{
    enum class Diagnostic
    {
        none,
        imageTest,   // "--lv1-test" IMAGE REPORT "name1,name2,..."
        liveTest     // "--lv1-live" PNG REPORT
    };

    // The command line split at white space, a double-quoted stretch staying one argument with
    // its quotes.
    juce::StringArray splitArguments (const juce::String& commandLine);

    // What the first argument asks for, compared exactly (letter case and quotes included).
    Diagnostic diagnosticFor (const juce::StringArray& arguments);

    // Argument i without one pair of surrounding quotes; empty when missing.
    juce::String argument (const juce::StringArray& arguments, int index);

    // The file an argument names, a relative path taken from the working directory; the empty
    // File for an empty argument.
    juce::File fileFromArgument (const juce::String& argument);

    // The names argument: piece i of the comma-separated list becomes channel i + 1, trimmed;
    // empty pieces stay (they match nothing). An empty argument gives no names.
    std::vector<Lv1SelectionWatcher::Candidate> namesFromArgument (const juce::String& argument);

    // Writes the report as UTF-8 with CR LF line ends, replacing the file only once the whole
    // text is written. An empty File or a folder writes nothing; failures are not reported.
    void writeReport (const juce::File& file, const juce::String& report);

    // Runs the diagnostic the command line asks for and writes its report; false when it asks
    // for none (nothing is done then).
    bool runDiagnostic (const juce::String& commandLine);
}
