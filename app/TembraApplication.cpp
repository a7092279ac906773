/*
 * Chooses at start-up between a diagnostic run and the normal start, and asks the message loop to
 * end in both cases.
 */
#include "TembraApplication.h"
#include "CommandLineDiagnostics.h"
#include "TembraApp.h"

#include <cstdio>

const juce::String TembraApplication::getApplicationName()    { return tembraapp::applicationName(); }
const juce::String TembraApplication::getApplicationVersion() { return tembraapp::applicationVersion(); }
bool TembraApplication::moreThanOneInstanceAllowed()          { return true; }

void TembraApplication::initialise (const juce::String& commandLine)
{
    // A diagnostic never loads the language, so its texts stay Spanish, and opens no window.
    if (commandline::runDiagnostic (commandLine))
    {
        // This only requests the end of the loop and comes back, so the return keeps the normal
        // start from running too.
        quit();
        return;
    }

    std::fputs ("Tembra: the main window is not built yet.\n", stdout);
    std::fflush (stdout);
    quit();
}

void TembraApplication::shutdown()
{
}

void TembraApplication::systemRequestedQuit()
{
    quit();
}
