// The capture on a real X server: each test starts its own Xvfb (displays 150-169), puts plain
// Xlib windows with known pixels on it and captures them from a thread of its own, as the
// watcher does.
#include "Lv1Screen.h"
#include "X11TestDesktop.h"
#include "support/XvfbServer.h"
#include "native/WindowSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

using lv1screen::Box;
using lv1screen::Frame;
using lv1test::Rgb;
using lv1test::X11TestDesktop;
using Spec = X11TestDesktop::WindowSpec;

namespace
{
    // Shared by the windows that lv1Window describes, so that an untitled one can be recognised as
    // belonging to the same process as the titled one. otherWindow uses a different id.
    constexpr std::uint32_t lv1Pid = 4321;

    const Rgb lv1Blue { 30, 110, 210 };
    const Rgb coverRed { 220, 30, 40 };
    const Rgb black { 0, 0, 0 };

    // Runs the capture calls on a new thread, which opens its own connection (to DISPLAY) and
    // closes it when the thread ends.
    void onCaptureThread (const std::function<void()>& work)
    {
        // Joined before returning, so the work may capture the test's locals by reference, and the
        // test's own thread does not use the desktop meanwhile. A failed ASSERT inside the work
        // leaves only that function; the test itself goes on after the join.
        std::thread thread (work);
        thread.join();
    }

    // The frame stores blue first, so the bytes are turned round to give red, green, blue.
    Rgb pixelAt (const Frame& frame, int x, int y)
    {
        const auto* p = frame.pixels.data() + ((size_t) y * (size_t) frame.width + (size_t) x) * 4;
        return { p[2], p[1], p[0] };
    }

    std::string describe (Rgb c)
    {
        return "(" + std::to_string (c.r) + ", " + std::to_string (c.g) + ", " + std::to_string (c.b) + ")";
    }

    // The title carries an en dash written as UTF-8 bytes. The marker setting is left at its
    // default, which expectLv1Pixels relies on, while otherWindow turns it off.
    Spec lv1Window (int x, int y, int width, int height, Rgb colour = lv1Blue)
    {
        Spec s;
        s.title = "eMotion LV1 \xe2\x80\x93 Show";
        s.processId = lv1Pid;
        s.x = x;
        s.y = y;
        s.width = width;
        s.height = height;
        s.colour = colour;
        return s;
    }

    Spec otherWindow (const std::string& title, int x, int y, int width, int height, Rgb colour)
    {
        Spec s;
        s.title = title;
        s.processId = 77;
        s.x = x;
        s.y = y;
        s.width = width;
        s.height = height;
        s.colour = colour;
        s.marker = false;
        return s;
    }

    class X11CaptureTest : public testing::Test
    {
    protected:
        // Starts the display and points this process's DISPLAY at it.
        void start (int displayNumber, std::vector<std::string> options = {}, const std::string& windowManager = {})
        {
            // The ASSERTs here return from this function only. The tests therefore wrap the call
            // in ASSERT_NO_FATAL_FAILURE, which stops them when the display or the manager did not
            // come up.
            server = std::make_unique<testsupport::XvfbServer> (displayNumber, 1920, 1080, std::move (options));
            ASSERT_TRUE (server->isRunning()) << "Xvfb " << server->name() << " did not start";
            // Has to be set before a capture thread starts, because that thread finds its display
            // through this variable.
            setenv ("DISPLAY", server->name().c_str(), 1);
            desktop = std::make_unique<X11TestDesktop> (server->name());
            ASSERT_TRUE (desktop->isConnected());

            if (! windowManager.empty())
            {
                // Started before the test creates its windows, so the manager is already in charge
                // when they appear.
                ASSERT_TRUE (server->startWindowManager (windowManager)) << windowManager;
                ASSERT_TRUE (desktop->waitForWindowManager()) << windowManager << " did not take over";
            }
        }

        unsigned long create (const Spec& spec)
        {
            const auto window = desktop->createWindow (spec);
            // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns
            // a value.
            EXPECT_NE (window, 0u) << spec.title;
            return window;
        }

        // Declared before the desktop, so it is destroyed after it: the desktop's connection
        // closes while the server still runs.
        std::unique_ptr<testsupport::XvfbServer> server;
        std::unique_ptr<X11TestDesktop> desktop;
    };

