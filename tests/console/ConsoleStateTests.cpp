/*
 * Runs a link against an emulated console on loopback and compares three views of the same
 * exchange: the datagrams the console received, the values the link's getters return and the calls
 * its callbacks made. The tests start from a connected pair whose start-up queries have been
 * heard. They then issue commands or have the console push values, and pump messages until the
 * last expected effect shows. Waiting for the last effect lets the exact sequences be compared,
 * because the earlier ones are in by then.
 */
#include <gtest/gtest.h>

#include "ConsoleLink.h"
#include "support/ConsoleEmulator.h"
#include "support/LinkRecorder.h"
#include "support/LoopbackAddress.h"
#include "support/MessagePump.h"

using testsupport::ConsoleEmulator;
using testsupport::LinkRecorder;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Value = ConsoleEmulator::Value;

namespace
{
    // Each test case has its own console address, so parallel test processes never meet.
    juce::String consoleAddress (int n) { return testsupport::loopbackAddress (20 + n); }

    // Gives 7 as "07" and leaves 48 as it is, the form used in channel, user-out and X Air headamp
    // addresses.
    juce::String two (int n) { return juce::String (n).paddedLeft ('0', 2); }

    // The addresses that reached the console's port after its answer to "/xinfo" went out.
    std::vector<juce::String> addressesAfterFirstXinfo (const ConsoleEmulator& e)
    {
        std::vector<juce::String> out;
        bool seen = false;
        for (auto& d : e.receivedAt (e.port()))
        {
            // Tested before seen is updated, so the first "/xinfo" itself is left out while later
            // ones are kept. Without an "/xinfo" the result is empty.
            if (seen)
                out.push_back (d.oscAddress);
            seen = seen || d.oscAddress == "/xinfo";
        }
        return out;
    }

    // Keep-alive messages come on a timer, so their place among the other datagrams varies and
    // would upset an exact comparison. The order of the rest is kept. The vector is taken by
    // value, so the caller's copy stays as it was.
    std::vector<juce::String> without (std::vector<juce::String> v, std::initializer_list<const char*> keepAlive)
    {
        for (auto* k : keepAlive)
            v.erase (std::remove (v.begin(), v.end(), juce::String (k)), v.end());
        return v;
    }

    // A link connected to an emulated console that answered with its whole state.
    struct Connected
    {
        // Declared before the link so that it is destroyed after it: the link has its console for
        // its whole life.
        ConsoleEmulator console;
        ConsoleLink link;
        LinkRecorder r;

        Connected (int n, ConsoleEmulator::Family family, const juce::String& model, int preamps)
            : console (consoleAddress (n), family, model)
        {
            // The state is loaded and the recorder attached before connect(), so the first answers
            // already carry the presets and no report is missed.
            console.loadPresetState (preamps);
            r.attach (link);
            link.connect (consoleAddress (n));

            // The wait needs the query that the link sends last. On X32 that is user out 48. On X
            // Air it is the name of the last local channel, so 16 preamps give
            // "/ch/16/config/name".
            const auto lastQuery = family == ConsoleEmulator::Family::x32 ? juce::String ("/config/userrout/out/48")
                                                                          : "/ch/" + two (preamps) + "/config/name";
            // Not fatal, as a constructor cannot use the ASSERT macros. A failed connection is
            // recorded and the test runs on.
            EXPECT_TRUE (pumpUntil ([&] { return r.connected.size() == 1 && console.countReceived (lastQuery) == 1; }, 3000));
            pumpFor (150);   // its answer and those before it
        }

        // Covers everything since the last clearReceived(), or since the console was created if a
        // test never called it.
        std::vector<juce::String> sentSinceCleared() const
        {
            std::vector<juce::String> v;
            for (auto& d : console.received())
                v.push_back (d.oscAddress);
            return without (v, { "/xremote", "/xinfo" });
        }
    };
}

