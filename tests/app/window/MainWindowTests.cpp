// The main window: where it opens over display layouts, the settings page's size and back, the
// saved position, always-on-top and the taskbar entry, on a real window under openbox.
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <climits>
#include <functional>
#include <thread>

using testsupport::WindowHarness;
using MainWindow = TembraApplication::MainWindow;
using Area = MainWindow::DisplayArea;

namespace
{
    // A JUCE rectangle does not contain its right and bottom edges, so the last column in this
    // area is 1919 and the last row 1039. The edge rows of the placement table count on that.
    const juce::Rectangle<int> fullHd { 0, 0, 1920, 1040 };   // a main display above a 40 px taskbar

    // One call of choosePosition and the top-left corner it must return. The saved text goes in
    // raw, as it would be read from the settings, so the rows cover its parsing as well as the
    // placement.
    struct PlacementCase
    {
        const char* what;
        // Each area is a display's usable rectangle and a flag that marks the main display.
        std::vector<Area> displays;
        int width;
        juce::String saved;
        juce::Point<int> expected;
    };
}

// The right corner is x + width - 1. With a width of 184, x = 1736 gives 1919, the last column,
// and is kept; 1737 gives 1920 and falls back to the default. The height plays no part: a window
// at y = 1039 is kept although nearly all of it hangs below the area.
TEST (MainWindowPlacementTests, SavedPositionOnlyWhenBothTopCornersLieInOneUserArea)
{
    const std::vector<Area> one { { fullHd, true } };
    // The main display comes second here, so a default taken from the first entry would land on
    // the wrong display.
    const std::vector<Area> mainSecond { { { 1920, 0, 1280, 1024 }, false }, { fullHd, true } };
    // The areas touch at x = 1920. A window at x = 1800 has its right corner at 1983, so both
    // corners are on a display but not on the same one, and the position is refused.
    const std::vector<Area> sideBySide { { fullHd, true }, { { 1920, 0, 1280, 1024 }, false } };
    // Valid saved positions can be negative. At x = -1000 the window ends at -817, inside the left
    // display; at x = -100 it ends at 83, on the main one, and is refused.
    const std::vector<Area> leftOfMain { { fullHd, true }, { { -1280, 0, 1280, 984 }, false } };
    const std::vector<Area> aboveMain { { fullHd, true }, { { 0, -1080, 1920, 1050 }, false } };
    // An area that does not contain 0,0 tells a text that was read as 0,0 and then refused from
    // one that was read as 0,0 and kept.
    const std::vector<Area> offsetMain { { { 100, 50, 1920, 1040 }, true } };
    // The default keeps 16 px from the right and top edges of the main area: 1920 - 16 - 184 =
    // 1720.
    const juce::Point<int> standard { 1904 - 184, 16 };

    // A text without a comma gives the default, but "500," has an empty second piece that reads as
    // 0. Numbers out of range must end at the default too. For 2147483647 the right corner no
    // longer fits a 32-bit int, so a sum that wrapped round to a negative x must not pass for a
    // place on a display. With no display there is nothing to place against, and the result is 0,0
    // even with a readable position.
    const PlacementCase cases[] = {
        { "no file",                        one,        184, {},                       standard },
        { "another width",                  one,        400, {},                       { 1504, 16 } },
        { "the main display is the second", mainSecond, 184, {},                       standard },
        { "offset main display",            offsetMain, 184, {},                       { 100 + 1920 - 184 - 16, 66 } },
        { "empty text",                     one,        184, "",                       standard },
        { "white space only",               one,        184, " \r\n",                  standard },
        { "one piece",                      one,        184, "500",                    standard },
        { "one piece and a comma",          one,        184, "500,",                   { 500, 0 } },
        { "plain",                          one,        184, "300,400",                { 300, 400 } },
        { "spaces and a line end",          one,        184, "  300 , 400 \r\n",       { 300, 400 } },
        { "pieces after the second",        one,        184, "300,400,7,8",            { 300, 400 } },
        { "digits then letters",            one,        184, "12abc,34xyz",            { 12, 34 } },
        { "signs",                          one,        184, "+5,-0",                  { 5, 0 } },
        { "no digits read as 0,0",          one,        184, "abc,def",                { 0, 0 } },
        { "no digits, no area at 0,0",      offsetMain, 184, "abc,def",                { 100 + 1920 - 184 - 16, 66 } },
        { "right corner on the last column", one,       184, "1736,100",               { 1736, 100 } },
        { "right corner past the edge",     one,        184, "1737,100",               standard },
        { "left of the area",               offsetMain, 184, "99,100",                 { 100 + 1920 - 184 - 16, 66 } },
        { "above the area",                 offsetMain, 184, "200,49",                 { 100 + 1920 - 184 - 16, 66 } },
        { "just above the taskbar",         one,        184, "100,1039",               { 100, 1039 } },
        { "on the taskbar",                 one,        184, "100,1040",               standard },
        { "corners on two displays",        sideBySide, 184, "1800,100",               standard },
        { "wholly on the second display",   sideBySide, 184, "1920,100",               { 1920, 100 } },
        { "negative x, secondary display",  leftOfMain, 184, "-1000,50",               { -1000, 50 } },
        { "negative x past its right edge", leftOfMain, 184, "-100,50",                standard },
        { "negative y, display above",      aboveMain,  184, "10,-1000",               { 10, -1000 } },
        { "too large for a long",           one,        184, "99999999999999999999,5", standard },
        { "too small for a long",           one,        184, "-99999999999999999999,5", standard },
        { "largest long",                   one,        184, "2147483647,2147483647",  standard },
        { "no displays at all",             {},         184, "300,400",                { 0, 0 } },
    };

    // A failing row does not stop the loop; its label tells which one it was.
    for (const auto& c : cases)
        EXPECT_EQ (MainWindow::choosePosition (c.displays, c.width, c.saved), c.expected) << c.what;
}

