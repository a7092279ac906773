/*
 * Runs one LV1 diagnostic from the command line and saves the text it returns. The line is split
 * into arguments, the first picks the test, and the later ones become paths and, for the image
 * test, channel names. No state is kept between the steps; each works only on what it is handed.
 */
#include "CommandLineDiagnostics.h"
#include "Settings.h"

namespace commandline
{
    juce::StringArray splitArguments (const juce::String& commandLine)
    {
        return juce::StringArray::fromTokens (commandLine, true);
    }

    Diagnostic diagnosticFor (const juce::StringArray& arguments)
    {
        // An empty command line gives an empty text here, which matches neither switch and so ends
        // as none.
        const auto first = arguments.isEmpty() ? juce::String() : arguments[0];

        if (first == "--lv1-test")
            return Diagnostic::imageTest;

        if (first == "--lv1-live")
            return Diagnostic::liveTest;

        return Diagnostic::none;
    }

    juce::String argument (const juce::StringArray& arguments, int index)
    {
        // A juce::StringArray returns an empty text for an index out of range, so a missing
        // argument needs no check.
        return arguments[index].unquoted();
    }

    juce::File fileFromArgument (const juce::String& argument)
    {
        if (argument.isEmpty())
            return {};

        return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
    }

    std::vector<Lv1SelectionWatcher::Candidate> namesFromArgument (const juce::String& argument)
    {
        std::vector<Lv1SelectionWatcher::Candidate> names;
        const auto pieces = juce::StringArray::fromTokens (argument, ",", "");

        // The number comes from the position, so "Kick,,Snare" gives 1 Kick, 2 empty and 3 Snare;
        // dropping the empty piece would renumber Snare.
        for (int i = 0; i < pieces.size(); ++i)
            names.push_back ({ i + 1, pieces[i].trim() });

        return names;
    }

    void writeReport (const juce::File& file, const juce::String& report)
    {
        // The swap at the end of the write would replace an empty folder of that name.
        if (file == juce::File() || file.isDirectory())
            return;

        writeSettingsFile (file, report);
    }

    bool runDiagnostic (const juce::String& commandLine)
    {
        const auto arguments = splitArguments (commandLine);
        const auto diagnostic = diagnosticFor (arguments);

        if (diagnostic == Diagnostic::none)
            return false;

        const auto reportFile = fileFromArgument (argument (arguments, 2));
        juce::String report;

        if (diagnostic == Diagnostic::imageTest)
            report = Lv1SelectionWatcher::runImageTest (fileFromArgument (argument (arguments, 1)),
                                                        namesFromArgument (argument (arguments, 3)));
        else
            report = Lv1SelectionWatcher::runLiveTest (fileFromArgument (argument (arguments, 1)), {});

        // True means a diagnostic was asked for and run, even if no report could be written.
        writeReport (reportFile, report);
        return true;
    }
}