    // The marker is a square from (8, 8) to (23, 23) in a colour of its own. Checking both of its
    // corners and the pixel just beyond, (24, 24), reveals a copy that is shifted by one pixel or
    // has wrong row lengths, which a single colour would hide.
    void expectLv1Pixels (const Frame& frame, Rgb colour)
    {
        ASSERT_EQ (frame.pixels.size(), (size_t) frame.width * (size_t) frame.height * 4);
        EXPECT_EQ (pixelAt (frame, 0, 0), colour) << describe (pixelAt (frame, 0, 0));
        EXPECT_EQ (pixelAt (frame, 8, 8), (Rgb { 250, 200, 10 })) << describe (pixelAt (frame, 8, 8));
        EXPECT_EQ (pixelAt (frame, 23, 23), (Rgb { 250, 200, 10 }));
        EXPECT_EQ (pixelAt (frame, 24, 24), colour);
        EXPECT_EQ (pixelAt (frame, frame.width - 1, frame.height - 1), colour);
    }
}

TEST_F (X11CaptureTest, MainWindowIsFoundAndCopiedWithItsOwnPixels)
{
    ASSERT_NO_FATAL_FAILURE (start (150));
    // Larger than the LV1 window and lying beneath it, so a choice by size alone would take the
    // wrong one.
    create (otherWindow ("Editor", 0, 0, 1200, 900, { 128, 128, 128 }));
    const auto lv1 = create (lv1Window (300, 200, 640, 480));

    onCaptureThread ([&]
    {
        // The passes run on one thread and so share its connection and whatever it set up. The
        // first copy may still come from the screen, so the source is checked from the second pass
        // on.
        for (int pass = 0; pass < 3; ++pass)
        {
            SCOPED_TRACE ("pass " + std::to_string (pass));
            Frame frame;
            // Results seen in these tests: 0 for a copy, 1 when no matching window is found, 2
            // when it is minimised, 3 when its client area is too small. The second argument is 0
            // for the main window and 1 for the second screen.
            ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
            EXPECT_EQ (frame.window, lv1);
            EXPECT_EQ (frame.width, 640);
            EXPECT_EQ (frame.height, 480);
            EXPECT_EQ (frame.screenX, 300);
            EXPECT_EQ (frame.screenY, 200);
            EXPECT_EQ (frame.contentTop, 0);
            expectLv1Pixels (frame, lv1Blue);

            // Once the window is redirected, its own drawing is used.
            if (pass > 0)
            {
                EXPECT_FALSE (frame.fromScreen);
            }
        }
    });
}

TEST_F (X11CaptureTest, TitlesAndProcessIdsAreRead)
{
    ASSERT_NO_FATAL_FAILURE (start (151));

    // The flag says whether the title counts as LV1's; the last field is the title expected back
    // as UTF-16, empty when there is none to read.
    struct Case { const char* name; Spec spec; bool lv1; std::u16string title; };
    std::vector<Case> cases;
    {
        Spec s = lv1Window (0, 0, 300, 200);
        s.title = "eMotion LV1 \xc3\xbc UTF-8";
        // The older property disagrees on purpose, so reading the wrong one gives a wrong title.
        s.legacyTitle = "something else";
        cases.push_back ({ "UTF-8 name", s, true, u"eMotion LV1 \u00fc UTF-8" });
    }
    {
        Spec s = lv1Window (10, 10, 300, 200);
        s.titleKind = X11TestDesktop::TitleKind::wmNameOnly;
        s.title = "eMotion LV1 caf\xe9";   // WM_NAME holds Latin-1
        cases.push_back ({ "Latin-1 WM_NAME", s, true, u"eMotion LV1 caf\u00e9" });
    }
    {
        Spec s = lv1Window (20, 20, 300, 200);
        s.titleKind = X11TestDesktop::TitleKind::wmNameOnly;
        // Differs from LV1's title only in the case of one letter, which shows that the comparison
        // is case sensitive.
        s.title = "emotion LV1";
        cases.push_back ({ "other case", s, false, u"emotion LV1" });
    }
    {
        Spec s = lv1Window (30, 30, 300, 200);
        s.title = "Meters";
        s.legacyTitle = "eMotion LV1";
        cases.push_back ({ "the UTF-8 name wins", s, false, u"Meters" });
    }
    {
        Spec s = lv1Window (40, 40, 300, 200);
        s.title = "eMotion LV1";
        // Without a process id the title alone decides, and the id is read back as 0.
        s.processId = 0;
        cases.push_back ({ "exact title, no process id", s, true, u"eMotion LV1" });
    }
    {
        Spec s = lv1Window (50, 50, 300, 200);
        s.titleKind = X11TestDesktop::TitleKind::none;
        cases.push_back ({ "no title", s, false, u"" });
    }

    // Runs parallel to the cases: ids[i] is the window made from cases[i].
    std::vector<unsigned long> ids;
    for (auto& c : cases)
        ids.push_back (create (c.spec));

    onCaptureThread ([&]
    {
        auto& system = lv1screen::threadWindowSystem();
        for (size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE (cases[i].name);
            EXPECT_EQ (lv1screen::hasLv1Title (ids[i]), cases[i].lv1);
            std::u16string title;
            // Reading reports success exactly for the cases that have a title; otherwise it
            // returns false and the text stays empty.
            EXPECT_EQ (system.windowTitle (ids[i], title), ! cases[i].title.empty());
            EXPECT_EQ (title, cases[i].title);
            EXPECT_EQ (system.processId (ids[i]), (std::uint64_t) cases[i].spec.processId);
            EXPECT_TRUE (system.isVisible (ids[i]));
            EXPECT_FALSE (system.isMinimised (ids[i]));
        }
    });
}

