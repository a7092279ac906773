// The capture rules on real windows of the Windows desktop (under Wine in CI): this process
// plays LV1, so its windows are LV1's main window and second screen. The desktop is shared
// with every other test process, so these cases take turns (CTest resource lock).
#include "Lv1Screen.h"
#include "Win32TestWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

using lv1screen::Box;
using lv1screen::Frame;
using lv1test::Win32TestWindow;

namespace
{
    const COLORREF orange = RGB (200, 100, 50);
    const COLORREF teal = RGB (20, 160, 150);
    const COLORREF black = RGB (0, 0, 0);

    lv1screen::WindowHandle handleOf (const Win32TestWindow& w)
    {
        return reinterpret_cast<lv1screen::WindowHandle> (w.handle());
    }

    // B, G, R of the frame's pixel as one COLORREF.
    COLORREF pixelAt (const Frame& f, int x, int y)
    {
        const auto* p = f.pixels.data() + ((size_t) y * (size_t) f.width + (size_t) x) * 4;
        return RGB (p[2], p[1], p[0]);
    }

    Frame sentinelFrame()
    {
        Frame f;
        f.width = 3;
        f.height = 2;
        f.pixels.assign (24, 7);
        return f;
    }

    struct CaptureWin32Tests : ::testing::Test
    {
        std::vector<std::unique_ptr<Win32TestWindow>> windows;

        Win32TestWindow& open (const std::wstring& title, int x, int y, int w, int h,
                               COLORREF screen = orange, COLORREF print = orange)
        {
            windows.push_back (std::make_unique<Win32TestWindow> (title, x, y, w, h, screen, print));
            EXPECT_NE (windows.back()->handle(), nullptr);
            return *windows.back();
        }

        static void settle() { lv1test::pumpWindowMessages (300); }
    };
}

TEST_F (CaptureWin32Tests, MainWindowIsCopiedFromItsOwnDrawing)
{
    auto& lv1 = open (L"eMotion LV1 - Sunday service", 60, 70, 640, 480, orange, teal);
    settle();

    Frame frame;
    ASSERT_EQ (lv1screen::captureWindow (frame, 0), lv1screen::captured);
    EXPECT_EQ (frame.width, 640);
    EXPECT_EQ (frame.height, 480);
    EXPECT_EQ (frame.pixels.size(), (size_t) 640 * 480 * 4);
    EXPECT_EQ (frame.window, handleOf (lv1));
    EXPECT_EQ (frame.screenX, 60);
    EXPECT_EQ (frame.screenY, 70);
    EXPECT_EQ (frame.contentTop, 0);
    EXPECT_FALSE (frame.fromScreen);
    EXPECT_EQ (pixelAt (frame, 320, 240), teal) << "the window's own drawing, not the screen";
}

TEST_F (CaptureWin32Tests, OnlyTitlesBeginningWithEmotionLv1Qualify)
{
    struct Case { const wchar_t* title; bool qualifies; };
    const Case cases[] = {
        { L"eMotion LV1",            true },
        { L"eMotion LV1 - Show",     true },
        { L"eMotion LV1\u00e9",      true },
        { L"eMotion LV",             false },
        { L"emotion LV1 - Show",     false },
        { L"EMOTION LV1",            false },
        { L" eMotion LV1",           false },
        { L"Tembra",                 false },
    };

    for (const auto& c : cases)
    {
        windows.clear();
        auto& w = open (c.title, 80, 80, 400, 300);
        settle();

        Frame frame;
        EXPECT_EQ (lv1screen::hasLv1Title (handleOf (w)), c.qualifies);
        EXPECT_EQ (lv1screen::captureWindow (frame, 0), c.qualifies ? lv1screen::captured : lv1screen::noLv1Window);
    }
}

TEST_F (CaptureWin32Tests, MinimisedAndHiddenWindows)
{
    auto& minimised = open (L"eMotion LV1", 100, 100, 500, 400);
    minimised.minimise();
    settle();

    Frame frame;
    EXPECT_EQ (lv1screen::captureWindow (frame, 0), lv1screen::onlyMinimised);

    // A hidden window is no candidate and no minimised one either.
    auto& hidden = open (L"eMotion LV1 - hidden", 100, 100, 500, 400);
    hidden.hide();
    minimised.hide();
    settle();
    EXPECT_EQ (lv1screen::captureWindow (frame, 0), lv1screen::noLv1Window);

    // Beside a minimised one, the visible one is captured.
    auto& shown = open (L"eMotion LV1 - shown", 150, 120, 300, 200);
    auto& alsoMinimised = open (L"eMotion LV1 - big", 100, 100, 900, 700);
    alsoMinimised.minimise();
    settle();
    ASSERT_EQ (lv1screen::captureWindow (frame, 0), lv1screen::captured);
    EXPECT_EQ (frame.window, handleOf (shown));
}

TEST_F (CaptureWin32Tests, ClientAreaUnder200By150IsRefusedAndTheFrameLeftAlone)
{
    struct Case { int width, height, expected; };
    const Case cases[] = {
        { 199, 600, lv1screen::captureFailed },
        { 600, 149, lv1screen::captureFailed },
        { 200, 150, lv1screen::captured },
    };

    for (const auto& c : cases)
    {
        windows.clear();
        open (L"eMotion LV1", 90, 90, c.width, c.height);
        settle();

        auto frame = sentinelFrame();
        ASSERT_EQ (lv1screen::captureWindow (frame, 0), c.expected) << c.width << " x " << c.height;
        if (c.expected == lv1screen::captureFailed)
        {
            EXPECT_EQ (frame.width, 3);
            EXPECT_EQ (frame.pixels, std::vector<std::uint8_t> (24, 7));
        }
        else
        {
            EXPECT_EQ (frame.width, c.width);
            EXPECT_EQ (frame.height, c.height);
        }
    }
}

