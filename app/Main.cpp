#include <juce_gui_basics/juce_gui_basics.h>
#include "TembraApp.h"

// Start-up stub: the main window is not built yet.
class TembraApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override    { return tembraapp::applicationName(); }
    const juce::String getApplicationVersion() override { return tembraapp::applicationVersion(); }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String&) override
    {
        std::fputs ("Tembra: the main window is not built yet.\n", stdout);
        quit();
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (TembraApplication)