TEST_F (X11CaptureTest, SecondScreenIsAnotherWindowOfTheSameProcess)
{
    ASSERT_NO_FATAL_FAILURE (start (152));
    const Rgb green { 20, 180, 60 };
    const auto main = create (lv1Window (0, 0, 800, 600));
    // At 1400 x 900 it is larger than the second LV1 window of 1000 x 700 and also not the main
    // one. Only its process id rules it out, so a choice by size alone fails here.
    create (otherWindow ("Browser", 100, 100, 1400, 900, { 128, 128, 128 }));
    Spec second = lv1Window (900, 100, 1000, 700, green);
    // With no title, the shared process id is what links this window to the main one.
    second.titleKind = X11TestDesktop::TitleKind::none;
    const auto secondScreen = create (second);

    onCaptureThread ([&]
    {
        Frame frame;
        ASSERT_EQ (lv1screen::captureWindow (frame, 1), 0);
        EXPECT_EQ (frame.window, secondScreen);
        EXPECT_EQ (frame.width, 1000);
        EXPECT_EQ (frame.screenX, 900);
        expectLv1Pixels (frame, green);

        Frame mainFrame;
        ASSERT_EQ (lv1screen::captureWindow (mainFrame, 0), 0);
        EXPECT_EQ (mainFrame.window, main);
    });

    // Without its own process id the second window is nobody's.
    desktop->destroyWindow (secondScreen);
    // The same window as before in place, size and colour, so the missing process id is the only
    // reason for result 1.
    second.processId = 0;
    create (second);
    onCaptureThread ([&]
    {
        Frame frame;
        EXPECT_EQ (lv1screen::captureWindow (frame, 1), 1);
    });
}

TEST_F (X11CaptureTest, TopmostOfEqualWindowsWins)
{
    ASSERT_NO_FATAL_FAILURE (start (153));
    const auto lower = create (lv1Window (0, 0, 500, 400));
    // Same title, process and size as the other window. Being created later it lies on top, so
    // stacking order alone decides.
    const auto upper = create (lv1Window (600, 0, 500, 400));

    onCaptureThread ([&]
    {
        Frame frame;
        ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
        EXPECT_EQ (frame.window, upper);
        EXPECT_EQ (frame.screenX, 600);
    });

    // Reverses the stacking order without changing either window, so the choice must follow the
    // order and not the age of the windows.
    desktop->raiseWindow (lower);
    onCaptureThread ([&]
    {
        Frame frame;
        ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
        EXPECT_EQ (frame.window, lower);
        EXPECT_EQ (frame.screenX, 0);
    });
}