// The page is 400 x 620 and keeps the compact window's top-left corner where it fits. Otherwise it
// is moved left or up just far enough: from x = 1720 to 1920 - 400 = 1520, from y = 1000 to 1040 -
// 620 = 420.
TEST (MainWindowPlacementTests, SettingsWindowStaysInsideTheUserArea)
{
    struct Case
    {
        const char* what;
        juce::Rectangle<int> compact, userArea, expected;
    };

    // Height and width give way differently. On the 600 px high display the page is cut to 580 and
    // ends at the bottom edge, so y is 20. On the 300 px wide one it stays 400 wide, starts at the
    // left edge and runs over the right one.
    const Case cases[] = {
        { "top-right default",       { 1720, 16, 184, 164 },   fullHd,                         { 1520, 16, 400, 620 } },
        { "room enough",             { 300, 200, 184, 164 },   fullHd,                         { 300, 200, 400, 620 } },
        { "near the bottom-right",   { 1700, 1000, 184, 164 }, fullHd,                         { 1520, 420, 400, 620 } },
        { "a low display",           { 50, 500, 184, 164 },    { 0, 0, 1366, 600 },            { 50, 20, 400, 580 } },
        { "narrower than the page",  { 50, 10, 184, 164 },     { 0, 0, 300, 800 },             { 0, 10, 400, 620 } },
        { "left of and above it",    { -50, -10, 184, 164 },   fullHd,                         { 0, 0, 400, 620 } },
        { "secondary at negative x", { -200, 500, 184, 164 },  { -1280, 0, 1280, 1000 },       { -400, 380, 400, 620 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (MainWindow::settingsBounds (c.compact, c.userArea), c.expected) << c.what;
}

//==============================================================================
TEST (MainWindowTests, OpensFramelessOnTopAtTheDefaultPlaceWithItsTaskbarEntry)
{
    WindowHarness h;
    auto& window = h.createWindow();
    const auto handle = h.windowHandle();

    // The window's own numbers: a 176 x 156 content inside JUCE's 4 px border.
    EXPECT_EQ (h.component()->getBounds(), juce::Rectangle<int> (4, 4, 176, 156));
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (1920 - 16 - 184, 16, 184, 164));
    // JUCE's bounds are what it asked for; this asks the X server where the window really is.
    EXPECT_EQ (h.screenBoundsOf (handle), juce::Rectangle<int> (1920 - 16 - 184, 16, 184, 164));
    EXPECT_EQ (window.getCompactBounds(), window.getBounds());

    EXPECT_EQ (h.windowName (handle), "Tembra");
    EXPECT_TRUE (h.isAboveState (handle));
    EXPECT_FALSE (h.hasWmState (handle, "_NET_WM_STATE_SKIP_TASKBAR"));
    // The peer is dereferenced next, so a missing one has to end the test here.
    ASSERT_NE (window.getPeer(), nullptr);
    // Compared as a whole, so an added flag such as a title bar fails as well.
    EXPECT_EQ (window.getPeer()->getStyleFlags(),
               juce::ComponentPeer::windowAppearsOnTaskbar | juce::ComponentPeer::windowIsSemiTransparent);
    EXPECT_FALSE (window.isOpaque());

    // A window raised later stays below it.
    const auto other = h.openOtherWindow ({ 1500, 0, 420, 400 }, "eMotion LV1");
    // The other window spans x 1500 to 1920 and y 0 to 400, right over this one, so the stacking
    // order decides which of them is seen.
    EXPECT_TRUE (h.isStackedAbove (handle, other));

    // Off for the run: the other window can cover it; on again: above. (JUCE makes a new X window
    // for each change on X11, so the handle is asked for again.)
    window.applyAlwaysOnTop (false);
    ASSERT_TRUE (h.waitUntil ([&] { return h.isMapped (h.windowHandle()); }, 2000));
    h.raiseWindow (other);
    EXPECT_FALSE (h.isAboveState (h.windowHandle()));
    EXPECT_TRUE (h.isStackedAbove (other, h.windowHandle()));
    // The bounds must survive the change of X window.
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (1920 - 16 - 184, 16, 184, 164));

    window.applyAlwaysOnTop (true);
    // The conditions are polled together, with the handle fetched anew for each, because the new
    // window is mapped, marked and stacked at different moments.
    EXPECT_TRUE (h.waitUntil ([&] { return h.isMapped (h.windowHandle()) && h.isAboveState (h.windowHandle())
                                           && h.isStackedAbove (h.windowHandle(), other); }, 2000));
    EXPECT_EQ (h.windowName (h.windowHandle()), "Tembra");
}

TEST (MainWindowTests, OpensAtTheSavedPositionAndSavesWhereItWas)
{
    WindowHarness h;
    h.writeSettings ("window_pos.txt", "300,400");
    auto& window = h.createWindow();
    EXPECT_EQ (window.getPosition(), juce::Point<int> (300, 400));
    EXPECT_EQ (h.screenBoundsOf (h.windowHandle()).getPosition(), juce::Point<int> (300, 400));

    window.setTopLeftPosition (640, 200);
    h.destroy();
    // Destroying the window writes the file, with the position it was moved to and not the one it
    // was opened at.
    EXPECT_EQ (h.readSettings ("window_pos.txt"), "640,200");   // no line end, no byte-order mark
}

TEST (MainWindowTests, SettingsPageNearTheCornerAndBackExactlyTwice)
{
    WindowHarness h;
    auto& window = h.createWindow();
    auto p = h.probe();
    const auto handle = h.windowHandle();

    // This place reaches below the screen (1000 + 164 = 1164), so the way back must restore the
    // bounds as they were and not fit them in again.
    const juce::Rectangle<int> compact { 1700, 1000, 184, 164 };
    window.setBounds (compact);
    h.settle();

    // Under openbox the user area is the whole 1920 x 1080 screen.
    const juce::Rectangle<int> page { 1520, 1080 - 620, 400, 620 };

    // The second round shows whether the first one left the remembered bounds changed.
    for (int round = 0; round < 2; ++round)
    {
        h.click (p.gearButton());
        ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen(); }, 2000)) << round;
        EXPECT_TRUE (window.isShowingSettings());
        EXPECT_EQ (window.getBounds(), page) << round;
        EXPECT_EQ (h.component()->getBounds(), page.withZeroOrigin().reduced (4)) << round;   // 392 x 612
        EXPECT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (handle) == page; }, 2000)) << round;

        // Opening again changes nothing.
        window.resizeForSettings (true);
        // If the repeated call had remembered the page's bounds as the compact ones, the close
        // below would end at the page's place.
        EXPECT_EQ (window.getBounds(), page);

        h.click (p.gearButton());
        ASSERT_TRUE (h.waitUntil ([&] { return ! p.settingsOpen(); }, 2000)) << round;
        EXPECT_EQ (window.getBounds(), compact) << round;
        EXPECT_EQ (h.component()->getBounds(), juce::Rectangle<int> (4, 4, 176, 156)) << round;
        EXPECT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (handle) == compact; }, 2000)) << round;
    }

    // Closing when it is not open changes nothing, even after the window moved.
    window.setTopLeftPosition (800, 300);
    // Restoring the remembered bounds here would throw the window back to 1700,1000.
    window.resizeForSettings (false);
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (800, 300, 184, 164));
}

