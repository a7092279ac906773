// The main road, end to end: a real window titled like LV1 shows a rendered LV1 frame, the real
// watcher reads it, the strip of the real Tembra window selects the channel, the real console
// link asks an emulated console for it, the answers land on the knob and the buttons, and real
// input through the X server turns the knob and clicks PHASE and 48V.
#include "StripTraffic.h"
#include "support/Lv1FrameRenderer.h"
#include "support/Lv1TestWindow.h"
#include "support/WindowHarness.h"

#include <gtest/gtest.h>

using testsupport::ConsoleEmulator;
using testsupport::WindowHarness;

namespace
{
    using Value = ConsoleEmulator::Value;

    // LV1's mixer with the Channel view line naming the selected channel.
    juce::Image lv1Showing (int channel)
    {
        return testsupport::renderLv1Selecting (channel, "Kick");
    }

    std::vector<juce::String> channelQueries (const ConsoleEmulator& console)
    {
        std::vector<juce::String> asked;
        for (const auto& q : striptest::queriesReceived (console))
            if (q.startsWith ("/headamp/") || q.startsWith ("/ch/"))
                asked.push_back (q);
        return asked;
    }

    struct StripEndToEndTests : ::testing::Test
    {
        WindowHarness h;
        std::unique_ptr<testsupport::Lv1TestWindow> lv1;

        // The Tembra window beside an LV1 window, following it, its consoles answering.
        MainComponentProbe start (const juce::String& consoleFile, bool second)
        {
            h.writeSettings ("console.txt", consoleFile);
            h.writeSettings ("lv1_screen.txt", "1");
            lv1 = std::make_unique<testsupport::Lv1TestWindow> ("eMotion LV1 Mixer", lv1Showing (1), 0, 0);
            h.createWindow();
            auto p = h.probe();
            EXPECT_TRUE (h.waitUntil ([&] { return p.console (0).responding && (! second || p.console (1).responding); }));
            EXPECT_TRUE (h.waitUntil ([&] { return p.lv1Watcher().lv1Visible.load() && p.lv1SelectedChannel() == 1; }, 15000))
                << p.lv1Status();
            h.pump (300);
            return p;
        }

        // Turns the knob by a real drag and checks that every change went out once, in order.
        void dragKnobAndCheck (MainComponentProbe& p, ConsoleEmulator& console, const juce::String& gainAddress)
        {
            std::vector<double> changes;
            auto handler = p.gainSlider().onValueChange;
            p.gainSlider().onValueChange = [&changes, &p, handler]
            {
                changes.push_back (p.gainSlider().getValue());
                handler();
            };

            console.clearReceived();
            const auto centre = p.gainSlider().getLocalBounds().getCentre();
            h.drag (p.gainSlider(), centre, centre.translated (0, -48), 12);
            ASSERT_GE (changes.size(), 6u);
            ASSERT_TRUE (h.waitUntil ([&] { return striptest::setsReceived (console).size() >= changes.size(); }));
            h.pump (100);

            const auto sets = striptest::setsReceived (console);
            ASSERT_EQ (sets.size(), changes.size()) << "one datagram per change";
            for (size_t i = 0; i < sets.size(); ++i)
            {
                EXPECT_EQ (sets[i].address, gainAddress);
                EXPECT_EQ (sets[i].type, 'f');
                EXPECT_FLOAT_EQ (sets[i].f, (float) changes[i]) << i;
            }
            EXPECT_GT (changes.back(), changes.front()) << "dragging up turns the knob up";

            Value stored;
            ASSERT_TRUE (console.getValue (gainAddress, stored));
            EXPECT_FLOAT_EQ (stored.f, (float) changes.back());
            EXPECT_EQ (p.gainLabel().getText(), MainComponentProbe::gainLabelText (changes.back()));
            p.gainSlider().onValueChange = handler;
        }