TEST_F (X11CaptureTest, CoveredAreasOfAScreenCopyAreRecognised)
{
    ASSERT_NO_FATAL_FAILURE (start (154));
    // A window that draws itself dark is taken from the screen, where covers show.
    const auto lv1 = create (lv1Window (100, 100, 800, 600, { 5, 5, 5 }));
    // LV1's client area starts at (100, 100), so within the frame the cover takes columns 400 to
    // 699 and rows 300 to 499.
    const auto cover = create (otherWindow ("Notes", 500, 400, 300, 200, coverRed));

    onCaptureThread ([&]
    {
        Frame frame;
        // Two passes, because a window's own drawing may only be available from the second one;
        // this dark window must still be taken from the screen then.
        for (int pass = 0; pass < 2; ++pass)
        {
            ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
            EXPECT_TRUE (frame.fromScreen);
        }
        EXPECT_EQ (frame.window, lv1);
        EXPECT_EQ (pixelAt (frame, 450, 350), coverRed);
        EXPECT_EQ (pixelAt (frame, 50, 50), (Rgb { 5, 5, 5 }));

        struct Case { const char* name; Box box; bool visible; };
        // Visibility is tested at points, not over the whole box. The numbers fit a last point
        // five sixths of the way across: 200 + 240 * 5/6 = 400 and 150 + 180 * 5/6 = 300 hit the
        // cover, while 479 * 5/6, cut to 399, just misses it. That fourth box does overlap the
        // cover between its points and still counts as visible.
        const Case cases[] = {
            { "clear of the cover", { 50, 50, 200, 100 }, true },
            { "under the cover", { 450, 350, 100, 80 }, false },
            { "one point under the cover", { 200, 150, 240, 180 }, false },   // (400, 300) is covered
            { "points just clear of the cover", { 0, 0, 479, 359 }, true },  // last point (399, 299)
            { "reaching onto the desktop", { -90, 0, 60, 60 }, false },
        };
        for (const auto& c : cases)
            EXPECT_EQ (lv1screen::isAreaVisible (frame, c.box), c.visible) << c.name;

        desktop->destroyWindow (cover);
        // The frame was not captured again and still holds the cover's red pixels. The answer
        // changes because visibility is asked of the server at the time of the call.
        EXPECT_TRUE (lv1screen::isAreaVisible (frame, { 450, 350, 100, 80 }));
    });
}

TEST_F (X11CaptureTest, OwnDrawingIgnoresCoveringWindows)
{
    ASSERT_NO_FATAL_FAILURE (start (155));
    const auto lv1 = create (lv1Window (100, 100, 800, 600));
    create (otherWindow ("Notes", 0, 0, 400, 300, coverRed));   // over LV1's top-left corner

    onCaptureThread ([&]
    {
        Frame frame;
        // This first result is not checked: the call lets the thread start using the window's own
        // drawing, which the next capture must then deliver.
        lv1screen::captureWindow (frame, 0);
        ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
        EXPECT_FALSE (frame.fromScreen);
        EXPECT_EQ (frame.window, lv1);
        expectLv1Pixels (frame, lv1Blue);
        // The cover lies over this corner, in frame columns 0 to 299 and rows 0 to 199, but it
        // cannot spoil a copy of the window's own drawing.
        EXPECT_TRUE (lv1screen::isAreaVisible (frame, { 0, 0, 100, 100 }));

        // The same frame taken as a screen copy would be covered there.
        Frame asScreen = frame;
        // Changing only this flag makes the check look at what covers the window. The second box
        // starts at screen position (500, 400), clear of the cover, which ends at (400, 300).
        asScreen.fromScreen = true;
        EXPECT_FALSE (lv1screen::isAreaVisible (asScreen, { 0, 0, 100, 100 }));
        EXPECT_TRUE (lv1screen::isAreaVisible (asScreen, { 400, 300, 100, 100 }));
    });
}