TEST (ConsoleStateTests, X32IsAskedForCardAndInputBlocksThenTheUserOutsInOrder)
{
    Connected c (1, ConsoleEmulator::Family::x32, "X32", 0);

    std::vector<juce::String> expected;
    // CARD and IN alternate block by block, which makes 8 queries ahead of the 48 for the user
    // outs.
    for (auto* block : { "1-8", "9-16", "17-24", "25-32" })
    {
        expected.push_back (juce::String ("/config/routing/CARD/") + block);
        expected.push_back (juce::String ("/config/routing/IN/") + block);
    }
    for (int n = 1; n <= 48; ++n)
        expected.push_back ("/config/userrout/out/" + two (n));

    // Exact equality also fails on a repeated query, so it shows that a console which answers is
    // asked once for each value.
    EXPECT_EQ (without (addressesAfterFirstXinfo (c.console), { "/xremote", "/xinfo" }), expected);

    // The answers fill the caches: every user out changed from "not received".
    for (int n = 1; n <= 48; ++n)
        EXPECT_EQ (c.link.getUserOut (n), n);
    // A report of -1 stands for a user out. A changed CARD block reports its index instead, such
    // as 0 for block 1-8.
    EXPECT_EQ (std::count (c.r.routing.begin(), c.r.routing.end(), -1), 48);
    EXPECT_EQ (c.link.getCardRouting (3), 3);
}

TEST (ConsoleStateTests, XAirIsAskedForGainPhantomAndNameOfEachLocalChannel)
{
    struct Case { const char* model; int preamps; int n; };
    const Case cases[] = { { "XR18", 16, 2 }, { "XR12", 12, 3 } };

    for (const auto& k : cases)
    {
        // Built anew in each round and at its own address, so the XR12 starts without anything
        // left over from the XR18.
        Connected c (k.n, ConsoleEmulator::Family::xair, k.model, k.preamps);

        std::vector<juce::String> expected;
        for (int i = 1; i <= k.preamps; ++i)
        {
            expected.push_back ("/headamp/" + two (i) + "/gain");
            expected.push_back ("/headamp/" + two (i) + "/phantom");
            expected.push_back ("/ch/" + two (i) + "/config/name");
        }
        EXPECT_EQ (without (addressesAfterFirstXinfo (c.console), { "/xremote", "/xinfo" }), expected) << k.model;
        EXPECT_EQ (c.console.countReceived ("/config/userrout/out/01"), 0);

        for (int i = 1; i <= k.preamps; ++i)
        {
            // Gain and phantom are read by headamp index from 0, the channel name by channel
            // number from 1.
            EXPECT_FLOAT_EQ (c.link.getGain (i - 1), ConsoleEmulator::presetGain (i - 1)) << k.model << " " << i;
            EXPECT_EQ (c.link.getPhantom (i - 1), ConsoleEmulator::presetPhantom (i - 1)) << k.model << " " << i;
            EXPECT_EQ (c.link.getChannelName (i), ConsoleEmulator::presetName (i)) << k.model << " " << i;
        }
        // One change each for gain, phantom and name: 48 for 16 preamps, 36 for 12.
        EXPECT_EQ (c.r.xairChanges, 3 * k.preamps) << k.model;
        EXPECT_EQ (c.r.gains.size(), (size_t) k.preamps) << k.model;
    }
}

