// The channel strip against emulated consoles on loopback: which console and headamp each strip
// channel reaches, what the knob and the buttons send, and which answers the strip takes.
#include "StripTraffic.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

using testsupport::ConsoleEmulator;
using testsupport::WindowHarness;
using striptest::Sent;

namespace
{
    using Value = ConsoleEmulator::Value;

    struct ChannelStripTests : ::testing::Test
    {
        WindowHarness h;

        // Builds the component with console 1 (and console 2 when given) connecting at start.
        MainComponentProbe start (ConsoleEmulator& one, ConsoleEmulator* two = nullptr, bool secondOn = false)
        {
            h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true,
                                                                        two != nullptr ? two->address() : juce::String(),
                                                                        secondOn));
            h.createComponent();
            auto p = h.probe();
            EXPECT_TRUE (answering (p, 0));
            if (two != nullptr && secondOn)
            {
                EXPECT_TRUE (answering (p, 1));
            }
            return p;
        }

        // The link answered, and what it asks at connection has been answered too.
        static bool answering (MainComponentProbe& p, int index)
        {
            if (! WindowHarness::waitUntil ([&] { return p.console (index).connected && p.console (index).responding; }))
                return false;
            WindowHarness::pump (300);
            return true;
        }

        static bool waitForKnob (MainComponentProbe& p, double value)
        {
            return WindowHarness::waitUntil ([&] { return std::abs (p.gainSlider().getValue() - value) < 1e-9; }, 3000);
        }

        // The knob as the X server shows it, once the screen shows what the component paints now.
        juce::Image knobOnScreen (MainComponentProbe& p)
        {
            juce::Image shown;
            EXPECT_TRUE (h.waitUntil ([&]
            {
                shown = h.screenPixels (p.gainSlider().getScreenBounds());
                return testsupport::closeImages (h.snapshot().getClippedImage (p.gainSlider().getBounds()), shown);
            }, 3000)) << "the window was not repainted";
            return shown;
        }

        static std::vector<juce::String> channelQueries (const ConsoleEmulator& console)
        {
            std::vector<juce::String> asked;
            for (const auto& q : striptest::queriesReceived (console))
                if (q.startsWith ("/headamp/") || q.startsWith ("/ch/"))
                    asked.push_back (q);
            return asked;
        }
    };
}

TEST_F (ChannelStripTests, GainLabelShowsDecibelsWithAPlusOnlyAbove005)
{
    struct Case { double knob; const char* text; };
    const Case cases[] = {
        { 0.0, "-12.0" }, { 0.5, "+24.0" }, { 1.0, "+60.0" },
        { 0.1, "-4.8" },
        { 0.1673, "0.0" },    // 0.0456 dB
        { 0.1674, "+0.1" },   // 0.0528 dB
        { 0.167, "0.0" },     // 0.024 dB, a step of the knob
        { 0.168, "+0.1" },
        { 0.166, "-0.0" },    // -0.048 dB keeps its sign
    };
    for (const auto& c : cases)
        EXPECT_EQ (MainComponentProbe::gainLabelText (c.knob), c.text) << c.knob;

    // The real knob and label, from the start.
    h.createComponent();
    auto p = h.probe();
    EXPECT_EQ (p.gainLabel().getText(), "-12.0");
    p.gainSlider().setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (p.gainLabel().getText(), "+24.0");
    p.gainSlider().setValue (1.0, juce::sendNotificationSync);
    EXPECT_EQ (p.gainLabel().getText(), "+60.0");
}