TEST_F (X11CaptureTest, TooSmallClientAreasFail)
{
    ASSERT_NO_FATAL_FAILURE (start (156));

    struct Case { int width, height, code; };
    // The smallest accepted client area is 200 x 150. Each failing case is one pixel short in one
    // direction only, so both limits are tested separately.
    const Case cases[] = { { 199, 600, 3 }, { 600, 149, 3 }, { 200, 150, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        const auto window = create (lv1Window (10, 10, c.width, c.height));
        onCaptureThread ([&]
        {
            Frame frame;
            // A recognisable value: finding it again after a failed capture shows that the frame
            // was not touched.
            frame.screenX = 77;
            EXPECT_EQ (lv1screen::captureWindow (frame, 0), c.code);
            if (c.code == 0)
            {
                EXPECT_EQ (frame.width, c.width);
                EXPECT_EQ (frame.height, c.height);
            }
            else
            {
                EXPECT_EQ (frame.screenX, 77);
                EXPECT_EQ (frame.width, 0);
                EXPECT_TRUE (frame.pixels.empty());
            }
        });
        // Removed before the next case, so that there is one candidate window at a time.
        desktop->destroyWindow (window);
    }
}

TEST_F (X11CaptureTest, WithoutCompositeEveryCopyIsFromTheScreenAndClipped)
{
    ASSERT_NO_FATAL_FAILURE (start (157, { "-extension", "Composite" }));
    // Partly off the left and bottom edges of the 1920 x 1080 screen.
    const auto lv1 = create (lv1Window (-100, 900, 400, 300));

    onCaptureThread ([&]
    {
        // Without the extension a second pass on the same thread changes nothing, so the copy must
        // still come from the screen.
        for (int pass = 0; pass < 2; ++pass)
        {
            Frame frame;
            ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
            EXPECT_TRUE (frame.fromScreen);
            EXPECT_EQ (frame.window, lv1);
            // The origin and size describe the whole client area, including the part outside the
            // screen; only the pixels there are missing.
            EXPECT_EQ (frame.screenX, -100);
            EXPECT_EQ (frame.screenY, 900);
            ASSERT_EQ (frame.width, 400);
            ASSERT_EQ (frame.height, 300);
            // Screen column 0 is frame column 100, and the screen ends after frame row 1080 - 900
            // - 1 = 179. Pixels outside that part are black, even at (8, 8), where the marker
            // would be. The checks at columns 99 and 100 and at rows 179 and 180 stand on both
            // sides of each edge.
            EXPECT_EQ (pixelAt (frame, 8, 8), black);        // off the left edge
            EXPECT_EQ (pixelAt (frame, 99, 100), black);
            EXPECT_EQ (pixelAt (frame, 100, 0), lv1Blue);
            EXPECT_EQ (pixelAt (frame, 399, 179), lv1Blue);
            EXPECT_EQ (pixelAt (frame, 150, 180), black);    // below the bottom edge
            EXPECT_EQ (pixelAt (frame, 399, 299), black);
        }
    });
}

TEST_F (X11CaptureTest, VanishedWindowsAndALostServerAreFailuresNotCrashes)
{
    ASSERT_NO_FATAL_FAILURE (start (158));
    const auto lv1 = create (lv1Window (100, 100, 640, 480));

    onCaptureThread ([&]
    {
        auto& system = lv1screen::threadWindowSystem();
        Frame frame;
        ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
        // Marks the frame as a screen copy, so that the visibility check below has to ask about
        // the vanished window instead of accepting the area straight away.
        frame.fromScreen = true;

        // Called from the capture thread, but through the desktop's own connection; the test's
        // thread is waiting in the join.
        desktop->destroyWindow (lv1);

        std::u16string title;
        int width = 0, height = 0, x = 0, y = 0;
        // Five bytes are a size no real copy would have, so the size check below shows that a
        // failed drawing leaves the buffer alone.
        std::vector<std::uint8_t> pixels (5, 1);
        EXPECT_FALSE (lv1screen::hasLv1Title (lv1));
        EXPECT_FALSE (system.windowTitle (lv1, title));
        EXPECT_EQ (system.processId (lv1), 0u);
        EXPECT_FALSE (system.isVisible (lv1));
        EXPECT_FALSE (system.clientSize (lv1, width, height));
        EXPECT_FALSE (system.clientOrigin (lv1, x, y));
        EXPECT_FALSE (system.drawClient (lv1, 640, 480, pixels));
        EXPECT_EQ (pixels.size(), 5u);
        EXPECT_FALSE (lv1screen::isAreaVisible (frame, { 0, 0, 100, 100 }));
        EXPECT_EQ (lv1screen::captureWindow (frame, 0), 1);

        // The screen can still be copied.
        EXPECT_TRUE (system.copyScreen (0, 0, 10, 10, pixels));
        // 10 x 10 pixels with four bytes each. The same connection still works after the failed
        // requests.
        EXPECT_EQ (pixels.size(), 400u);

        // The desktop goes first, while its server still runs. The capture thread's connection
        // stays open and is lost with the server. Xlib's default handler would end the whole
        // process at that point, so merely reaching the checks below is part of the test.
        desktop.reset();
        server.reset();
        Frame afterServer;
        EXPECT_EQ (lv1screen::captureWindow (afterServer, 0), 1);
        EXPECT_EQ (lv1screen::captureWindow (afterServer, 1), 1);
        EXPECT_FALSE (system.copyScreen (0, 0, 10, 10, pixels));
    });
}

TEST_F (X11CaptureTest, FullHdCaptureIsCheap)
{
    ASSERT_NO_FATAL_FAILURE (start (159));
    create (lv1Window (0, 0, 1920, 1080));

    onCaptureThread ([&]
    {
        Frame frame;
        // One capture before the clock starts, so that the first-time work of the connection and
        // the window is not measured.
        ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);

        constexpr int passes = 20;
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < passes; ++i)
            ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
        // Average over the 20 passes in milliseconds, each copying 1920 * 1080 * 4 = 8,294,400
        // bytes.
        const auto perPass = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - begin).count() / passes;

        EXPECT_FALSE (frame.fromScreen);
        RecordProperty ("millisecondsPerCapture", std::to_string (perPass));
        std::printf ("1920 x 1080 capture: %.2f ms\n", perPass);
        // The limit applies to the average, so one slow pass on a busy machine need not fail the
        // test.
        EXPECT_LT (perPass, 100.0);
    });
}