TEST (ConsoleStateTests, ChannelValuesAreAskedForAndReported)
{
    Connected c (4, ConsoleEmulator::Family::x32, "X32", 0);
    c.console.clearReceived();
    c.r.clear();

    // With block 1-8 on its preset routing, channel 6 sits on headamp index 5, hence
    // "/headamp/005". The reports turn the index back into channel 6.
    c.link.requestChannelValues (6);
    // Polarity is asked for last, so its report means the gain and phantom answers have been
    // handled.
    ASSERT_TRUE (pumpUntil ([&] { return c.r.inverts.size() == 1; }, 2000));

    EXPECT_EQ (c.sentSinceCleared(), (std::vector<juce::String> { "/headamp/005/gain", "/headamp/005/phantom", "/ch/06/preamp/invert" }));
    EXPECT_EQ (c.r.gains, (std::vector<std::pair<int, float>> { { 6, ConsoleEmulator::presetGain (5) } }));
    EXPECT_EQ (c.r.phantoms, (std::vector<std::pair<int, bool>> { { 6, ConsoleEmulator::presetPhantom (5) != 0 } }));
    EXPECT_EQ (c.r.inverts, (std::vector<std::pair<int, bool>> { { 6, ConsoleEmulator::presetInvert (6) != 0 } }));

    // A channel without a headamp still has its polarity asked for; channels outside 1-32 nothing.
    c.console.clearReceived();
    c.console.pushValue ("/config/routing/CARD/25-32", Value::integer (20));
    ASSERT_TRUE (pumpUntil ([&] { return c.link.getCardRouting (3) == 20; }, 2000));
    c.link.requestChannelValues (30);
    c.link.requestChannelValues (0);
    c.link.requestChannelValues (33);
    ASSERT_TRUE (c.console.waitForReceived (1, 2000));
    // Gives queries that should not exist time to arrive before the list is compared.
    pumpFor (100);
    EXPECT_EQ (c.sentSinceCleared(), (std::vector<juce::String> { "/ch/30/preamp/invert" }));
}

TEST (ConsoleStateTests, XAirChannelsPastTheLocalPreampsAreNeverAddressed)
{
    Connected c (5, ConsoleEmulator::Family::xair, "XR12", 12);
    c.console.clearReceived();
    c.r.clear();

    c.link.requestChannelValues (13);
    c.link.setGain (13, 0.5f);
    c.link.setPhantom (20, true);
    c.link.setInvert (13, true);
    // Channel 12 is the last one with a local preamp. It is asked for after the refused calls, so
    // once its answers are in, anything those calls had sent would be in the list too.
    c.link.requestChannelValues (12);
    ASSERT_TRUE (pumpUntil ([&] { return c.r.inverts.size() == 1; }, 2000));

    EXPECT_EQ (c.sentSinceCleared(), (std::vector<juce::String> { "/headamp/12/gain", "/headamp/12/phantom", "/ch/12/preamp/invert" }));
    // Three answers count as two changes: gain and phantom do, polarity does not. They count
    // although they repeat the presets held since connecting.
    EXPECT_EQ (c.r.xairChanges, 2);
}

TEST (ConsoleStateTests, ValueCommandsSendStoreAndLeaveTheReportsToTheConsole)
{
    struct Case { int n; ConsoleEmulator::Family family; const char* model; int preamps;
                  const char* gainAddress; const char* phantomAddress; int xairChanges; };
    // Channel 9 is headamp index 8 in both caches, but the addresses differ: X32 writes the index
    // with three digits, "008", and X Air the channel number with two, "09".
    const Case cases[] = {
        { 6, ConsoleEmulator::Family::x32, "X32", 0, "/headamp/008/gain", "/headamp/008/phantom", 0 },
        { 7, ConsoleEmulator::Family::xair, "XR18", 16, "/headamp/09/gain", "/headamp/09/phantom", 2 },
    };

    for (const auto& k : cases)
    {
        Connected c (k.n, k.family, k.model, k.preamps);
        c.r.clear();
        // The record is not cleared here, so the wait below counts from this size: three more
        // datagrams for the gain, phantom and polarity of channel 9.
        const auto before = c.console.received().size();

        c.link.setGain (9, 0.625f);
        c.link.setPhantom (9, true);
        c.link.setInvert (9, true);
        // 0 and 33 lie just outside the 32 channels and must not turn into an address such as
        // "/ch/33/preamp/invert".
        c.link.setInvert (0, true);
        c.link.setInvert (33, true);
        c.link.setGain (33, 0.1f);
        ASSERT_TRUE (c.console.waitForReceived (before + 3, 2000));
        pumpFor (100);

        Value v;
        ASSERT_TRUE (c.console.getValue (k.gainAddress, v)) << k.model;
        EXPECT_EQ (v.type, 'f');
        EXPECT_FLOAT_EQ (v.f, 0.625f);
        ASSERT_TRUE (c.console.getValue (k.phantomAddress, v));
        EXPECT_EQ (v.type, 'i');
        EXPECT_EQ (v.i, 1);
        ASSERT_TRUE (c.console.getValue ("/ch/09/preamp/invert", v));
        EXPECT_EQ (v.i, 1);
        EXPECT_EQ (c.console.countReceived ("/ch/00/preamp/invert") + c.console.countReceived ("/ch/33/preamp/invert"), 0);

        EXPECT_FLOAT_EQ (c.link.getGain (8), 0.625f) << k.model;
        EXPECT_EQ (c.link.getPhantom (8), 1) << k.model;
        // The cache holds the new values at this point, but the per-channel callbacks stay quiet:
        // they report what the console sends, not what the link has just set.
        EXPECT_TRUE (c.r.gains.empty());
        EXPECT_TRUE (c.r.phantoms.empty());
        EXPECT_TRUE (c.r.inverts.empty());
        EXPECT_EQ (c.r.xairChanges, k.xairChanges) << k.model;
    }
}