TEST_F (ChannelStripTests, SelectChannelClampsAndAsksOnlyTheOwningConsole)
{
    auto& one = h.addConsole (1);
    auto& two = h.addConsole (2);
    auto p = start (one, &two, true);

    struct Case
    {
        bool second; int from, to, selected;
        int askedConsole;            // 0, 1, or -1: nobody asked
        const char* headamp;         // its three digits
        const char* channel;         // the console channel in two digits
    };
    const Case cases[] = {
        { false, 5, 0, 1, 0, "000", "01" },
        { false, 5, -7, 1, 0, "000", "01" },
        { false, 5, 40, 32, 0, "031", "32" },
        { true, 5, 40, 40, 1, "007", "08" },
        { true, 5, 99, 64, 1, "031", "32" },
        { true, 40, 3, 3, 0, "002", "03" },
        { false, 5, 5, 5, -1, "", "" },
        { true, 40, 40, 40, -1, "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to) + (c.second ? " with" : " without") + " the second console");
        p.useSecondConsole() = true;
        p.selectChannel (c.from);
        p.useSecondConsole() = c.second;
        h.pump (150);
        one.clearReceived();
        two.clearReceived();

        p.selectChannel (c.to);
        EXPECT_EQ (p.selectedChannel(), c.selected);
        h.pump (150);

        const auto asked = c.askedConsole == 0 ? channelQueries (one) : channelQueries (two);
        const auto other = c.askedConsole == 0 ? channelQueries (two) : channelQueries (one);
        EXPECT_TRUE (other.empty());
        if (c.askedConsole < 0)
        {
            EXPECT_TRUE (asked.empty());
            continue;
        }

        const std::vector<juce::String> expected { juce::String ("/headamp/") + c.headamp + "/gain",
                                                   juce::String ("/headamp/") + c.headamp + "/phantom",
                                                   juce::String ("/ch/") + c.channel + "/preamp/invert" };
        EXPECT_EQ (asked, expected);
    }
}

TEST_F (ChannelStripTests, Console2AsAnXAirServesChannels33To64)
{
    auto& one = h.addConsole (1);
    auto& two = h.addConsole (2, ConsoleEmulator::Family::xair, "XR18");
    two.setValue ("/headamp/06/gain", Value::floating (0.75f));
    auto p = start (one, &two, true);
    ASSERT_TRUE (p.console (1).isXAir);
    one.clearReceived();
    two.clearReceived();

    // Strip channel 38 is the X Air's channel 6: its headamp 6 in two digits, on port 10024.
    p.selectChannel (38);
    ASSERT_TRUE (waitForKnob (p, 0.75));
    EXPECT_EQ (p.gainLabel().getText(), "+42.0");
    EXPECT_TRUE (h.waitUntil ([&] { return p.phaseButton().getToggleState() && p.phantomButton().getToggleState(); }));
    EXPECT_EQ (channelQueries (two), (std::vector<juce::String> { "/headamp/06/gain", "/headamp/06/phantom", "/ch/06/preamp/invert" }));
    EXPECT_TRUE (striptest::setsReceived (two).empty()) << "an answer was sent back";

    p.gainSlider().setValue (0.5, juce::sendNotificationSync);
    p.phaseButton().setToggleState (false, juce::sendNotificationSync);
    p.phantomButton().setToggleState (false, juce::sendNotificationSync);
    ASSERT_TRUE (h.waitUntil ([&] { return striptest::setsReceived (two).size() == 3; }));

    const auto sets = striptest::setsReceived (two);
    EXPECT_EQ (sets[0].address, "/headamp/06/gain");
    EXPECT_EQ (sets[0].type, 'f');
    EXPECT_FLOAT_EQ (sets[0].f, 0.5f);
    EXPECT_EQ (sets[1].address, "/ch/06/preamp/invert");
    EXPECT_EQ (sets[1].type, 'i');
    EXPECT_EQ (sets[1].i, 0);
    EXPECT_EQ (sets[2].address, "/headamp/06/phantom");
    EXPECT_EQ (sets[2].i, 0);
    EXPECT_TRUE (striptest::setsReceived (one).empty());
    EXPECT_TRUE (channelQueries (one).empty());
}

TEST_F (ChannelStripTests, ChannelWithoutHeadampDisablesKnobAnd48VAndSendsNothing)
{
    // An X Air with 16 preamps as console 1: channels 17-32 have no headamp.
    auto& one = h.addConsole (1, ConsoleEmulator::Family::xair, "XR18");
    auto p = start (one);
    ASSERT_TRUE (p.console (0).isXAir);

    struct Case { int channel; bool hasHeadamp; };
    for (const auto& c : { Case { 20, false }, Case { 5, true }, Case { 32, false } })
    {
        SCOPED_TRACE (c.channel);
        p.selectChannel (c.channel);
        EXPECT_EQ (p.gainSlider().isEnabled(), c.hasHeadamp);
        EXPECT_EQ (p.phantomButton().isEnabled(), c.hasHeadamp);
        EXPECT_TRUE (p.phaseButton().isEnabled());
    }

    h.pump (200);
    one.clearReceived();
    p.selectChannel (20);
    h.pump (200);
    EXPECT_TRUE (channelQueries (one).empty()) << "a channel beyond the mixer's inputs has nothing to ask";

    // A change that still happens shows on the label and goes nowhere.
    p.gainSlider().setValue (0.5, juce::sendNotificationSync);
    EXPECT_EQ (p.gainLabel().getText(), "+24.0");
    p.phantomButton().setToggleState (true, juce::sendNotificationSync);
    p.phaseButton().setToggleState (true, juce::sendNotificationSync);
    h.pump (200);
    EXPECT_TRUE (striptest::setsReceived (one).empty());
}

// Channel 16 of an XR18 at +40.0 dB, then channel 17, which no headamp feeds: the window shows
// no gain for 17, neither in the readout nor by the knob; back on 16 its console's answer shows
// its gain again.
TEST_F (ChannelStripTests, ChannelWithoutHeadampShowsNoOtherChannelsGain)
{
    auto& one = h.addConsole (1, ConsoleEmulator::Family::xair, "XR18");
    one.setValue ("/headamp/16/gain", Value::floating (52.0f / 72.0f));
    one.setValue ("/headamp/16/phantom", Value::integer (1));
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), true));
    h.createWindow();
    auto p = h.probe();
    ASSERT_TRUE (answering (p, 0));
    ASSERT_TRUE (p.console (0).isXAir);

    // The readout as the X server shows it, once that is what the component paints now.
    const auto readoutOnScreen = [&]
    {
        juce::Image shown;
        const auto painted = [&] { return h.snapshot().getClippedImage (p.gainLabel().getBounds()); };
        EXPECT_TRUE (h.waitUntil ([&] { return testsupport::closeImages (shown = h.screenPixels (p.gainLabel().getScreenBounds()), painted()); }, 3000));
        return shown;
    };

    p.selectChannel (16);
    ASSERT_TRUE (waitForKnob (p, 0.722));
    ASSERT_EQ (p.gainLabel().getText(), "+40.0");
    ASSERT_TRUE (h.waitUntil ([&] { return p.phantomButton().getToggleState(); }));
    const auto readout16 = readoutOnScreen();

    // The next channel by the keyboard, as a user steps to it.
    h.click (p.c, { 86, 100 });
    ASSERT_TRUE (h.waitUntil ([&] { return p.c.hasKeyboardFocus (true); }, 2000));
    h.pressKey (0xff53);   // XK_Right
    ASSERT_EQ (p.selectedChannel(), 17);
    ASSERT_FALSE (p.gainSlider().isEnabled());

    EXPECT_EQ (p.gainLabel().getText(), juce::String::fromUTF8 ("\xe2\x80\x94"));
    EXPECT_EQ (p.gainSlider().getValue(), 0.0);
    EXPECT_FALSE (p.phantomButton().getToggleState()) << "48V still lit as channel 16's";
    EXPECT_FALSE (testsupport::closeImages (readoutOnScreen(), readout16)) << "the window still reads +40.0";

    h.pressKey (0xff51);   // XK_Left
    ASSERT_EQ (p.selectedChannel(), 16);
    EXPECT_TRUE (waitForKnob (p, 0.722));
    EXPECT_EQ (p.gainLabel().getText(), "+40.0");
    EXPECT_TRUE (h.waitUntil ([&] { return p.phantomButton().getToggleState(); }));
    EXPECT_TRUE (testsupport::closeImages (readoutOnScreen(), readout16));
}

