#pragma once

#include "ConsoleEmulator.h"
#include "HttpTestServer.h"
#include "LoopbackAddress.h"
#include "MainComponentProbe.h"
#include "MessagePump.h"
#include "TempHome.h"
#include "TestSite.h"

#include "MainComponent.h"
#include "TembraApplication.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

//==============================================================================
// The window harness: the real MainComponent, and where a test needs it the real main window or
// the whole application, on an X server of the test process's own.
//
//   #include "support/WindowHarness.h"
//   using testsupport::WindowHarness;
//
//   TEST (MyWindowTests, SomethingAUserDoes)
//   {
//       WindowHarness h;                                     // home, display, default settings
//       auto& console = h.addConsole (1);                    // emulated X32 on 127.x.y.1
//       h.writeSettings ("console.txt", WindowHarness::consoleFile (console.address(), true));
//       auto& c = h.createWindow();                          // or createComponent(), startApplication()
//       auto p = h.probe();                                  // members and handlers
//       ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).isConnected(); }));
//       h.click (p.gearButton());                            // a real click through the X server
//       EXPECT_TRUE (p.settingsOpen());
//   }
//
// What the constructor sets up, in this order:
//   - The display: once per process, an Xvfb (1920 x 1080, 24 bit) on the first free display of
//     210-249 with openbox running on it, and DISPLAY pointed there. JUCE opens its display once
//     per process, so make the harness before anything else touches juce::Desktop. Under ctest
//     every test case is a process of its own and so gets a display of its own.
//   - A home folder of its own (TempHome): HOME points at a fresh folder, so the settings folder
//     is home().settingsFolder() (".config/Tembra"), empty but for the defaults below.
//   - Default settings, written unless the test writes its own before creating anything:
//       "console.txt"    "ip=\nauto=0\nip2=\nsecond=0\n": no connection and never a broadcast
//                        search (an empty address with auto-connect on searches the network);
//       "lv1_screen.txt" "0": following off, so no watcher thread reads the screen;
//       "language.txt"   "es", and loadLanguage() is run, so texts are Spanish.
//     Change any with writeSettings / removeSettings before create…(); setLanguage ("en") writes
//     the file and loads it. A test that writes "console.txt" with auto-connect on must give an
//     address (an emulator's) or run in a network namespace of its own (scripts/in-netns.sh).
//   - The web service: TEMBRA_SITE points at site(), this process's loopback HTTP server, which
//     refuses connections until site().start(); set its answers with setResponse / setHandler
//     (an update reply: {"version":"9.9.9","url":"http://…","notes":"…"}; a stalled answer with
//     Response::stall keeps a job running).
//   - Nothing is opened outside the program: tests replace the window's opener (ExternalOpener.h)
//     themselves; the harness does not open a browser, mail program or file manager.
//
// Then the test builds one of:
//   createComponent()   a MainComponent alone, not on the desktop (unless showComponent());
//   createWindow()      a TembraApplication::MainWindow with its component, on the display, placed,
//                       on top; the language-change callback only counts (languageChangeRequests);
//   startApplication()  a TembraApplication whose initialise ("" or the given command line) makes
//                       the window; a language change then really rebuilds it. Its quit() ends
//                       JUCE's dispatch loop for the rest of the process: after a quit (close
//                       button, the window manager's close) call quitRequested() and
//                       shutdownApplication(), and pump nothing more.
// destroy() deletes what was built (the window saves "window_pos.txt" first), then runs the
// message loop for a moment so that calls posted before the deletion are delivered and can be
// seen doing nothing. The destructor does the same, then ends the emulators and the home.
//
// Message loop: everything runs on the test's main thread, which is JUCE's message thread
// (tests/support/TestMain.cpp). pump (ms) runs the loop; waitUntil (condition, ms) runs it until
// the condition holds (false on time-out).
//
// Real input through XTest (the events go through the X server and JUCE's own event handling):
// click / doubleClick / press+release / moveTo / drag at a component's point (its centre by
// default) or at a screen point; scroll; pressKey (an X keysym, e.g. XK_Return = 0xff0d,
// XK_Up = 0xff52, with modifier keysyms held); typeText for plain ASCII. Each waits for JUCE to
// handle the events before returning. The component must be on the screen and not covered.
//
// Pixels: snapshot() paints the component into an image (no display needed); screenPixels (area)
// reads what the X server shows there (XGetImage of the root: other windows included).
//
// The X side of the window: windowHandle(), windowName(), isAboveState() (_NET_WM_STATE_ABOVE),
// hasWmState (any _NET_WM_STATE atom), screenBoundsOf (the geometry the X server has),
// isStackedAbove (a, b) (frames in the root's stacking order), openOtherWindow (an ordinary
// mapped window, e.g. one standing in for LV1), requestClose() (the window manager's close, as
// a user's Alt+F4 would ask for it: _NET_CLOSE_WINDOW to openbox, which sends WM_DELETE_WINDOW),
// moveWindow (as another program asks the window manager), windowProcessId (_NET_WM_PID).
// JUCE makes a new X window each time always-on-top changes on X11: ask windowHandle() again.
// topLevelWindowsNamed ("Tembra") finds the built program's window (tests/support/ProgramRunner.h
// runs it with this process's DISPLAY, HOME and TEMBRA_SITE).
//
// Console emulators: an emulator's socket must not be written by two threads at once (JUCE's
// DatagramSocket::write is not thread-safe): push values only while the link is not waiting for
// answers (after a pump once its queries were answered), never right after a connection starts.
namespace testsupport
{
    class WindowHarness
    {
    public:
        WindowHarness();
        ~WindowHarness();