TEST (ConsoleStateTests, PushedUpdatesFireTheCallbacks)
{
    Connected c (8, ConsoleEmulator::Family::x32, "X32", 0);
    c.r.clear();

    // Three numberings meet here. Headamp index 4 is reported as channel 5 through the routing,
    // "/ch/04" is channel 4 as written, and the selection index counts from 0, so 2 means channel
    // 3.
    c.console.pushValue ("/headamp/004/gain", Value::floating (0.75f));
    c.console.pushValue ("/headamp/004/phantom", Value::integer (1));
    c.console.pushValue ("/ch/40/preamp/invert", Value::integer (1));   // no channel of this console
    c.console.pushValue ("/ch/04/preamp/invert", Value::integer (1));
    c.console.pushValue ("/-stat/selidx", Value::integer (40));     // a bus: not a channel of this console
    c.console.pushValue ("/-stat/selidx", Value::integer (2));
    // Must come last. Its report ends the wait, and it moves channels 1-8 to the headamps from 4 *
    // 8 = 32 on, after which headamp 4 would no longer belong to channel 5.
    c.console.pushValue ("/config/routing/CARD/1-8", Value::integer (4));
    ASSERT_TRUE (pumpUntil ([&] { return c.r.routing.size() == 1; }, 2000));

    EXPECT_EQ (c.r.gains, (std::vector<std::pair<int, float>> { { 5, 0.75f } }));
    EXPECT_EQ (c.r.phantoms, (std::vector<std::pair<int, bool>> { { 5, true } }));
    EXPECT_EQ (c.r.inverts, (std::vector<std::pair<int, bool>> { { 4, true } }));
    EXPECT_EQ (c.r.selected, std::vector<int> { 3 });
    EXPECT_EQ (c.r.routing, std::vector<int> { 0 });
    EXPECT_EQ (c.link.getHeadampForChannel (1), 32);
}

TEST (ConsoleStateTests, AnotherConsoleIsMappedThroughTheLastRoutingUntilItsOwnAnswersArrive)
{
    Connected c (9, ConsoleEmulator::Family::x32, "X32", 0);
    c.console.pushValue ("/config/routing/CARD/1-8", Value::integer (4));
    // Headamp 32 reaches channel 1 only through the routing pushed just before. Its gain report
    // therefore proves that the new routing is in use.
    c.console.pushValue ("/headamp/032/gain", Value::floating (0.5f));
    ASSERT_TRUE (pumpUntil ([&] { return c.r.gains.size() == 1; }, 2000));

    ConsoleEmulator next (consoleAddress (10), ConsoleEmulator::Family::x32, "X32");
    // Silenced before connect(), so that whatever the getters return below cannot come from this
    // console.
    next.setSilent (true);
    c.link.connect (consoleAddress (10));
    ASSERT_TRUE (next.waitForReceived (2, 2000));

    // Routing and user outs survive the change of console, while the gain just cached for headamp
    // 32 is back at -1, the mark for a value not received.
    EXPECT_EQ (c.link.getHeadampForChannel (1), 32);
    EXPECT_EQ (c.link.getUserOut (7), 7);
    EXPECT_FLOAT_EQ (c.link.getGain (32), -1.0f);
}