        // A real click on a button: one ",i" with its new state.
        void clickAndCheck (juce::Button& button, ConsoleEmulator& console, const juce::String& address, int expected)
        {
            console.clearReceived();
            h.click (button);
            ASSERT_TRUE (h.waitUntil ([&] { return ! striptest::setsReceived (console).empty(); }, 2000)) << address;
            h.pump (100);
            const auto sets = striptest::setsReceived (console);
            ASSERT_EQ (sets.size(), 1u);
            EXPECT_EQ (sets[0].address, address);
            EXPECT_EQ (sets[0].type, 'i');
            EXPECT_EQ (sets[0].i, expected);
            EXPECT_EQ (button.getToggleState(), expected == 1);
        }
    };
}

TEST_F (StripEndToEndTests, Lv1SelectionReachesTheConsoleAndTheStripSendsBackOnlyWhatTheUserDoes)
{
    auto& x32 = h.addConsole (1);
    x32.setValue ("/headamp/005/gain", Value::floating (0.5f));   // channel 6: phantom and polarity on in the preset
    auto p = start (WindowHarness::consoleFile (x32.address(), true), false);
    x32.clearReceived();

    lv1->show (lv1Showing (6));
    ASSERT_TRUE (h.waitUntil ([&] { return p.selectedChannel() == 6; }, 10000)) << p.lv1Status();
    ASSERT_TRUE (h.waitUntil ([&] {
        return p.gainSlider().getValue() == 0.5 && p.phaseButton().getToggleState() && p.phantomButton().getToggleState();
    }));
    EXPECT_EQ (p.gainLabel().getText(), "+24.0");
    EXPECT_EQ (p.lv1SelectedChannel(), 6);
    h.pump (300);
    EXPECT_EQ (channelQueries (x32), (std::vector<juce::String> { "/headamp/005/gain", "/headamp/005/phantom", "/ch/06/preamp/invert" }));
    EXPECT_TRUE (striptest::setsReceived (x32).empty()) << "an answer was sent back to the console";

    dragKnobAndCheck (p, x32, "/headamp/005/gain");
    clickAndCheck (p.phaseButton(), x32, "/ch/06/preamp/invert", 0);
    clickAndCheck (p.phantomButton(), x32, "/headamp/005/phantom", 0);
    clickAndCheck (p.phaseButton(), x32, "/ch/06/preamp/invert", 1);
    clickAndCheck (p.phantomButton(), x32, "/headamp/005/phantom", 1);
}

TEST_F (StripEndToEndTests, Lv1ChannelAbove32ReachesAnXAirAsConsole2)
{
    auto& x32 = h.addConsole (1);
    auto& xair = h.addConsole (2, ConsoleEmulator::Family::xair, "XR18");
    xair.setValue ("/headamp/06/gain", Value::floating (0.25f));   // its channel 6: phantom and polarity on
    auto p = start (WindowHarness::consoleFile (x32.address(), true, xair.address(), true), true);
    x32.clearReceived();
    xair.clearReceived();

    // Strip channel 38 is the X Air's channel 6.
    lv1->show (lv1Showing (38));
    ASSERT_TRUE (h.waitUntil ([&] { return p.selectedChannel() == 38; }, 10000)) << p.lv1Status();
    ASSERT_TRUE (h.waitUntil ([&] {
        return p.gainSlider().getValue() == 0.25 && p.phaseButton().getToggleState() && p.phantomButton().getToggleState();
    }));
    h.pump (300);
    EXPECT_EQ (channelQueries (xair), (std::vector<juce::String> { "/headamp/06/gain", "/headamp/06/phantom", "/ch/06/preamp/invert" }));
    EXPECT_TRUE (channelQueries (x32).empty());
    EXPECT_TRUE (striptest::setsReceived (xair).empty());

    dragKnobAndCheck (p, xair, "/headamp/06/gain");
    clickAndCheck (p.phantomButton(), xair, "/headamp/06/phantom", 0);
    clickAndCheck (p.phaseButton(), xair, "/ch/06/preamp/invert", 0);
    EXPECT_TRUE (striptest::setsReceived (x32).empty());
}
