// Pointer and keyboard through real input: XTest events on the real window under openbox, so
// JUCE's own event handling decides what reaches the component.
#include "OpenMenu.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress   // X's event number, not juce::KeyPress

using testsupport::WindowHarness;
using Point = juce::Point<int>;

namespace
{
    struct PointerTests : ::testing::Test
    {
        WindowHarness h;
        Display* display = nullptr;

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            if (display != nullptr)
                XCloseDisplay (display);
        }

        MainComponentProbe start()
        {
            h.createWindow();
            display = XOpenDisplay (WindowHarness::displayName().toRawUTF8());
            return h.probe();
        }

        Point windowPosition() { return h.window()->getScreenPosition(); }
        Point serverPosition() { return h.screenBoundsOf (h.windowHandle()).getPosition(); }

        // One notch of the wheel at a point of the component; up is away from the user.
        void wheel (juce::Component& c, Point at, bool up)
        {
            h.moveTo (c, at);
            const unsigned int button = up ? 4 : 5;
            XTestFakeButtonEvent (display, button, True, CurrentTime);
            XTestFakeButtonEvent (display, button, False, CurrentTime);
            XSync (display, False);
            h.settle (80);
        }

        void focus (MainComponentProbe& p)
        {
            h.click (p.c, { 86, 100 });   // the strip's surface beside the knob
            ASSERT_TRUE (h.waitUntil ([&] { return p.c.hasKeyboardFocus (true); }, 2000));
        }

        static std::vector<juce::PopupMenu::Item> items (const juce::PopupMenu& menu)
        {
            std::vector<juce::PopupMenu::Item> all;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                all.push_back (it.getItem());
            return all;
        }
    };
}

TEST_F (PointerTests, FourPixelsFromAPressOnTheChannelMoveTheWindowFewerOpenTheMenu)
{
    auto p = start();
    struct Case { Point move; bool drags; };
    for (const auto& c : { Case { { 3, 3 }, true }, Case { { 2, 3 }, false }, Case { { -3, -3 }, true }, Case { { 0, 3 }, false } })
    {
        SCOPED_TRACE (c.move.toString());
        const auto before = windowPosition();
        const Point from { 60, 17 };   // on the channel's name
        h.drag (p.c, from, from + c.move, 1);
        h.pump (150);

        if (c.drags)
        {
            EXPECT_EQ (windowPosition(), before + c.move);
            EXPECT_TRUE (h.waitUntil ([&] { return serverPosition() == windowPosition(); }, 1000));
            EXPECT_EQ (openMenu(), nullptr);
        }
        else
        {
            EXPECT_EQ (windowPosition(), before);
            EXPECT_TRUE (h.waitUntil ([&] { return openMenu() != nullptr; }, 2000)) << "the menu opens on release";
            juce::PopupMenu::dismissAllActiveMenus();
            h.pump (100);
        }
        EXPECT_FALSE (p.isDraggingWindow());
        EXPECT_FALSE (p.pressedOnChannelArea());
        EXPECT_EQ (p.selectedChannel(), 1);
    }
}

TEST_F (PointerTests, PressOutsideTheChannelOpensNothingAndDragsTheWindow)
{
    auto p = start();
    const auto before = windowPosition();

    h.click (p.c, { 86, 100 });   // beside the knob
    h.click (p.c, { 170, 90 });   // right of the readout
    h.pump (200);
    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_EQ (windowPosition(), before);

    h.drag (p.c, { 86, 100 }, { 96, 112 }, 6);
    h.pump (150);
    EXPECT_EQ (windowPosition(), before + Point (10, 12));
    EXPECT_EQ (openMenu(), nullptr);

    // The gain readout lets presses through: a drag there moves the window too.
    const auto readout = p.gainLabel().getBounds().getCentre();
    h.drag (p.c, readout, readout + Point (-6, 5), 4);
    h.pump (150);
    EXPECT_EQ (windowPosition(), before + Point (4, 17));
    EXPECT_EQ (openMenu(), nullptr);
}

