// The application's window branch in this process: a change of language rebuilds the window on
// the settings page in the other language, at the saved compact position and on top again, and
// the old component's pending work does nothing; the window manager's close and the close button
// quit, and shutdown saves the position. After a quit JUCE's dispatch loop is over for the
// process, so each case quits at most once, at its end.
#include "support/WindowHarness.h"

#include "Language.h"

#include <gtest/gtest.h>

using testsupport::ConsoleEmulator;
using testsupport::WindowHarness;
using MainWindow = TembraApplication::MainWindow;

namespace
{
    struct ApplicationWindowTests : ::testing::Test
    {
        // The times at which the update check reached the service.
        std::vector<juce::uint32> versionRequestTimes() const
        {
            const juce::ScopedLock sl (lock);
            return versionTimes;
        }

        void serveSite()
        {
            h.site().setHandler ([this] (const testsupport::HttpTestServer::Request& r)
            {
                if (juce::String (r.target).startsWith ("/version.json"))
                {
                    const juce::ScopedLock sl (lock);
                    versionTimes.push_back (juce::Time::getMillisecondCounter());
                }
                testsupport::HttpTestServer::Response response;
                response.body = "{\"version\":\"1.0.0\"}";
                return response;
            });
            ASSERT_TRUE (h.site().start());
        }

        juce::CriticalSection lock;
        std::vector<juce::uint32> versionTimes;
        WindowHarness h;
    };
}

TEST_F (ApplicationWindowTests, ALanguageChangeRebuildsTheWindowOnTheSettingsPage)
{
    ASSERT_NO_FATAL_FAILURE (serveSite());
    auto& console = h.addConsole (51);
    h.writeSettings ("console.txt", WindowHarness::consoleFile (console.address(), true));
    h.writeSettings ("window_pos.txt", "500,300");
    h.writeSettings ("usage.txt", "install=x\r\nopen=" + TembraOnline::getToday() + "\r\n");

    auto& app = h.startApplication();
    auto* oldWindow = app.getMainWindow();
    ASSERT_NE (oldWindow, nullptr);
    EXPECT_EQ (oldWindow->getBounds(), juce::Rectangle<int> (500, 300, 184, 164));
    EXPECT_EQ (useEnglish.load(), 0);

    auto p = h.probe();
    juce::Component::SafePointer<MainComponent> oldOne (&p.c);
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).responding; }, 5000));

    // The user turns always-on-top off, opens the page and picks English; the combo writes the
    // file and calls the callback from inside its own handler.
    p.onAlwaysOnTopChanged() (false);
    p.c.setSettingsOpen (true);
    ASSERT_TRUE (oldWindow->isShowingSettings());
    h.writeSettings ("language.txt", "en");

    // The old component still has work pending: console replies on their way.
    console.pushValue ("/headamp/000/gain", ConsoleEmulator::Value::floating (0.75f));
    const auto changed = juce::Time::getMillisecondCounter();
    p.onLanguageChanged()();
    EXPECT_EQ (app.getMainWindow(), oldWindow);   // nothing happens inside the caller's handler

    // The old component is gone (the new one may be built at the same address) and a new one is up.
    ASSERT_TRUE (h.waitUntil ([&] { return oldOne == nullptr && app.getMainWindow() != nullptr && h.component() != nullptr; }, 3000));
    auto* window = app.getMainWindow();
    auto q = h.probe();

    EXPECT_EQ (useEnglish.load(), 1);
    EXPECT_TRUE (q.settingsOpen());
    EXPECT_EQ (q.currentTab(), 0);
    EXPECT_EQ (q.tabButtons()[0]->getButtonText(), "Console");
    EXPECT_EQ (q.searchButton().getButtonText(), "Search");
    EXPECT_TRUE (window->isShowingSettings());
    EXPECT_EQ (window->getCompactBounds(), juce::Rectangle<int> (500, 300, 184, 164));
    EXPECT_EQ (window->getBounds(), MainWindow::settingsBounds ({ 500, 300, 184, 164 }, { 0, 0, 1920, 1080 }));
    EXPECT_EQ (h.readSettings ("window_pos.txt"), "500,300");   // the old window saved the compact place

    ASSERT_TRUE (h.waitUntil ([&] { return h.isMapped (h.windowHandle()); }, 3000));
    EXPECT_TRUE (h.isAboveState (h.windowHandle()));
    EXPECT_EQ (h.windowName (h.windowHandle()), "Tembra");
    EXPECT_EQ (WindowHarness::topLevelWindowsNamed ("Tembra").size(), 1u);

    // The new component connects again; the old one's start-up tasks never run, only the new
    // one's, 1500 ms after it was built.
    EXPECT_TRUE (h.waitUntil ([&] { return q.console (0).responding; }, 5000));
    h.waitUntil ([&] { return ! versionRequestTimes().empty(); }, 4000);
    h.pump (500);
    const auto times = versionRequestTimes();
    ASSERT_EQ (times.size(), 1u);
    EXPECT_GE (times[0] - changed, 1500u);

    // Closing the page puts the compact window back at the saved place.
    q.c.setSettingsOpen (false);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (500, 300, 184, 164));
}

TEST_F (ApplicationWindowTests, TheWindowManagersCloseQuitsAndShutdownSavesThePosition)
{
    auto& app = h.startApplication();
    auto* window = app.getMainWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getPosition(), juce::Point<int> (1920 - 16 - 184, 16));

    h.moveWindow (h.windowHandle(), { 333, 222 });
    ASSERT_TRUE (h.waitUntil ([&] { return window->getPosition() == juce::Point<int> (333, 222); }, 2000));

    h.requestClose (h.windowHandle());
    ASSERT_TRUE (h.waitUntil ([] { return WindowHarness::quitRequested(); }, 3000));
    EXPECT_EQ (app.getMainWindow(), window);   // the window stays until shutdown
    EXPECT_FALSE (h.settingsFile ("window_pos.txt").exists());

    h.shutdownApplication();
    EXPECT_EQ (h.readSettings ("window_pos.txt"), "333,222");
}

TEST_F (ApplicationWindowTests, TheCloseButtonQuits)
{
    h.startApplication();
    auto p = h.probe();
    h.click (p.closeButton());
    ASSERT_TRUE (h.waitUntil ([] { return WindowHarness::quitRequested(); }, 3000));
    h.shutdownApplication();
    EXPECT_EQ (h.readSettings ("window_pos.txt"), juce::String (1920 - 16 - 184) + ",16");
}

TEST_F (ApplicationWindowTests, AnyOtherFirstArgumentOpensTheWindow)
{
    for (const auto* commandLine : { "--LV1-TEST", "\"--lv1-test\"", "--other --lv1-test" })
    {
        SCOPED_TRACE (commandLine);
        auto& app = h.startApplication (commandLine);
        EXPECT_NE (app.getMainWindow(), nullptr);
        h.destroy();
    }
}