        WindowHarness (const WindowHarness&) = delete;
        WindowHarness& operator= (const WindowHarness&) = delete;

        //==============================================================================
        // Before building: the home, the settings files, the web service and the consoles.
        TempHome& home() { return temporaryHome; }
        juce::File settingsFile (const juce::String& name) const;
        void writeSettings (const juce::String& name, const juce::String& text);         // UTF-8, as given
        void writeSettingsBytes (const juce::String& name, const juce::MemoryBlock& bytes); // e.g. Latin-1
        void removeSettings (const juce::String& name);
        juce::String readSettings (const juce::String& name) const;                      // empty when missing
        void setLanguage (const juce::String& code);   // "es" / "en" into "language.txt", then loadLanguage()

        // "console.txt" with these values, as the program writes it.
        static juce::String consoleFile (const juce::String& ip, bool autoConnect,
                                         const juce::String& ip2 = {}, bool secondConsole = false);

        HttpTestServer& site() const { return siteServer(); }

        // An emulated console on loopbackAddress (n), its state preset (loadPresetState).
        ConsoleEmulator& addConsole (int n, ConsoleEmulator::Family family = ConsoleEmulator::Family::x32,
                                     const juce::String& model = "X32");

        //==============================================================================
        // Building.
        MainComponent& createComponent();
        TembraApplication::MainWindow& createWindow();
        TembraApplication& startApplication (const juce::String& commandLine = {});

        // Puts a component made by createComponent() on the desktop at that place (for input).
        void showComponent (juce::Point<int> topLeft = { 100, 100 });

        void destroy();

        // The component being shown: the application's current window's, or the one built.
        MainComponent* component() const;
        MainComponentProbe probe() const;                     // of component(); fails when none
        TembraApplication::MainWindow* window() const;        // the application's current one, or the one built
        TembraApplication* application() const { return app.get(); }

        int languageChangeRequests() const { return languageRequests; }   // createWindow() only

        // After the application asked to quit (its dispatch loop is then over).
        static bool quitRequested();
        void shutdownApplication();

        //==============================================================================
        // The message loop.
        static void pump (int milliseconds)   { pumpFor (milliseconds); }
        static bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
        {
            return pumpUntil (condition, timeoutMs);
        }

        //==============================================================================
        // Input through XTest. Points are in the component's own coordinates.
        void moveTo (juce::Component& target, juce::Point<int> local);
        void moveTo (juce::Component& target) { moveTo (target, target.getLocalBounds().getCentre()); }
        void moveToScreen (juce::Point<int> screen);
        void press (int button = 1);
        void release (int button = 1);
        void click (juce::Component& target, juce::Point<int> local, int button = 1);
        void click (juce::Component& target, int button = 1) { click (target, target.getLocalBounds().getCentre(), button); }
        void clickScreen (juce::Point<int> screen, int button = 1);
        void doubleClick (juce::Component& target);
        void drag (juce::Component& target, juce::Point<int> fromLocal, juce::Point<int> toLocal, int steps = 8);
        void scroll (juce::Component& target, int notches);   // > 0 away from the user (up)
        void pressKey (unsigned long keysym, const std::vector<unsigned long>& modifierKeysyms = {});
        void typeText (const juce::String& asciiText);

        // Lets the X server and JUCE handle what was sent.
        void settle (int milliseconds = 60);

        //==============================================================================
        // Pixels.
        juce::Image snapshot() const;
        juce::Image screenPixels (juce::Rectangle<int> screenArea) const;
        juce::Colour screenPixel (juce::Point<int> screen) const;

        //==============================================================================
        // The X side.
        unsigned long windowHandle() const;   // the main window's (or shown component's) X window
        juce::String windowName (unsigned long xWindow) const;
        bool isAboveState (unsigned long xWindow) const;   // _NET_WM_STATE holds _NET_WM_STATE_ABOVE
        bool hasWmState (unsigned long xWindow, const char* stateAtomName) const;
        juce::Rectangle<int> screenBoundsOf (unsigned long xWindow) const;   // as the X server has it
        bool isStackedAbove (unsigned long upper, unsigned long lower) const;
        bool isMapped (unsigned long xWindow) const;
        unsigned long openOtherWindow (juce::Rectangle<int> bounds, const juce::String& name = "Other");
        void raiseWindow (unsigned long xWindow);
        void requestClose (unsigned long xWindow);
        void moveWindow (unsigned long xWindow, juce::Point<int> topLeft);   // as another program asks the WM
        int windowProcessId (unsigned long xWindow) const;                   // _NET_WM_PID; 0 when unknown
        static std::vector<unsigned long> topLevelWindowsNamed (const juce::String& name);

        static juce::String displayName();   // ":N", or empty when no display could be started

    private:
        struct XConnection;

        void* xDisplay() const;
        juce::Point<int> toScreen (juce::Component& target, juce::Point<int> local) const;

        bool displayStarted;   // before the home: the window manager keeps the real HOME
        TempHome temporaryHome;
        std::vector<std::unique_ptr<ConsoleEmulator>> emulators;
        std::unique_ptr<XConnection> x;

        std::unique_ptr<TembraApplication> app;
        std::unique_ptr<TembraApplication::MainWindow> ownWindow;
        std::unique_ptr<MainComponent> ownComponent;
        int languageRequests = 0;
    };

    // Colours that differ by at most tolerance in each of red, green and blue: a component's
    // drawing and the screen's copy of it agree that closely.
    inline bool closeColours (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    // Two pictures of the same size whose every pixel agrees as closeColours does.
    inline bool closeImages (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (! closeColours (a.getPixelAt (x, y), b.getPixelAt (x, y)))
                    return false;
        return true;
    }
}