TEST_F (ChannelStripTests, AnswersForAnyOtherChannelAreIgnored)
{
    auto& one = h.addConsole (1);
    auto& two = h.addConsole (2);
    two.setValue ("/headamp/000/gain", Value::floating (0.3f));
    two.setValue ("/headamp/007/gain", Value::floating (0.7f));
    auto p = start (one, &two, true);

    // Strip channel 33 is console 2's channel 1: its headamp 000 moves the knob.
    p.selectChannel (33);
    ASSERT_TRUE (waitForKnob (p, 0.3));
    two.pushValue ("/headamp/000/gain", Value::floating (0.5f));
    EXPECT_TRUE (waitForKnob (p, 0.5));

    // Console 1's headamp 000 (strip channel 1) does not; the push behind it shows it was read.
    one.pushValue ("/headamp/000/gain", Value::floating (0.9f));
    one.pushValue ("/ch/40/preamp/invert", Value::integer (1));   // no channel of console 1
    one.pushValue ("/ch/08/preamp/invert", Value::integer (1));   // strip channel 8, not 40
    one.pushValue ("/ch/33/preamp/invert", Value::integer (1));
    two.pushValue ("/headamp/000/phantom", Value::integer (1));
    ASSERT_TRUE (h.waitUntil ([&] { return p.phantomButton().getToggleState(); }));
    EXPECT_DOUBLE_EQ (p.gainSlider().getValue(), 0.5);
    EXPECT_FALSE (p.phaseButton().getToggleState());

    // Strip channel 40 is console 2's channel 8 (polarity off in the preset): console 1's reply
    // for "/ch/40" and for its own channel 8 are not it.
    p.selectChannel (40);
    ASSERT_TRUE (waitForKnob (p, 0.7));
    ASSERT_TRUE (h.waitUntil ([&] { return two.countReceived ("/ch/08/preamp/invert") == 1; }));
    h.pump (100);
    ASSERT_FALSE (p.phaseButton().getToggleState());
    one.pushValue ("/ch/40/preamp/invert", Value::integer (1));
    one.pushValue ("/ch/08/preamp/invert", Value::integer (1));
    two.pushValue ("/headamp/007/gain", Value::floating (0.25f));
    ASSERT_TRUE (waitForKnob (p, 0.25));
    EXPECT_FALSE (p.phaseButton().getToggleState());
    two.pushValue ("/ch/08/preamp/invert", Value::integer (1));
    EXPECT_TRUE (h.waitUntil ([&] { return p.phaseButton().getToggleState(); }));

    // And the same reports straight into the handlers, for every channel outside 1-32.
    p.selectChannel (40);
    for (int n : { 0, -1, 33, 40, 72 })
    {
        const bool phase = p.phaseButton().getToggleState();
        const bool phantom = p.phantomButton().getToggleState();
        const auto gain = p.gainSlider().getValue();
        for (int index : { 0, 1 })
        {
            p.consoleInvertChanged (index, n, ! phase);
            p.consolePhantomChanged (index, n, ! phantom);
            p.consoleGainChanged (index, n, 0.9f);
        }
        EXPECT_EQ (p.phaseButton().getToggleState(), phase) << n;
        EXPECT_EQ (p.phantomButton().getToggleState(), phantom) << n;
        EXPECT_EQ (p.gainSlider().getValue(), gain) << n;
    }
    EXPECT_TRUE (striptest::setsReceived (one).empty());
    EXPECT_TRUE (striptest::setsReceived (two).empty());
}

