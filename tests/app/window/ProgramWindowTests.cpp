// The built program itself on this process's Xvfb with openbox: one window named "Tembra" at the
// default place, above other windows; the window manager's close quits it and saves the position,
// and the next start opens there. The diagnostics still run without a display, and without one
// the window gives a clear error. Also measures the time to the mapped window and the memory of
// a running program that follows LV1 with both consoles connected.
#include "support/Lv1FrameRenderer.h"
#include "support/Lv1TestWindow.h"
#include "support/ProgramRunner.h"
#include "support/WindowHarness.h"

#include "Language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>

using testsupport::ProgramResult;
using testsupport::RunningProgram;
using testsupport::residentKb;
using testsupport::WindowHarness;

namespace
{
    const std::map<std::string, std::string> oneRecognizerThread { { "OMP_THREAD_LIMIT", "1" } };


    // The program's mapped top-level window (0 while there is none).
    unsigned long programWindow()
    {
        const auto windows = WindowHarness::topLevelWindowsNamed ("Tembra");
        return windows.empty() ? 0 : windows.front();
    }

    bool waitForWindow (RunningProgram& program, int timeoutMs)
    {
        return WindowHarness::waitUntil ([&] { return programWindow() != 0 || program.hasFinished(); }, timeoutMs)
               && programWindow() != 0;
    }


    // Runs the environment change for the life of the scope (the child inherits it).
    struct ScopedUnsetDisplay
    {
        std::string old;
        bool had = false;
        ScopedUnsetDisplay()
        {
            if (const char* d = std::getenv ("DISPLAY")) { old = d; had = true; }
            unsetenv ("DISPLAY");
        }
        ~ScopedUnsetDisplay()
        {
            if (had)
                setenv ("DISPLAY", old.c_str(), 1);
        }
    };
}

TEST (ProgramWindowTests, OneWindowAboveTheOthersClosedByTheWindowManagerAndReopenedThere)
{
    WindowHarness h;   // the display, a home and the default settings for the child
    const auto other = h.openOtherWindow ({ 1200, 0, 720, 500 }, "eMotion LV1");

    const auto started = juce::Time::getMillisecondCounterHiRes();
    RunningProgram program (testsupport::tembraProgram(), {}, oneRecognizerThread);
    ASSERT_TRUE (waitForWindow (program, 10000)) << program.wait (0).output;
    const auto mappedMs = juce::Time::getMillisecondCounterHiRes() - started;
    std::cout << "[ figure ] process start to window mapped: " << juce::roundToInt (mappedMs) << " ms" << std::endl;
    ::testing::Test::RecordProperty ("startToMappedMs", juce::roundToInt (mappedMs));
    EXPECT_LT (mappedMs, 2000.0);   // the target is 500 ms; a loaded test machine gets slack

    EXPECT_EQ (WindowHarness::topLevelWindowsNamed ("Tembra").size(), 1u);
    const auto window = programWindow();
    // 176 x 156 inside the border; the window manager frames it just after it is mapped.
    EXPECT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (window) == juce::Rectangle<int> (1920 - 16 - 184, 16, 184, 164); }, 2000))
        << h.screenBoundsOf (window).toString();
    EXPECT_TRUE (h.isAboveState (window));
    EXPECT_FALSE (h.hasWmState (window, "_NET_WM_STATE_SKIP_TASKBAR"));

    h.raiseWindow (other);
    EXPECT_TRUE (h.isStackedAbove (window, other));

    // The window shows the component's dark face, not what lies below.
    const auto pixel = h.screenPixel ({ 1920 - 16 - 184 + 90, 16 + 100 });
    EXPECT_LT (pixel.getBrightness(), 0.3f) << pixel.toDisplayString (false);

    h.moveWindow (window, { 400, 250 });
    h.pump (300);
    h.requestClose (window);
    const auto result = program.wait (10000);
    EXPECT_FALSE (result.timedOut);
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_EQ (h.readSettings ("window_pos.txt"), "400,250");

    RunningProgram next (testsupport::tembraProgram(), {}, oneRecognizerThread);
    ASSERT_TRUE (waitForWindow (next, 10000)) << next.wait (0).output;
    // The window manager frames the window just after it is mapped.
    EXPECT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (programWindow()) == juce::Rectangle<int> (400, 250, 184, 164); }, 2000))
        << h.screenBoundsOf (programWindow()).toString();
    h.requestClose (programWindow());
    EXPECT_EQ (next.wait (10000).exitCode, 0);
}

TEST (ProgramWindowTests, ASecondProcessOpensAWindowOfItsOwn)
{
    WindowHarness h;
    RunningProgram first (testsupport::tembraProgram(), {}, oneRecognizerThread);
    ASSERT_TRUE (waitForWindow (first, 10000)) << first.wait (0).output;
    RunningProgram second (testsupport::tembraProgram(), {}, oneRecognizerThread);
    ASSERT_TRUE (h.waitUntil ([] { return WindowHarness::topLevelWindowsNamed ("Tembra").size() == 2; }, 10000));

    for (auto window : WindowHarness::topLevelWindowsNamed ("Tembra"))
        h.requestClose (window);
    EXPECT_EQ (first.wait (10000).exitCode, 0);
    EXPECT_EQ (second.wait (10000).exitCode, 0);
}

