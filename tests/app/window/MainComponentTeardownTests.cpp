// Tearing the main component down with work in flight: usage posts and an update check still
// waiting for the web service, a console search running, both console links receiving, and the
// watcher's detections and the consoles' replies posted to the message thread but not yet
// delivered. Nothing may crash, and no handler of the component may run once it is gone (this
// suite also runs under AddressSanitizer and UndefinedBehaviorSanitizer). Searches broadcast, so
// every case runs in a network namespace of its own.
#include "support/OnlyLoopback.h"
#include "support/Lv1FrameRenderer.h"
#include "support/Lv1TestWindow.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using testsupport::ConsoleEmulator;
using testsupport::onlyLoopbackIsUp;
using testsupport::HttpTestServer;
using testsupport::WindowHarness;

namespace
{
    using Value = ConsoleEmulator::Value;



    // Lets other threads run without delivering anything to the message thread.
    void sleepWithoutPumping (int ms)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (ms));
    }

    struct MainComponentTeardownTests : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_TRUE (onlyLoopbackIsUp()) << "refusing to search: run these tests through scripts/in-netns.sh";
        }

        // Once late is set, answers come after delayMs, or with hold only once release() was
        // called: a usage post that the service accepts (it would store its entry) and an update
        // that is newer (it would open the update box), each after the component is gone. Before,
        // the service answers at once with no update.
        void serveSite (int delayMs, bool hold = false)
        {
            h.site().setHandler ([delayMs, hold, flag = late, gate = released] (const HttpTestServer::Request& r)
            {
                HttpTestServer::Response response;
                const bool isLate = flag->load();
                response.delayMs = isLate ? delayMs : 0;
                if (isLate && hold)
                    response.heldUntil = gate;
                if (juce::String (r.target).startsWith ("/version.json"))
                    response.body = isLate ? "{\"version\":\"99.0.0\",\"url\":\"http://127.0.0.1/\",\"notes\":\"new\"}"
                                           : "{\"version\":\"1.0.0\"}";
                return response;
            });
            ASSERT_TRUE (h.site().start());
        }

        // The held answers go out.
        void release() { released->store (true); }

        std::shared_ptr<std::atomic<bool>> late = std::make_shared<std::atomic<bool>> (false);
        std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>> (false);

        static bool modalBoxShown()
        {
            return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
        }

        WindowHarness h;
    };
}

TEST_F (MainComponentTeardownTests, WithEverythingInFlight)
{
    ASSERT_NO_FATAL_FAILURE (serveSite (1500));

    auto& one = h.addConsole (21);
    auto& two = h.addConsole (22);
    auto& found = h.addConsole (23);   // answers the search
    ASSERT_TRUE (found.listenForBroadcasts());

    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true, two.address(), true));
    h.writeSettings ("channel_names.txt", "5=Snare\r\n6=Kick\r\n");
    h.writeSettings ("lv1_screen.txt", "1");

    testsupport::Lv1TestWindow lv1 ("eMotion LV1 - Tembra test", testsupport::renderLv1WithBoxName ("Snare"), 0, 300);

    h.createComponent();
    auto p = h.probe();
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).responding && p.console (1).responding; }, 5000));

    // The watcher's detections reach the strip while the component lives.
    ASSERT_TRUE (h.waitUntil ([&] { return p.lv1SelectedChannel() == 5; }, 15000)) << p.lv1Status();

    // The start-up tasks ran long ago; from now on the service answers late.
    late->store (true);
    p.startupTasks();                                 // an update check
    p.online().sendEvent ("test", {}, "test", "1");   // a usage post
    p.searchConsoles (false);                         // a search, about 1.5 s
    ASSERT_TRUE (p.console (0).discovering.load());

    // A new selection and console pushes reach the message thread's queue, undelivered. The
    // emulator's socket is written by one thread at a time: its answers to the queries of the
    // last selection are in before the pushes start.
    h.pump (500);
    lv1.show (testsupport::renderLv1WithBoxName ("Kick"));
    for (int i = 0; i < 20; ++i)
    {
        one.pushValue ("/headamp/000/gain", Value::floating ((float) i / 40.0f));
        two.pushValue ("/headamp/000/gain", Value::floating ((float) i / 40.0f));
        one.pushValue ("/ch/01/preamp/invert", Value::integer (i % 2));
    }
    sleepWithoutPumping (1500);

    const auto usageBefore = h.readSettings ("usage.txt");
    const auto consoleBefore = h.readSettings ("console.txt");

    h.destroy();   // delivers what was queued: it must find the component gone
    h.pump (2500); // the late answers and the search's end arrive

    EXPECT_EQ (h.readSettings ("usage.txt"), usageBefore);   // no accepted post stored
    EXPECT_FALSE (usageBefore.contains ("test="));
    EXPECT_EQ (h.readSettings ("console.txt"), consoleBefore);
    EXPECT_FALSE (modalBoxShown());                          // no update box
    EXPECT_GE (h.site().requestCount(), 3);                  // install, open and the check went out
}

TEST_F (MainComponentTeardownTests, RightAfterConstructionAgainAndAgain)
{
    late->store (true);
    ASSERT_NO_FATAL_FAILURE (serveSite (0, true));
    auto& two = h.addConsole (31);
    auto& found = h.addConsole (32);
    ASSERT_TRUE (found.listenForBroadcasts());

    // No address for console 1: a search starts; console 2 connects; following on.
    h.writeSettings ("console.txt", WindowHarness::consoleFile ({}, true, two.address(), true));
    h.writeSettings ("lv1_screen.txt", "1");

    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        h.removeSettings ("usage.txt");
        h.createComponent();
        sleepWithoutPumping (100);   // console 2's answers to the connection wait in the queue
        h.destroy();
    }

    release();
    h.pump (2500);
    EXPECT_FALSE (modalBoxShown());
    EXPECT_EQ (h.readSettings ("usage.txt"), "");
}

TEST_F (MainComponentTeardownTests, TheWindowWithItsPageOpenAndWorkInFlight)
{
    late->store (true);
    ASSERT_NO_FATAL_FAILURE (serveSite (0, true));
    auto& one = h.addConsole (41);
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true));
    h.createWindow();
    auto p = h.probe();
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).responding; }, 5000));

    p.c.setSettingsOpen (true);
    p.startupTasks();
    h.pump (500);   // the connection's own queries answered: the emulator writes from one thread at a time
    one.pushValue ("/headamp/000/gain", Value::floating (0.5f));
    sleepWithoutPumping (200);

    h.destroy();
    release();
    h.pump (1500);
    EXPECT_FALSE (modalBoxShown());
    EXPECT_FALSE (h.readSettings ("window_pos.txt").isEmpty());
}