TEST_F (ChannelStripTests, ConsoleSelectionReachesTheStripOnlyFromAConsoleInUse)
{
    auto& one = h.addConsole (1);
    auto& two = h.addConsole (2);
    auto p = start (one);
    p.connectConsole2 (two.address());
    ASSERT_TRUE (answering (p, 1));
    ASSERT_FALSE (p.useSecondConsole());

    one.pushValue ("/-stat/selidx", Value::integer (4));
    EXPECT_TRUE (h.waitUntil ([&] { return p.selectedChannel() == 5; }));

    // Console 2 selecting while it is off: ignored (console 1's selection behind it arrives).
    two.pushValue ("/-stat/selidx", Value::integer (6));
    h.pump (100);
    one.pushValue ("/-stat/selidx", Value::integer (9));
    ASSERT_TRUE (h.waitUntil ([&] { return p.selectedChannel() == 10; }));
    h.pump (100);
    EXPECT_EQ (p.selectedChannel(), 10);

    // On: its channel n is strip channel 32 + n.
    p.useSecondConsole() = true;
    two.pushValue ("/-stat/selidx", Value::integer (6));
    EXPECT_TRUE (h.waitUntil ([&] { return p.selectedChannel() == 39; }));
    one.pushValue ("/-stat/selidx", Value::integer (0));
    EXPECT_TRUE (h.waitUntil ([&] { return p.selectedChannel() == 1; }));

    // Numbers a link should never pass on change nothing.
    for (int n : { 0, -3, 33, 70 })
    {
        p.consoleChannelSelected (0, n);
        p.consoleChannelSelected (1, n);
        EXPECT_EQ (p.selectedChannel(), 1) << n;
    }
}

TEST_F (ChannelStripTests, RoutingChangeOfTheSelectedChannelsConsoleAsksAgain)
{
    auto& one = h.addConsole (1);
    auto& two = h.addConsole (2);
    auto p = start (one, &two, true);

    p.selectChannel (5);
    h.pump (300);
    one.clearReceived();
    two.clearReceived();

    // Console 1's block 1-8 now comes from AES50-A 1-8: channel 5 is headamp 36.
    one.pushValue ("/config/routing/CARD/1-8", Value::integer (4));
    ASSERT_TRUE (h.waitUntil ([&] { return ! channelQueries (one).empty(); }));
    h.pump (100);
    EXPECT_EQ (channelQueries (one), (std::vector<juce::String> { "/headamp/036/gain", "/headamp/036/phantom", "/ch/05/preamp/invert" }));

    // Console 2's routing changes nothing for channel 5.
    one.clearReceived();
    two.pushValue ("/config/routing/CARD/1-8", Value::integer (5));
    h.pump (400);
    EXPECT_TRUE (channelQueries (one).empty());
    EXPECT_TRUE (channelQueries (two).empty());
}