TEST_F (PointerTests, WithThePageOpenOnlyTheTitleRowDragsAndNothingOpensAMenu)
{
    auto p = start();
    h.click (p.gearButton());
    ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.c.getWidth() > 176; }));
    h.pump (200);
    const auto before = windowPosition();

    // On the title (the label lets presses through).
    h.drag (p.c, { 120, 17 }, { 132, 25 }, 6);
    h.pump (150);
    EXPECT_EQ (windowPosition(), before + Point (12, 8));

    // On the status band below it: nothing moves.
    const auto moved = windowPosition();
    h.drag (p.c, { 200, 45 }, { 220, 60 }, 6);
    h.pump (150);
    EXPECT_EQ (windowPosition(), moved);
    EXPECT_FALSE (p.canDragWindow());

    // Where the channel was in the compact face: no menu.
    h.click (p.c, { 60, 17 });
    h.pump (300);
    EXPECT_EQ (openMenu(), nullptr);
    EXPECT_EQ (windowPosition(), moved);
}

// A notch that reaches the program while its message thread waits for a reply of the X server
// (the tooltip window asks where the pointer is several times a second) is read into Xlib's
// queue with that reply. It is handled all the same, without a further event to wake the window.
TEST_F (PointerTests, ANotchReadWhileAReplyIsAwaitedIsHandledWithoutAnotherEvent)
{
    auto p = start();
    h.moveTo (p.c, { 60, 17 });
    h.settle (100);

    for (int round = 1; round <= 5; ++round)
    {
        const int before = p.selectedChannel();
        XTestFakeButtonEvent (display, 5, True, CurrentTime);
        XTestFakeButtonEvent (display, 5, False, CurrentTime);
        XSync (display, False);

        // The pointer asked for on the message thread, before the window has looked at its input.
        juce::Desktop::getMousePosition();

        EXPECT_TRUE (h.waitUntil ([&] { return p.selectedChannel() == before + 1; }, 1000)) << "notch " << round;
    }
}

TEST_F (PointerTests, WheelAndArrowsStepThroughTheChannelsAndStopAtTheEnds)
{
    auto p = start();
    const Point channel { 60, 17 };

    wheel (p.c, channel, true);
    EXPECT_EQ (p.selectedChannel(), 1) << "up at channel 1 stays";
    wheel (p.c, channel, false);
    EXPECT_EQ (p.selectedChannel(), 2);
    wheel (p.c, channel, false);
    EXPECT_EQ (p.selectedChannel(), 3);
    wheel (p.c, channel, true);
    EXPECT_EQ (p.selectedChannel(), 2);
    wheel (p.c, { 86, 100 }, false);
    EXPECT_EQ (p.selectedChannel(), 2) << "the wheel outside the channel does nothing";

    focus (p);
    struct Key { unsigned long keysym; std::vector<unsigned long> modifiers; int expected; };
    const Key keys[] = {
        { XK_Down, {}, 3 }, { XK_Right, {}, 4 }, { XK_Up, {}, 3 }, { XK_Left, {}, 2 },
        { XK_Down, { XK_Shift_L }, 2 }, { XK_Down, { XK_Control_L }, 2 }, { XK_Up, { XK_Alt_L }, 2 },
        { XK_a, {}, 2 }, { XK_Left, {}, 1 }, { XK_Up, {}, 1 },
    };
    for (const auto& k : keys)
    {
        h.pressKey (k.keysym, k.modifiers);
        EXPECT_EQ (p.selectedChannel(), k.expected) << "keysym " << k.keysym << " with " << k.modifiers.size() << " modifier(s)";
    }

    // The ends: 32 alone, 64 with the second console.
    p.selectChannel (32);
    h.pressKey (XK_Down);
    EXPECT_EQ (p.selectedChannel(), 32);
    wheel (p.c, channel, false);
    EXPECT_EQ (p.selectedChannel(), 32);

    p.useSecondConsole() = true;
    focus (p);
    h.pressKey (XK_Down);
    EXPECT_EQ (p.selectedChannel(), 33);
    p.selectChannel (64);
    h.pressKey (XK_Right);
    EXPECT_EQ (p.selectedChannel(), 64);
    wheel (p.c, channel, false);
    EXPECT_EQ (p.selectedChannel(), 64);
    wheel (p.c, channel, true);
    EXPECT_EQ (p.selectedChannel(), 63);
}