TEST_F (CaptureWin32Tests, LargestWinsAndAmongEqualsTheTopmost)
{
    auto& small = open (L"eMotion LV1 - small", 50, 50, 400, 300);
    auto& large = open (L"eMotion LV1 - large", 500, 50, 800, 600);
    settle();

    Frame frame;
    ASSERT_EQ (lv1screen::captureWindow (frame, 0), lv1screen::captured);
    EXPECT_EQ (frame.window, handleOf (large));

    windows.clear();
    auto& first = open (L"eMotion LV1 - A", 50, 50, 500, 400);
    auto& second = open (L"eMotion LV1 - B", 700, 50, 500, 400);
    (void) small;

    for (auto* top : { &first, &second, &first })
    {
        top->bringToTop();
        settle();
        ASSERT_EQ (lv1screen::captureWindow (frame, 0), lv1screen::captured);
        EXPECT_EQ (frame.window, handleOf (*top));
    }
}

TEST_F (CaptureWin32Tests, SecondScreenIsAnotherVisibleWindowOfLv1sProcess)
{
    Frame frame;
    EXPECT_EQ (lv1screen::captureWindow (frame, 1), lv1screen::noLv1Window) << "LV1 not running";

    open (L"eMotion LV1", 40, 40, 640, 480);
    settle();
    EXPECT_EQ (lv1screen::captureWindow (frame, 1), lv1screen::noLv1Window) << "no second window";

    // A small dialog of LV1's wins when it is the only other window, and is too small.
    auto& dialog = open (L"Save session?", 200, 200, 180, 120);
    settle();
    EXPECT_EQ (lv1screen::captureWindow (frame, 1), lv1screen::captureFailed);

    auto& second = open (L"", 700, 100, 800, 600, teal, teal);   // no title qualifies too
    settle();
    ASSERT_EQ (lv1screen::captureWindow (frame, 1), lv1screen::captured);
    EXPECT_EQ (frame.window, handleOf (second));
    EXPECT_EQ (frame.screenX, 700);
    EXPECT_EQ (pixelAt (frame, 10, 10), teal);
    (void) dialog;
}

TEST_F (CaptureWin32Tests, DarkOwnDrawingFallsBackToTheScreenWhereCoverIsSeen)
{
    // It prints itself black but shows orange: the print is all dark, so the screen is copied.
    auto& lv1 = open (L"eMotion LV1", 100, 100, 600, 400, orange, black);
    settle();

    Frame frame;
    ASSERT_EQ (lv1screen::captureWindow (frame, 0), lv1screen::captured);
    EXPECT_TRUE (frame.fromScreen);
    EXPECT_EQ (frame.window, handleOf (lv1));
    EXPECT_EQ (pixelAt (frame, 300, 200), orange) << "the screen's pixels";

    const Box left { 20, 20, 200, 300 };
    const Box right { 420, 20, 160, 300 };
    EXPECT_TRUE (lv1screen::isAreaVisible (frame, left));
    EXPECT_TRUE (lv1screen::isAreaVisible (frame, right));

    // Another window over the right part of LV1.
    open (L"Cover", 500, 80, 300, 400, teal, teal);
    settle();
    ASSERT_EQ (lv1screen::captureWindow (frame, 0), lv1screen::captured);
    EXPECT_TRUE (frame.fromScreen);
    EXPECT_EQ (pixelAt (frame, 550, 200), teal) << "the screen shows the cover there";
    EXPECT_TRUE (lv1screen::isAreaVisible (frame, left));
    EXPECT_FALSE (lv1screen::isAreaVisible (frame, right));

    // An area reaching past the window onto the bare desktop is not LV1 either.
    EXPECT_FALSE (lv1screen::isAreaVisible (frame, { 20, 300, 200, 300 }));
}

TEST_F (CaptureWin32Tests, OwnDrawingIsNeverCoveredEvenUnderAnotherWindow)
{
    open (L"eMotion LV1", 100, 100, 600, 400, orange, orange);
    open (L"Cover", 300, 150, 300, 300, teal, teal);
    settle();

    Frame frame;
    ASSERT_EQ (lv1screen::captureWindow (frame, 0), lv1screen::captured);
    ASSERT_FALSE (frame.fromScreen);
    EXPECT_EQ (pixelAt (frame, 300, 150), orange) << "the window's own drawing under the cover";
    EXPECT_TRUE (lv1screen::isAreaVisible (frame, { 200, 50, 300, 300 }));
}

// The command-line diagnostics capture on a thread that the message thread joins at once, so
// the message thread answers no messages meanwhile: reading the titles of its windows must not
// wait for it.
TEST_F (CaptureWin32Tests, CaptureOnAnotherThreadDoesNotWaitForABlockedOwnerOfWindows)
{
    open (L"Tembra", 40, 40, 300, 200);
    settle();

    for (int secondScreen : { 0, 1 })
    {
        auto result = std::async (std::launch::async, [secondScreen]
        {
            Frame frame;
            return lv1screen::captureWindow (frame, secondScreen);
        });

        // Blocked like a join, answering no messages.
        const bool finished = result.wait_for (std::chrono::seconds (5)) == std::future_status::ready;
        if (! finished)
            lv1test::pumpWindowMessages (500);   // let the walk end before failing

        EXPECT_TRUE (finished) << "secondScreen " << secondScreen;
        EXPECT_EQ (result.get(), lv1screen::noLv1Window);
    }
}
