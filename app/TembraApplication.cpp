#include "TembraApplication.h"
#include "CommandLineDiagnostics.h"
#include "Language.h"
#include "MainComponent.h"
#include "TembraApp.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    // Whether the window system can show a window. On X11 an unset DISPLAY is no display at all
    // (JUCE would guess ":0"), and a server that refuses the connection leaves JUCE without
    // displays; opening a window then would crash.
    bool canOpenWindow()
    {
       #if JUCE_LINUX || JUCE_BSD
        const char* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == 0)
            return false;
       #endif
        return ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
    }
}

TembraApplication::TembraApplication() = default;

TembraApplication::~TembraApplication()
{
    mainWindow.reset();
}

const juce::String TembraApplication::getApplicationName()    { return tembraapp::applicationName(); }
const juce::String TembraApplication::getApplicationVersion() { return tembraapp::applicationVersion(); }
bool TembraApplication::moreThanOneInstanceAllowed()          { return true; }

void TembraApplication::initialise (const juce::String& commandLine)
{
    // A diagnostic never loads the language, so its texts stay Spanish, and opens no window.
    if (commandline::runDiagnostic (commandLine))
    {
        quit();
        return;
    }

    loadLanguage();

    if (! canOpenWindow())
    {
        const auto line = tr ("Tembra: no hay pantalla donde abrir la ventana (DISPLAY sin definir o el servidor X rechaza la conexión).\n",
                              "Tembra: no display to open the window on (DISPLAY is not set or the X server refused the connection).\n");
        std::fputs (line.toRawUTF8(), stderr);
        std::fflush (stderr);
        setApplicationReturnValue (1);
        quit();
        return;
    }

    createMainWindow (false);
}

void TembraApplication::createMainWindow (bool openSettings)
{
    auto window = std::make_unique<MainWindow> (getApplicationName(), [this] { languageChanged(); });
    std::swap (mainWindow, window);
    window.reset();   // the old window goes only once the new one exists

    if (openSettings)
        if (auto* component = dynamic_cast<MainComponent*> (mainWindow->getContentComponent()))
            component->setSettingsOpen (true);
}

void TembraApplication::languageChanged()
{
    // The application outlives every window it made; a call still queued after it was deleted
    // (a test's application object) does nothing.
    juce::MessageManager::callAsync ([this]
    {
        if (juce::JUCEApplicationBase::getInstance() == this)
            recreateMainWindow();
    });
}

void TembraApplication::recreateMainWindow()
{
    loadLanguage();
    mainWindow.reset();   // saves the position, deletes the component with all it owns
    createMainWindow (true);
}

void TembraApplication::shutdown()
{
    mainWindow.reset();
}

void TembraApplication::systemRequestedQuit()
{
    quit();
}