namespace
{
    // Under a reparenting window manager: the client windows are found and captured, not the
    // manager's frames, and iconified windows count as minimised.
    void checkUnderWindowManager (X11TestDesktop& desktop, bool ewmh)
    {
        const auto lv1 = desktop.createWindow (lv1Window (100, 100, 800, 600));
        Spec second = lv1Window (950, 100, 900, 700, { 20, 180, 60 });
        second.titleKind = X11TestDesktop::TitleKind::none;
        const auto secondScreen = desktop.createWindow (second);
        ASSERT_NE (lv1, 0u);
        ASSERT_NE (secondScreen, 0u);
        // If the manager had not put the window into a frame, the frame would be the window itself
        // and the checks below would prove nothing.
        ASSERT_NE (desktop.frameOf (lv1), lv1) << "the manager did not reparent the window";

        // The manager may move the window to make room for its decoration, so the expected origin
        // is asked of the server instead of being taken from the requested (100, 100).
        int originX = 0, originY = 0;
        ASSERT_TRUE (desktop.originOf (lv1, originX, originY));

        onCaptureThread ([&]
        {
            auto& system = lv1screen::threadWindowSystem();
            const auto windows = system.topLevelWindows();
            EXPECT_NE (std::find (windows.begin(), windows.end(), lv1), windows.end());
            EXPECT_EQ (std::find (windows.begin(), windows.end(), desktop.frameOf (lv1)), windows.end());
            // The exact count is checked only for a manager that publishes its own list; for the
            // other one, finding the client and not its frame is enough.
            if (ewmh)
            {
                EXPECT_EQ (windows.size(), 2u);   // the manager's list holds only the clients
            }

            for (int pass = 0; pass < 2; ++pass)
            {
                Frame frame;
                ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
                EXPECT_EQ (frame.window, lv1);
                EXPECT_EQ (frame.screenX, originX);
                EXPECT_EQ (frame.screenY, originY);
                EXPECT_EQ (frame.width, 800);
                expectLv1Pixels (frame, lv1Blue);

                // The same frame treated as a screen copy. The manager's frame around the client
                // must not count as a cover, but a box reaching 50 pixels left of the client area
                // is no longer on LV1's own window.
                Frame asScreen = frame;
                asScreen.fromScreen = true;
                EXPECT_TRUE (lv1screen::isAreaVisible (asScreen, { 10, 10, 700, 500 }));
                EXPECT_FALSE (lv1screen::isAreaVisible (asScreen, { -50, 10, 100, 100 }));   // left of the client area
            }

            Frame frame;
            ASSERT_EQ (lv1screen::captureWindow (frame, 1), 0);
            EXPECT_EQ (frame.window, secondScreen);
        });

        ASSERT_TRUE (desktop.minimiseWindow (secondScreen));
        ASSERT_TRUE (desktop.minimiseWindow (lv1));
        onCaptureThread ([&]
        {
            auto& system = lv1screen::threadWindowSystem();
            // Minimised windows still count as visible, so the two questions must be asked
            // separately. This lets a capture report 2, minimised, instead of 1, not found.
            EXPECT_TRUE (system.isVisible (lv1));
            EXPECT_TRUE (system.isMinimised (lv1));
            Frame frame;
            EXPECT_EQ (lv1screen::captureWindow (frame, 0), 2);
            EXPECT_EQ (lv1screen::captureWindow (frame, 1), 2);
        });

        // A visible LV1 window beside the minimised larger one is captured.
        const auto small = desktop.createWindow (lv1Window (300, 300, 400, 300));
        ASSERT_NE (small, 0u);
        onCaptureThread ([&]
        {
            Frame frame;
            ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
            EXPECT_EQ (frame.window, small);
        });
    }
}