TEST (MainWindowTests, ClosingThePageReturnsToTheBoundsItOpenedFromEvenAfterAMove)
{
    WindowHarness h;
    auto& window = h.createWindow();
    const auto before = window.getBounds();

    window.resizeForSettings (true);
    window.setTopLeftPosition (100, 100);   // the user moved the big window
    window.resizeForSettings (false);
    // The place the page was dragged to is dropped, size and position alike.
    EXPECT_EQ (window.getBounds(), before);
}

TEST (MainWindowTests, QuittingWithThePageOpenSavesTheCompactPosition)
{
    WindowHarness h;
    h.writeSettings ("window_pos.txt", "1700,1000");
    auto& window = h.createWindow();
    ASSERT_EQ (window.getPosition(), juce::Point<int> (1700, 1000));

    h.probe().c.setSettingsOpen (true);
    // The page opens at another position (400 px do not fit right of x = 1700), so the file
    // checked below can tell the two apart.
    ASSERT_NE (window.getPosition(), juce::Point<int> (1700, 1000));

    h.destroy();
    EXPECT_EQ (h.readSettings ("window_pos.txt"), "1700,1000");

    // The next window opens compact, where it was.
    auto& next = h.createWindow();
    EXPECT_EQ (next.getBounds(), juce::Rectangle<int> (1700, 1000, 184, 164));
}

