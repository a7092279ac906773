// The window search, size limit, copy fallback and coverage rules, on an in-memory desktop.
#include "FakeWindowSystem.h"
#include "Lv1Screen.h"

#include <gtest/gtest.h>

using lv1screen::Box;
using lv1screen::Frame;
using Fake = lv1test::FakeWindowSystem;

namespace
{
    // The two ids must differ from each other and from 0, which stands for an unknown owner in the
    // second screen cases.
    constexpr std::uint64_t lv1Pid = 4242;
    constexpr std::uint64_t otherPid = 77;

    // A window that passes the title rule and, at its default size, the size limit, so a case
    // changes only the property it is about.
    Fake::Window lv1Main (int width = 1280, int height = 800)
    {
        Fake::Window w;
        w.title = u"eMotion LV1 - Session";
        w.processId = lv1Pid;
        w.width = width;
        w.height = height;
        return w;
    }

    // A missing title (nullopt) and an empty one are different inputs, hence the optional.
    Fake::Window window (std::optional<std::u16string> title, std::uint64_t pid, int width = 800, int height = 600)
    {
        Fake::Window w;
        w.title = std::move (title);
        w.processId = pid;
        w.width = width;
        w.height = height;
        return w;
    }

    // A frame filled with recognisable values, for showing that a failed capture wrote nothing.
    // Its 3 x 2 size is below the smallest that can be captured, so no successful capture could
    // leave it like this.
    Frame sentinelFrame()
    {
        Frame f;
        f.width = 3;
        f.height = 2;
        f.pixels.assign (3 * 2 * 4, 7);
        f.screenX = -5;
        f.screenY = -6;
        f.window = 999;
        f.fromScreen = true;
        f.contentTop = 9;
        return f;
    }

    void expectSame (const Frame& a, const Frame& b)
    {
        EXPECT_EQ (a.width, b.width);
        EXPECT_EQ (a.height, b.height);
        EXPECT_EQ (a.pixels, b.pixels);
        EXPECT_EQ (a.screenX, b.screenX);
        EXPECT_EQ (a.screenY, b.screenY);
        EXPECT_EQ (a.window, b.window);
        EXPECT_EQ (a.fromScreen, b.fromScreen);
        EXPECT_EQ (a.contentTop, b.contentTop);
    }
}

TEST (Lv1TitleTests, OnlyTheExactCaseSensitivePrefixQualifies)
{
    // Nothing has to separate the prefix from what follows, so "eMotion LV1Classic" qualifies,
    // while a leading space or one missing character does not. The last title, 411 characters
    // long, shows that length does not matter.
    struct Case { std::optional<std::u16string> title; bool lv1; };
    const Case cases[] = {
        { u"eMotion LV1", true },
        { u"eMotion LV1 - My Show", true },
        { u"eMotion LV1Classic", true },
        { u"eMotion LV", false },
        { u"emotion LV1", false },
        { u"EMOTION LV1 - Show", false },
        { u" eMotion LV1", false },
        { u"", false },
        { std::nullopt, false },
        { u"eMotion LV1" + std::u16string (400, u'x'), true },
    };

    for (const auto& c : cases)
    {
        Fake fake;
        auto& w = fake.add (window (c.title, 1));
        // The failure message shows at most 40 characters, narrowed one by one, which works
        // because these titles are plain ASCII.
        EXPECT_EQ (lv1screen::hasLv1Title (fake, w.handle), c.lv1)
            << (c.title ? std::string (c.title->begin(), c.title->begin() + std::min<size_t> (c.title->size(), 40)) : "<none>");
    }
}