TEST_F (PointerTests, NothingStepsWhileThePageIsOpenAndTheKeysArePassedOn)
{
    auto p = start();
    p.selectChannel (5);

    using KP = juce::KeyPress;
    EXPECT_TRUE (p.c.keyPressed (KP (KP::upKey)));
    EXPECT_FALSE (p.c.keyPressed (KP (KP::upKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (p.c.keyPressed (KP ('a')));
    EXPECT_EQ (p.selectedChannel(), 4);

    h.click (p.gearButton());
    ASSERT_TRUE (h.waitUntil ([&] { return p.settingsOpen() && p.c.getWidth() > 176; }));
    h.pump (200);

    for (int code : { KP::upKey, KP::downKey, KP::leftKey, KP::rightKey })
        EXPECT_FALSE (p.c.keyPressed (KP (code)));

    h.click (p.c, { 200, 20 });   // the title: the component takes the focus
    h.pressKey (XK_Down);
    h.pressKey (XK_Up);
    h.pressKey (XK_Up);
    wheel (p.c, { 60, 17 }, false);
    wheel (p.c, { 60, 17 }, true);
    EXPECT_EQ (p.selectedChannel(), 4);
}

TEST_F (PointerTests, ChannelMenuItemsHeadersTickAndColumns)
{
    h.setLanguage ("en");
    auto p = start();
    p.customNames()[12] = "Kick";
    p.lv1Names()[13] = "Snare";
    p.selectChannel (12);

    for (bool second : { false, true })
    {
        SCOPED_TRACE (second ? "64 channels" : "32 channels");
        p.useSecondConsole() = second;
        const int n = second ? 64 : 32;
        const auto all = items (p.makeChannelMenu());
        ASSERT_EQ (all.size(), (size_t) (n + n / 8));

        int channel = 0;
        for (size_t i = 0; i < all.size(); ++i)
        {
            const auto& item = all[i];
            if (i % 9 == 0)
            {
                EXPECT_TRUE (item.isSectionHeader) << i;
                EXPECT_EQ (item.text, "Channels " + juce::String (channel + 1) + "-" + juce::String (channel + 8));
                EXPECT_FALSE (item.shouldBreakAfter);
                continue;
            }
            ++channel;
            EXPECT_FALSE (item.isSectionHeader);
            EXPECT_EQ (item.itemID, channel);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, channel == 12) << channel;
            EXPECT_EQ (item.shouldBreakAfter, channel % 16 == 0 && channel < n) << channel;
        }
        EXPECT_EQ (channel, n);
        EXPECT_EQ (all[5].text, "05   -");
        EXPECT_EQ (all[13].text, "12   Kick");
        EXPECT_EQ (all[14].text, "13   Snare");
        if (second)
        {
            EXPECT_EQ (all[7 * 9].text, "Channels 57-64");
            EXPECT_EQ (all.back().text, "64   -");
        }
    }

    h.setLanguage ("es");
    EXPECT_EQ (items (p.makeChannelMenu())[63].text, "Canales 57-64");
}

TEST_F (PointerTests, ChannelMenuOpensOnTheChannelAndChoosesByKeyboard)
{
    auto p = start();
    p.selectChannel (7);

    h.click (p.c, { 60, 17 });
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() != nullptr; }, 2000));
    auto* menu = openMenu();
    EXPECT_GE (menu->getWidth(), 140);
    const int width32 = menu->getWidth();
    EXPECT_LE (std::abs (menu->getScreenY() - p.c.localPointToGlobal (p.channelArea().getBottomLeft()).y), 40)
        << "the menu sits at the channel";

    // Three steps down from the top, then Return: channel 3.
    for (int i = 0; i < 3; ++i)
        h.pressKey (XK_Down);
    h.pressKey (XK_Return);
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() == nullptr; }, 2000));
    EXPECT_EQ (p.selectedChannel(), 3);

    // Dismissed: nothing changes.
    h.click (p.c, { 60, 17 });
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() != nullptr; }, 2000));
    h.pressKey (XK_Escape);
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() == nullptr; }, 2000));
    EXPECT_EQ (p.selectedChannel(), 3);

    // With 64 channels: four columns instead of two.
    p.useSecondConsole() = true;
    h.click (p.c, { 60, 17 });
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() != nullptr; }, 2000));
    EXPECT_GT (openMenu()->getWidth(), width32 * 3 / 2);
    h.pressKey (XK_Escape);
    EXPECT_TRUE (h.waitUntil ([&] { return openMenu() == nullptr; }, 2000));
}