TEST_F (X11CaptureTest, UnderAnEwmhWindowManager)
{
    ASSERT_NO_FATAL_FAILURE (start (160, {}, "openbox"));
    // The flag says that the manager publishes a list of its client windows, which the exact count
    // relies on.
    checkUnderWindowManager (*desktop, true);
}

TEST_F (X11CaptureTest, UnderAWindowManagerWithoutEwmh)
{
    ASSERT_NO_FATAL_FAILURE (start (161, {}, "twm"));
    // Without such a list the client windows have to be found inside the manager's frames.
    checkUnderWindowManager (*desktop, false);
}

TEST_F (X11CaptureTest, MinimisedIsReadFromEitherStateProperty)
{
    ASSERT_NO_FATAL_FAILURE (start (162));
    const auto hidden = create (lv1Window (0, 0, 800, 600));
    const auto iconic = create (lv1Window (900, 0, 800, 600));
    // No window manager runs here. The test writes the properties itself, one kind on each window,
    // so each has to be enough on its own, and both windows stay on the screen.
    desktop->setState (hidden, X11TestDesktop::State::netWmHidden);
    desktop->setState (iconic, X11TestDesktop::State::wmStateIconic);

    onCaptureThread ([&]
    {
        auto& system = lv1screen::threadWindowSystem();
        for (auto window : { hidden, iconic })
        {
            EXPECT_TRUE (system.isVisible (window));
            EXPECT_TRUE (system.isMinimised (window));
        }
        Frame frame;
        // Both candidates count as minimised, so the result is 2 rather than a copy of either.
        EXPECT_EQ (lv1screen::captureWindow (frame, 0), 2);
    });
}

TEST_F (X11CaptureTest, ListOfAWindowManagerThatDiedIsNotTrusted)
{
    ASSERT_NO_FATAL_FAILURE (start (163, {}, "openbox"));
    const auto before = create (lv1Window (0, 0, 400, 300));

    // Killed, the manager leaves its last window list on the root; windows made afterwards are
    // not in it.
    server->killWindowManager();
    // The kill takes effect with a delay. Without this wait the next window could still be handled
    // by the dying manager and get into its list.
    ASSERT_TRUE (desktop->waitForNoWindowManager());
    // Larger than the first window, so it is the one to be captured once it is found at all.
    const auto after = create (lv1Window (500, 0, 800, 600));

    onCaptureThread ([&]
    {
        const auto windows = lv1screen::threadWindowSystem().topLevelWindows();
        EXPECT_NE (std::find (windows.begin(), windows.end(), before), windows.end());
        EXPECT_NE (std::find (windows.begin(), windows.end(), after), windows.end());

        Frame frame;
        ASSERT_EQ (lv1screen::captureWindow (frame, 0), 0);
        // The first window is large enough to be captured too, so a stale list would also give
        // result 0; only the window id shows that the newer one was found.
        EXPECT_EQ (frame.window, after);
    });
}