// A console that turns out to have fewer preamps than the link assumed before it answered: the
// strip is what a fresh selection of the channel shows, on the window as in its state.
TEST_F (ChannelStripTests, XAirAnsweringAtTheSavedAddressRefreshesTheStrip)
{
    auto& one = h.addConsole (1, ConsoleEmulator::Family::xair, "XR18");
    one.setSilent (true);
    // Auto-connect off: the user connects to the saved address, so its silence starts no search.
    h.writeSettings ("console.txt", WindowHarness::consoleFile (one.address(), false));
    h.createWindow();
    auto p = h.probe();

    p.selectChannel (20);
    ASSERT_TRUE (p.gainSlider().isEnabled());   // until a console says otherwise, local preamp 20
    ASSERT_EQ (p.preampLineText(), "Preamp L 20");
    p.connectConsole (one.address());
    ASSERT_TRUE (h.waitUntil ([&] { return one.countReceived ("/xinfo") > 0; }));
    one.setSilent (false);
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).responding; }, 8000));
    ASSERT_TRUE (p.console (0).isXAir);

    EXPECT_FALSE (p.gainSlider().isEnabled());
    EXPECT_FALSE (p.phantomButton().isEnabled());
    EXPECT_TRUE (p.phaseButton().isEnabled());
    EXPECT_EQ (p.preampLineText(), "Sin preamp");

    const auto answered = knobOnScreen (p);
    p.selectChannel (21);
    p.selectChannel (20);
    EXPECT_TRUE (testsupport::closeImages (knobOnScreen (p), answered)) << "the knob is not drawn as for a fresh selection";

    // A real drag of the knob sends nothing; the query of another channel behind it shows that
    // everything sent before it has arrived.
    h.pump (300);
    one.clearReceived();
    const auto knob = p.gainSlider().getValue();
    const auto centre = p.gainSlider().getLocalBounds().getCentre();
    h.drag (p.gainSlider(), centre, centre.translated (0, -48), 12);
    EXPECT_EQ (p.gainSlider().getValue(), knob);
    p.selectChannel (5);
    ASSERT_TRUE (h.waitUntil ([&] { return one.countReceived ("/headamp/05/gain") > 0; }));
    EXPECT_TRUE (striptest::setsReceived (one).empty());
}

// Another console at the same address, seen by its keep-alive answer: a smaller model takes the
// headamps of channels 17-32 away, and the strip says so without any routing reply.
TEST_F (ChannelStripTests, ModelWithFewerPreampsAtTheKeepAliveRefreshesTheStrip)
{
    auto& one = h.addConsole (1);
    auto p = start (one);
    p.selectChannel (20);
    ASSERT_TRUE (p.gainSlider().isEnabled());
    ASSERT_EQ (p.preampLineText(), "Preamp L 20");

    one.setInfo (one.address(), "rack", "X32 RACK", "4.06");
    ASSERT_TRUE (h.waitUntil ([&] { return p.console (0).numLocalPreamps == 16; }, 8000));
    EXPECT_FALSE (p.gainSlider().isEnabled());
    EXPECT_FALSE (p.phantomButton().isEnabled());
    EXPECT_EQ (p.preampLineText(), "Sin preamp");

    // Channel 5 keeps its preamp.
    p.selectChannel (5);
    EXPECT_TRUE (p.gainSlider().isEnabled());
    EXPECT_EQ (p.preampLineText(), "Preamp L 5");
}

TEST_F (ChannelStripTests, DisplayNamePrefersTheCustomName)
{
    h.createComponent();
    auto p = h.probe();
    p.customNames()[12] = "Kick";
    p.lv1Names()[12] = "Bass";
    p.lv1Names()[13] = "Snare";
    p.lv1Names()[65] = "Beyond";

    EXPECT_EQ (p.getChannelDisplayName (12), "Kick");
    EXPECT_EQ (p.getChannelDisplayName (13), "Snare");
    EXPECT_EQ (p.getChannelDisplayName (14), "");
    EXPECT_EQ (p.getChannelDisplayName (0), "");
    EXPECT_EQ (p.getChannelDisplayName (65), "");
}