TEST (MainWindowSearchTests, ChoosesTheLargestVisibleLv1WindowTopmostOnTies)
{
    // Windows are listed from the topmost down. Code 0 means captured, 1 no suitable window, 2
    // only minimised ones.
    struct Case
    {
        const char* name;
        std::vector<Fake::Window> windows;
        int expectedCode;
        int expectedIndex;   // into windows, -1 when nothing is captured
    };

    auto minimised = [] (Fake::Window w) { w.minimised = true; return w; };
    auto hidden = [] (Fake::Window w) { w.visible = false; return w; };
    auto at = [] (Fake::Window w, int x, int y) { w.x = x; w.y = y; return w; };

    // Area decides before stacking order: 1001 x 700 beats the 1000 x 700 window above it. A
    // visible window beats a larger minimised one, and a window that is both hidden and minimised
    // counts as hidden, giving 1 and not 2. A zero area also gives 1, not the 3 of a window that
    // is too small.
    const Case cases[] = {
        { "no windows at all", {}, 1, -1 },
        { "no LV1 title", { window (u"Notes", otherPid), window (u"eMotion", lv1Pid) }, 1, -1 },
        { "equal areas: topmost wins", { at (lv1Main (1000, 700), 10, 10), at (lv1Main (1000, 700), 50, 50) }, 0, 0 },
        { "larger area below wins", { lv1Main (1000, 700), lv1Main (1001, 700) }, 0, 1 },
        { "only minimised", { minimised (lv1Main()) }, 2, -1 },
        { "minimised and visible", { minimised (lv1Main (1920, 1080)), lv1Main (800, 600) }, 0, 1 },
        { "hidden is not minimised", { hidden (minimised (lv1Main())) }, 1, -1 },
        { "hidden ignored", { hidden (lv1Main (1920, 1080)), lv1Main (400, 300) }, 0, 1 },
        { "zero area never chosen", { lv1Main (0, 0) }, 1, -1 },
        { "other windows ignored", { window (u"Browser", otherPid, 1920, 1080), lv1Main (640, 480) }, 0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fake fake;
        for (auto w : c.windows)
            fake.add (w);

        Frame frame;
        EXPECT_EQ (lv1screen::captureWindow (fake, frame, 0), c.expectedCode);
        if (c.expectedIndex >= 0)
        {
            // Windows keep the order of the case in the fake, so the index finds the same window
            // there, together with its handle.
            const auto& chosen = fake.windows[(size_t) c.expectedIndex];
            EXPECT_EQ (frame.window, chosen.handle);
            EXPECT_EQ (frame.width, chosen.width);
            EXPECT_EQ (frame.height, chosen.height);
            EXPECT_EQ (frame.screenX, chosen.x);
            EXPECT_EQ (frame.screenY, chosen.y);
            // Four bytes per pixel with no padding between rows: 1000 x 700 gives 2,800,000 bytes.
            EXPECT_EQ (frame.pixels.size(), (size_t) chosen.width * (size_t) chosen.height * 4);
            EXPECT_FALSE (frame.fromScreen);
            EXPECT_EQ (frame.contentTop, 0);
        }
    }
}

TEST (SecondScreenSearchTests, ChoosesAnotherVisibleWindowOfLv1sProcess)
{
    struct Case
    {
        const char* name;
        std::vector<Fake::Window> windows;
        int expectedCode;
        int expectedIndex;
    };

    auto hidden = [] (Fake::Window w) { w.visible = false; return w; };
    auto minimised = [] (Fake::Window w) { w.minimised = true; return w; };

    // The search takes two steps: an LV1-titled window names the process, then the largest visible
    // window of that process without such a title is chosen. The size limit applies only after the
    // choice, so a lone 180 x 120 dialog gives 3 instead of counting as not found.
    const Case cases[] = {
        { "LV1 running alone", { lv1Main() }, 1, -1 },
        { "other process only", { lv1Main(), window (u"Second", otherPid) }, 1, -1 },
        { "untitled window of LV1", { lv1Main(), window (std::nullopt, lv1Pid, 1920, 1080) }, 0, 1 },
        { "titled window of LV1", { window (u"Meters", lv1Pid, 1024, 768), lv1Main() }, 0, 0 },
        { "second LV1-titled window is not a second screen", { lv1Main(), lv1Main (1920, 1080) }, 1, -1 },
        { "largest of the process wins", { lv1Main(), window (u"a", lv1Pid, 300, 200), window (u"b", lv1Pid, 1600, 900) }, 0, 2 },
        { "small dialog is chosen and too small", { lv1Main(), window (u"Preferences", lv1Pid, 180, 120) }, 3, -1 },
        { "hidden window of LV1 ignored", { lv1Main(), hidden (window (u"x", lv1Pid)) }, 1, -1 },
        { "minimised second screen", { lv1Main(), minimised (window (u"x", lv1Pid)) }, 2, -1 },
        { "hidden LV1 still names the process", { hidden (lv1Main()), window (u"x", lv1Pid) }, 0, 1 },
        // The first LV1-titled window in the walk decides the process.
        { "first LV1 window decides", { window (u"eMotion LV1 old", 5), lv1Main(), window (u"x", lv1Pid), window (u"y", 5, 300, 300) }, 0, 3 },
        // A window whose owner is unknown never belongs to LV1.
        { "LV1 window of unknown process", { window (u"eMotion LV1", 0), window (u"x", 0) }, 1, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fake fake;
        for (auto w : c.windows)
            fake.add (w);

        Frame frame;
        // The last argument selects the second screen; 0 selects the main window.
        EXPECT_EQ (lv1screen::captureWindow (fake, frame, 1), c.expectedCode);
        if (c.expectedIndex >= 0)
        {
            EXPECT_EQ (frame.window, fake.windows[(size_t) c.expectedIndex].handle);
        }
    }
}

TEST (SecondScreenSearchTests, WithoutLv1TheCandidateWalkDoesNotHappen)
{
    Fake fake;
    fake.add (window (u"Editor", otherPid));
    fake.add (window (std::nullopt, otherPid));

    Frame frame;
    EXPECT_EQ (lv1screen::captureWindow (fake, frame, 1), 1);
    // Finding LV1's process asks nothing about visibility, since a hidden LV1 window still names
    // it. A count of zero therefore shows that the search ended before looking at candidates.
    EXPECT_EQ (fake.visibilityQueries, 0);
}

TEST (CaptureSizeLimitTests, SmallClientAreasFailAndLeaveTheFrameUntouched)
{
    struct Case { int width, height, code; };
    // The smallest size accepted is 200 x 150, inclusive. Width and height are checked separately:
    // 600 x 149 fails although its area is far larger than that of 200 x 150.
    const Case cases[] = {
        { 199, 600, 3 }, { 600, 149, 3 }, { 199, 149, 3 }, { 200, 150, 0 }, { 201, 151, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.width) + "x" + std::to_string (c.height));
        Fake fake;
        fake.add (lv1Main (c.width, c.height));

        Frame frame = sentinelFrame();
        EXPECT_EQ (lv1screen::captureWindow (fake, frame, 0), c.code);
        if (c.code == 3)
        {
            expectSame (frame, sentinelFrame());
            // The size is checked before any copying, so neither way of getting pixels may have
            // been tried.
            EXPECT_EQ (fake.drawCalls + fake.screenCopies, 0);
        }
        else
        {
            EXPECT_EQ (frame.width, c.width);
            // The sentinel started with 9 here, so a successful capture resets the value instead
            // of leaving the caller's.
            EXPECT_EQ (frame.contentTop, 0);
        }
    }
}

TEST (CaptureCopyTests, FallsBackToTheScreenWhenTheOwnDrawingFailsOrIsDark)
{
    struct Case
    {
        const char* name;
        bool canDraw;
        std::uint8_t drawnShade;
        bool screenWorks;
        int code;
        bool fromScreen;
        std::uint8_t shade;   // of the frame's pixels on success
    };
    // A drawing whose shade is 12 or less counts as dark and is replaced by a copy from the
    // screen, which the fake fills with 90; 13 is bright enough to keep. When both ways fail, the
    // code is 3 but fromScreen stays true, because the screen was the last thing tried.
    const Case cases[] = {
        { "own drawing", true, 200, true, 0, false, 200 },
        { "own drawing just above dark", true, 13, true, 0, false, 13 },
        { "own drawing dark", true, 12, true, 0, true, 90 },
        { "own drawing black", true, 0, true, 0, true, 90 },
        { "own drawing fails", false, 200, true, 0, true, 90 },
        { "both fail", false, 200, false, 3, true, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fake fake;
        auto w = lv1Main (640, 480);
        // A position away from the origin shows that the copy uses screen coordinates and not ones
        // relative to the window.
        w.x = 100;
        w.y = 50;
        w.canDraw = c.canDraw;
        w.drawnShade = c.drawnShade;
        fake.add (w);
        fake.screenCopyWorks = c.screenWorks;

        Frame frame;
        EXPECT_EQ (lv1screen::captureWindow (fake, frame, 0), c.code);
        EXPECT_EQ (frame.fromScreen, c.fromScreen);
        EXPECT_EQ (frame.window, fake.windows[0].handle);
        EXPECT_EQ (frame.screenX, 100);
        EXPECT_EQ (frame.screenY, 50);
        if (c.code == 0)
        {
            ASSERT_EQ (frame.pixels.size(), (size_t) 640 * 480 * 4);
            EXPECT_EQ (frame.pixels[12345], c.shade);
        }
        // Holds for the case where both fail too: the copy was requested with the right rectangle
        // before it failed.
        if (c.fromScreen)
        {
            EXPECT_EQ (fake.lastCopyX, 100);
            EXPECT_EQ (fake.lastCopyY, 50);
            EXPECT_EQ (fake.lastCopyWidth, 640);
            EXPECT_EQ (fake.lastCopyHeight, 480);
        }
        else
        {
            EXPECT_EQ (fake.screenCopies, 0);
        }
    }
}

TEST (CaptureCopyTests, DarkOwnDrawingIsKeptWhenTheScreenCopyAlsoFails)
{
    Fake fake;
    auto w = lv1Main (400, 300);
    w.drawnShade = 5;
    fake.add (w);
    fake.screenCopyWorks = false;

    Frame frame;
    // Code 3 does not always mean an untouched frame. Here the window was drawn first, so the size
    // and pixel buffer are already set when the screen copy fails; callers must go by the code,
    // not by whether the frame has pixels.
    EXPECT_EQ (lv1screen::captureWindow (fake, frame, 0), 3);
    EXPECT_EQ (frame.width, 400);
    EXPECT_EQ (frame.height, 300);
    EXPECT_EQ (frame.pixels.size(), (size_t) 400 * 300 * 4);
}

// A vanished window differs from one that merely cannot draw itself: there is no fallback to the
// screen, where its old place would show something else, and the frame stays as it was.
TEST (CaptureCopyTests, AWindowGoneBeforeTheCopyFails)
{
    Fake fake;
    auto w = lv1Main();
    w.vanishesBeforeCopy = true;
    fake.add (w);

    Frame frame = sentinelFrame();
    EXPECT_EQ (lv1screen::captureWindow (fake, frame, 0), 3);
    expectSame (frame, sentinelFrame());
    EXPECT_EQ (fake.screenCopies, 0);
}

TEST (AllDarkTests, OnlyTheSampledGridCounts)
{
    auto frameOf = [] (int width, int height, std::uint8_t shade)
    {
        Frame f;
        f.width = width;
        f.height = height;
        f.pixels.assign ((size_t) width * (size_t) height * 4, shade);
        return f;
    };
    // Channels 0, 1 and 2 are blue, green and red, and 3 is the fourth byte, which the darkness
    // rule ignores. In a frame 200 wide, pixel (25, 18) starts at byte (18 * 200 + 25) * 4 =
    // 14500.
    auto set = [] (Frame& f, int x, int y, int channel, std::uint8_t value)
    {
        f.pixels[((size_t) y * (size_t) f.width + (size_t) x) * 4 + (size_t) channel] = value;
    };

    // A negative x leaves the frame as filled. The grid steps 25 and 18 are an eighth of the width
    // and height, rounded down.
    struct Case { const char* name; int x, y, channel; std::uint8_t value; bool dark; };
    // 200 x 150: rows 18, 36, ... 144 and columns 25, 50, ... 175 are sampled.
    const Case cases[] = {
        { "all at the limit", -1, -1, 0, 0, true },
        { "bright blue on the grid", 25, 18, 0, 13, false },
        { "bright green on the grid", 175, 144, 1, 255, false },
        { "bright red on the grid", 100, 72, 2, 40, false },
        { "bright fourth byte ignored", 25, 18, 3, 255, true },
        { "bright pixel off the grid", 26, 18, 2, 255, true },
        { "bright pixel in the unsampled top-left", 0, 0, 2, 255, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fill of 12 is the brightest that still counts as dark, so the one changed byte alone
        // decides the result.
        auto f = frameOf (200, 150, 12);
        if (c.x >= 0)
            set (f, c.x, c.y, c.channel, c.value);
        EXPECT_EQ (lv1screen::isAllDark (f), c.dark);
    }

    // Tiny frames sample every pixel from the first on.
    auto tiny = frameOf (3, 2, 0);
    EXPECT_TRUE (lv1screen::isAllDark (tiny));
    // The top-left pixel counts here, although the same position is skipped in the 200 x 150
    // frame.
    set (tiny, 0, 0, 1, 200);
    EXPECT_FALSE (lv1screen::isAllDark (tiny));
}

TEST (AreaVisibilityTests, NinePointsMustShowTheCapturedWindow)
{
    // LV1 at (100, 50), 800 x 600; the area (200, 100, 60, 30) samples screen x 310, 330, 350
    // and y 155, 165, 175.
    const Box area { 200, 100, 60, 30 };

    struct Case { const char* name; int coverX, coverY, coverW, coverH; bool visible; };
    // The covers are placed to the pixel. One starting at x 351 just misses the last column at
    // 350, the 11 x 6 cover ends exactly on (310, 155), and the 19 x 9 one fills x 311 to 329 and
    // y 156 to 164 without touching a point. So an area can be partly covered and still count as
    // visible.
    const Case cases[] = {
        { "uncovered", 0, 0, 0, 0, true },
        { "cover beside the points", 351, 150, 100, 100, true },
        { "cover over the last point only", 350, 175, 1, 1, false },
        { "cover over the first point only", 300, 150, 11, 6, false },
        { "cover between the points", 311, 156, 19, 9, true },
        { "cover over everything", 0, 0, 1920, 1080, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Fake fake;
        // A width of 0 means no cover. The cover is added before LV1 because the window added
        // first is on top.
        if (c.coverW > 0)
        {
            auto cover = window (u"Other", otherPid, c.coverW, c.coverH);
            cover.x = c.coverX;
            cover.y = c.coverY;
            fake.add (cover);
        }
        auto lv1 = lv1Main (800, 600);
        lv1.x = 100;
        lv1.y = 50;
        // Forces the copy from the screen, the only kind of frame for which coverage matters.
        lv1.canDraw = false;
        const auto handle = fake.add (lv1).handle;

        Frame frame;
        // The capture succeeds even with LV1 fully covered; noticing that is left to
        // isAreaVisible.
        ASSERT_EQ (lv1screen::captureWindow (fake, frame, 0), 0);
        ASSERT_TRUE (frame.fromScreen);
        EXPECT_EQ (frame.window, handle);
        EXPECT_EQ (lv1screen::isAreaVisible (fake, frame, area), c.visible);

        // A frame the window drew itself is never covered.
        Frame drawn = frame;
        drawn.fromScreen = false;
        EXPECT_TRUE (lv1screen::isAreaVisible (fake, drawn, area));
    }
}

TEST (AreaVisibilityTests, AreaReachingOffTheWindowSeesTheDesktop)
{
    Fake fake;
    auto lv1 = lv1Main (400, 300);
    lv1.x = 10;
    lv1.y = 10;
    lv1.canDraw = false;
    fake.add (lv1);

    Frame frame;
    ASSERT_EQ (lv1screen::captureWindow (fake, frame, 0), 0);
    EXPECT_TRUE (lv1screen::isAreaVisible (fake, frame, Box { 0, 0, 400, 300 }));
    // The window spans screen x 10 to 409. Points at 350, 450 and 550 within the area's window
    // coordinates fall on screen x 360, 460 and 560, so two of the three columns miss the window
    // and the area is not visible, though nothing covers it.
    EXPECT_FALSE (lv1screen::isAreaVisible (fake, frame, Box { 300, 0, 300, 300 }));
}