TEST (MainWindowTests, AlwaysOnTopSwitchReachesTheWindow)
{
    WindowHarness h;
    h.createWindow();
    auto p = h.probe();
    // The test cannot go on without these callbacks, since it calls two of them directly, as the
    // component would.
    ASSERT_TRUE (p.onAlwaysOnTopChanged() != nullptr);
    ASSERT_TRUE (p.onSettingsShown() != nullptr);
    ASSERT_TRUE (p.onLanguageChanged() != nullptr);

    p.onAlwaysOnTopChanged() (false);
    EXPECT_TRUE (h.waitUntil ([&] { return h.isMapped (h.windowHandle()) && ! h.isAboveState (h.windowHandle()); }, 2000));
    p.onAlwaysOnTopChanged() (true);
    EXPECT_TRUE (h.waitUntil ([&] { return h.isMapped (h.windowHandle()) && h.isAboveState (h.windowHandle()); }, 2000));

    // The window's language callback is the one it was given.
    p.onLanguageChanged()();
    EXPECT_EQ (h.languageChangeRequests(), 1);
}

// While a window manager adopts the window it can report a place the window never asked for
// (its new frame's, before the frame is moved); painted from there, the window would stay there.
// Before its first paint the window goes back to where it placed itself.
TEST (MainWindowTests, AMoveBeforeTheFirstPaintIsUndone)
{
    WindowHarness h;
    h.writeSettings ("window_pos.txt", "400,250");
    // Built directly, not through the harness, so that the test decides when the first message is
    // handled. Being declared after the harness, it is also destroyed before it.
    auto window = std::make_unique<MainWindow> ("Tembra", [] {});
    const auto handle = (unsigned long) window->getWindowHandle();

    // Nothing of the window's is handled until the window manager has put it elsewhere.
    const auto waitWithoutPumping = [] (std::function<bool()> done)
    {
        // Gives up after about three seconds (300 x 10 ms). Sleeping instead of pumping keeps the
        // window's first paint from happening.
        for (int i = 0; i < 300 && ! done(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        return done();
    };
    ASSERT_TRUE (waitWithoutPumping ([&] { return h.isMapped (handle); }));
    auto* d = XOpenDisplay (nullptr);
    ASSERT_NE (d, nullptr);
    // Stands in for the window manager's stray placement, sent over a connection of its own so
    // that JUCE's is not touched.
    XMoveWindow (d, (Window) handle, 0, 0);
    XSync (d, False);
    XCloseDisplay (d);
    // The wrong place must have taken effect before any message is handled, or the return to
    // 400,250 would prove nothing.
    ASSERT_TRUE (waitWithoutPumping ([&] { return h.screenBoundsOf (handle).getPosition().isOrigin(); }));

    // Pumping starts here, so the window now learns of the move and gets its first paint.
    EXPECT_TRUE (h.waitUntil ([&] { return h.screenBoundsOf (handle).getPosition() == juce::Point<int> (400, 250); }, 2000))
        << h.screenBoundsOf (handle).toString();
    // Time for a late move to show: the window must stay where it went back to, and JUCE's own
    // position must agree with the server's.
    h.pump (300);
    EXPECT_EQ (h.screenBoundsOf (handle).getPosition(), juce::Point<int> (400, 250));
    EXPECT_EQ (window->getPosition(), juce::Point<int> (400, 250));
}