// A name of hundreds of characters is cut in the menu, so the columns after it stay on the
// screen and every channel can be picked; the name itself stays whole.
TEST_F (PointerTests, ALongNameKeepsEveryChannelOfTheMenuOnTheScreen)
{
    const auto longName = juce::String::repeatedString ("Long name ", 60);
    h.writeSettings ("channel_names.txt", "2=" + longName + "\r\n");
    auto p = start();

    h.click (p.c, { 60, 17 });
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() != nullptr; }, 2000));
    const auto openedAt = juce::Time::getMillisecondCounter();
    auto* menu = openMenu();
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    EXPECT_TRUE (screen.contains (menu->getScreenBounds())) << menu->getScreenBounds().toString();

    // Its entries are its children, each telling its text to accessibility clients.
    const auto entry = [&] (const juce::String& start) -> juce::Component*
    {
        for (auto* child : menu->getChildren())
            if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle().startsWith (start))
                return child;
        return nullptr;
    };
    auto* second = entry ("02   ");
    auto* last = entry ("32   ");
    ASSERT_NE (second, nullptr);
    ASSERT_NE (last, nullptr);
    EXPECT_EQ (second->getAccessibilityHandler()->getTitle(), "02   " + longName);
    EXPECT_LE (second->getWidth(), 300);
    EXPECT_TRUE (menu->getScreenBounds().contains (last->getScreenBounds())) << last->getScreenBounds().toString();

    // A menu takes a click only once the pointer has moved over it.
    const auto item = last->getScreenBounds().getCentre();
    h.moveToScreen (item);
    h.moveToScreen (item + Point (2, 0));
    ASSERT_TRUE (h.waitUntil ([&] { return menuTakesClickAt (item + Point (2, 0), openedAt); }, 2000));
    h.clickScreen (item + Point (4, 0));
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() == nullptr; }, 2000));
    EXPECT_EQ (p.selectedChannel(), 32);
    EXPECT_EQ (p.getChannelDisplayName (2), longName);
    EXPECT_EQ (h.readSettings ("channel_names.txt"), "2=" + longName + "\r\n");
}

TEST_F (PointerTests, MenuWhoseComponentIsGoneChoosesNothing)
{
    auto p = start();
    h.click (p.c, { 60, 17 });
    ASSERT_TRUE (h.waitUntil ([&] { return openMenu() != nullptr; }, 2000));

    h.destroy();
    h.pump (100);

    // The menu outlives the window; a choice from it must find nothing to act on. A third of
    // the way down its first column is a channel, between the two headers.
    auto* menu = openMenu();
    ASSERT_NE (menu, nullptr);
    const auto item = menu->getScreenBounds().getTopLeft() + Point (30, menu->getHeight() * 3 / 10);
    h.moveToScreen (item);
    h.moveToScreen (item + Point (2, 0));
    h.pump (100);
    h.clickScreen (item + Point (4, 0));
    EXPECT_TRUE (h.waitUntil ([&] { return openMenu() == nullptr; }, 2000)) << "the choice closed the menu";
    h.pump (200);
    EXPECT_EQ (h.component(), nullptr);
}