TEST (ProgramWindowTests, MemoryWhileFollowingWithBothConsolesConnected)
{
    WindowHarness h;
    auto& one = h.addConsole (61);
    auto& two = h.addConsole (62);
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true, two.address(), true));
    h.writeSettings ("channel_names.txt", "3=Snare\r\n4=Kick\r\n");
    h.writeSettings ("lv1_screen.txt", "1");

    // An LV1 window whose selection the program reads; when it follows, it asks console 1 for
    // the selected channel's values.
    testsupport::Lv1TestWindow lv1 ("eMotion LV1 - Tembra test", testsupport::renderLv1WithBoxName ("Snare"), 0, 300);

    // Following on: the recognizer starts on the watcher thread, not before the window.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    RunningProgram program (testsupport::tembraProgram(), {}, oneRecognizerThread);
    ASSERT_TRUE (waitForWindow (program, 10000)) << program.wait (0).output;
    const auto mappedMs = juce::Time::getMillisecondCounterHiRes() - started;
    std::cout << "[ figure ] process start to window mapped, following on, two consoles: "
              << juce::roundToInt (mappedMs) << " ms" << std::endl;
    EXPECT_LT (mappedMs, 2000.0);
    ASSERT_TRUE (h.waitUntil ([&] { return one.countReceived ("/xremote") > 0 && two.countReceived ("/xremote") > 0; }, 8000));
    EXPECT_TRUE (h.waitUntil ([&] { return one.countReceived ("/ch/03/preamp/invert") > 0; }, 15000));

    lv1.show (testsupport::renderLv1WithBoxName ("Kick"));
    EXPECT_TRUE (h.waitUntil ([&] { return one.countReceived ("/ch/04/preamp/invert") > 0; }, 15000));
    h.pump (2000);

    const int pid = h.windowProcessId (programWindow());
    ASSERT_GT (pid, 0);
    const auto kb = residentKb (pid);
    std::cout << "[ figure ] resident memory, following on, two consoles: " << kb / 1024 << " MB (" << kb << " kB)" << std::endl;
    ::testing::Test::RecordProperty ("residentKb", (int) kb);
    EXPECT_LT (kb, 150 * 1024);

    h.requestClose (programWindow());
    const auto result = program.wait (10000);
    EXPECT_EQ (result.exitCode, 0) << result.output;
}

TEST (ProgramWindowTests, WithoutADisplayOneClearLineAndAnErrorCode)
{
    WindowHarness h;

    {
        ScopedUnsetDisplay noDisplay;
        RunningProgram program (testsupport::tembraProgram(), {});
        const auto result = program.wait (10000);
        EXPECT_EQ (result.exitCode, 1) << result.output;
        EXPECT_EQ (result.output.trim(), juce::String (tr ("Tembra: no hay pantalla donde abrir la ventana (DISPLAY sin definir o el servidor X rechaza la conexi\xc3\xb3n).",
                                                          "Tembra: no display to open the window on (DISPLAY is not set or the X server refused the connection).")));
    }

    // A server that is not there: the connection is refused.
    RunningProgram refused (testsupport::tembraProgram(), {}, { { "DISPLAY", ":4999" } });
    const auto result = refused.wait (10000);
    EXPECT_EQ (result.exitCode, 1) << result.output;
    EXPECT_TRUE (result.output.contains ("Tembra: ")) << result.output;
    EXPECT_EQ (juce::StringArray::fromLines (result.output.trim()).size(), 1) << result.output;
    EXPECT_FALSE (h.settingsFile ("window_pos.txt").exists());
}

TEST (ProgramWindowTests, TheDiagnosticsStillRunWithoutADisplay)
{
    WindowHarness h;
    const auto folder = h.home().path();
    const auto image = folder.getChildFile ("lv1.png");
    {
        testsupport::Lv1Look look;
        look.width = 1280;
        look.height = 720;
        look.fontName = "Liberation Sans";
        look.textScale = 1.6f * 800.0f / 720.0f;
        look.boxName = "Snare";
        juce::FileOutputStream out (image);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (testsupport::renderLv1Image (look), out));
    }

    ScopedUnsetDisplay noDisplay;
    const auto testReport = folder.getChildFile ("test-report.txt");
    RunningProgram test (testsupport::tembraProgram(), { "--lv1-test", image.getFullPathName(), testReport.getFullPathName(), "Kick,Snare" },
                         oneRecognizerThread);
    const auto testResult = test.wait (60000);
    EXPECT_EQ (testResult.exitCode, 0) << testResult.output;
    EXPECT_TRUE (testReport.loadFileAsString().contains ("canal 2")) << testReport.loadFileAsString();

    const auto liveReport = folder.getChildFile ("live-report.txt");
    RunningProgram live (testsupport::tembraProgram(), { "--lv1-live", folder.getChildFile ("live.png").getFullPathName(),
                                                         liveReport.getFullPathName() }, oneRecognizerThread);
    const auto liveResult = live.wait (60000);
    EXPECT_EQ (liveResult.exitCode, 0) << liveResult.output;
    EXPECT_TRUE (liveReport.existsAsFile());
    EXPECT_FALSE (liveResult.output.contains ("no display")) << liveResult.output;
}
