// The link on a stage network that loses datagrams and bursts: every cache ends equal to the
// console, and a console that answers everything sees no traffic beyond the usual.
#include <gtest/gtest.h>

#include "ConsoleLink.h"
#include "support/ConsoleEmulator.h"
#include "support/LinkRecorder.h"
#include "support/LoopbackAddress.h"
#include "support/MessagePump.h"

#include <cmath>
#include <limits>

using testsupport::ConsoleEmulator;
using testsupport::LinkRecorder;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using Value = ConsoleEmulator::Value;

namespace
{
    juce::String consoleAddress (int n) { return testsupport::loopbackAddress (60 + n); }
    juce::String two (int n)   { return juce::String (n).paddedLeft ('0', 2); }
    juce::String three (int n) { return juce::String (n).paddedLeft ('0', 3); }

    int intAt (const ConsoleEmulator& e, const juce::String& address)
    {
        Value v;
        return e.getValue (address, v) ? v.i : std::numeric_limits<int>::min();
    }

    float floatAt (const ConsoleEmulator& e, const juce::String& address)
    {
        Value v;
        return e.getValue (address, v) ? v.f : -2.0f;
    }

    // Every cache of an X32 link against what the console holds.
    int x32Mismatches (const ConsoleLink& link, const ConsoleEmulator& e)
    {
        int wrong = 0;
        const char* blocks[] { "1-8", "9-16", "17-24", "25-32" };

        for (int b = 0; b < 4; ++b)
        {
            wrong += link.getCardRouting (b) != intAt (e, juce::String ("/config/routing/CARD/") + blocks[b]);
            wrong += link.getInRouting (b) != intAt (e, juce::String ("/config/routing/IN/") + blocks[b]);
        }

        for (int n = 1; n <= 48; ++n)
            wrong += link.getUserOut (n) != intAt (e, "/config/userrout/out/" + two (n));

        return wrong;
    }

    int xairMismatches (const ConsoleLink& link, const ConsoleEmulator& e, int preamps)
    {
        int wrong = 0;

        for (int n = 1; n <= preamps; ++n)
        {
            wrong += link.getGain (n - 1) != floatAt (e, "/headamp/" + two (n) + "/gain");
            wrong += link.getPhantom (n - 1) != intAt (e, "/headamp/" + two (n) + "/phantom");

            Value name;
            wrong += ! e.getValue ("/ch/" + two (n) + "/config/name", name) || link.getChannelName (n) != name.s;
        }

        return wrong;
    }

    std::vector<juce::String> addressesSince (const ConsoleEmulator& e, size_t first)
    {
        std::vector<juce::String> out;
        const auto all = e.receivedAt (e.port());
        for (size_t i = first; i < all.size(); ++i)
            out.push_back (all[i].oscAddress);
        return out;
    }
}

TEST (ConsoleValueSanityTests, GainRepliesThatAreNoGainAreDroppedAndOthersHeldInRange)
{
    struct Case { float sent; bool reported; float kept; };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), false, -1.0f },
        { inf, false, -1.0f }, { -inf, false, -1.0f },
        { -0.5f, true, 0.0f }, { 7.0f, true, 1.0f }, { 1.0f, true, 1.0f }, { 0.0f, true, 0.0f },
        { 0.25f, true, 0.25f },
    };

    for (const auto& c : cases)
    {
        ConsoleLink link;
        LinkRecorder r;
        r.attach (link);

        for (auto& b : { ConsoleEmulator::encodeXinfo ("10.0.0.1", "desk", "X32", "4.06"),
                         ConsoleEmulator::encode ("/headamp/004/gain", Value::floating (c.sent)) })
            link.handlePacket (static_cast<const char*> (b.getData()), (int) b.getSize(), ConsoleLink::x32Port);

        EXPECT_EQ (link.getGain (4), c.kept) << c.sent;
        if (c.reported)
            EXPECT_EQ (r.gains, (std::vector<std::pair<int, float>> { { 5, c.kept } })) << c.sent;
        else
            EXPECT_TRUE (r.gains.empty()) << c.sent;
    }
}

TEST (ConsoleLossTests, X32StateLostWhileConnectingIsAskedAgainUntilEveryCacheIsRight)
{
    ConsoleEmulator console (consoleAddress (1), ConsoleEmulator::Family::x32, "X32");
    console.loadPresetState();
    // A state that differs from the link's start values everywhere.
    const char* blocks[] { "1-8", "9-16", "17-24", "25-32" };
    for (int b = 0; b < 4; ++b)
    {
        console.setValue (juce::String ("/config/routing/CARD/") + blocks[b], Value::integer (4 + b));
        console.setValue (juce::String ("/config/routing/IN/") + blocks[b], Value::integer (10 + b));
    }
    for (int n = 1; n <= 48; ++n)
        console.setValue ("/config/userrout/out/" + two (n), Value::integer (128 - n));

    console.setLoss (0.0, 0.3, 7);

    ConsoleLink link;
    LinkRecorder r;
    r.attach (link);
    link.connect (consoleAddress (1));

    // Its first answers may be lost too: it asks again at every keep-alive, 3 s apart.
    ASSERT_TRUE (pumpUntil ([&] { return r.connected.size() == 1; }, 15000));
    pumpFor (500);
    ASSERT_GT (x32Mismatches (link, console), 0) << "the loss should have cost some answers";

    console.setLoss (0.0, 0.0);
    EXPECT_TRUE (pumpUntil ([&] { return x32Mismatches (link, console) == 0; }, 10000))
        << x32Mismatches (link, console) << " entries still wrong";
}

TEST (ConsoleLossTests, XAirStateLostWhileConnectingIsAskedAgainUntilEveryCacheIsRight)
{
    ConsoleEmulator console (consoleAddress (2), ConsoleEmulator::Family::xair, "XR18");
    console.loadPresetState (16);
    console.setLoss (0.0, 0.3, 3);

    ConsoleLink link;
    LinkRecorder r;
    r.attach (link);
    link.connect (consoleAddress (2));

    // Its first answers may be lost too: it asks again at every keep-alive, 3 s apart.
    ASSERT_TRUE (pumpUntil ([&] { return r.connected.size() == 1; }, 15000));
    pumpFor (500);
    ASSERT_GT (xairMismatches (link, console, 16), 0);

    console.setLoss (0.0, 0.0);
    EXPECT_TRUE (pumpUntil ([&] { return xairMismatches (link, console, 16) == 0; }, 10000))
        << xairMismatches (link, console, 16) << " values still wrong";
}

TEST (ConsoleLossTests, ABurstOfPushesArrivesWholeAndInOrder)
{
    ConsoleEmulator console (consoleAddress (3), ConsoleEmulator::Family::x32, "X32");
    console.loadPresetState();

    ConsoleLink link;
    LinkRecorder r;
    r.attach (link);
    link.connect (consoleAddress (3));
    ASSERT_TRUE (pumpUntil ([&] { return r.connected.size() == 1 && console.countReceived ("/config/userrout/out/48") == 1; }, 3000));
    pumpFor (200);
    r.clear();

    // What a scene recall does: every headamp of the local block changed many times over, sent
    // as fast as the socket takes them, while the message thread is busy with other work.
    constexpr int pushes = 2000;
    std::map<int, float> last;
    for (int i = 0; i < pushes; ++i)
    {
        const int headamp = i % 32;
        const float value = (float) ((i * 37) % 1000) / 1000.0f;
        console.pushValue ("/headamp/" + three (headamp) + "/gain", Value::floating (value));
        last[headamp + 1] = value;
    }

    ASSERT_TRUE (pumpUntil ([&] { return r.gains.size() >= (size_t) pushes; }, 5000))
        << r.gains.size() << " of " << pushes << " arrived";
    EXPECT_EQ (r.gains.size(), (size_t) pushes);

    std::map<int, float> shown;
    for (auto& [channel, gain] : r.gains)
        shown[channel] = gain;
    EXPECT_EQ (shown, last);
    for (int h = 0; h < 32; ++h)
        EXPECT_FLOAT_EQ (link.getGain (h), last[h + 1]);
}

TEST (ConsoleLossTests, LostSetsEndWithTheConsolesRealValueInTheCache)
{
    ConsoleEmulator console (consoleAddress (4), ConsoleEmulator::Family::x32, "X32");
    console.loadPresetState();

    ConsoleLink link;
    LinkRecorder r;
    r.attach (link);
    link.connect (consoleAddress (4));
    ASSERT_TRUE (pumpUntil ([&] { return r.connected.size() == 1 && console.countReceived ("/config/userrout/out/48") == 1; }, 3000));
    pumpFor (200);

    // A tenth of everything the link sends is lost, its sets and re-queries included.
    console.setLoss (0.1, 0.0, 5);

    // Twenty drags at once, one per channel, each a run of sets at the rate a knob moves.
    constexpr int drags = 20;
    for (int step = 0; step < 40; ++step)
    {
        for (int channel = 1; channel <= drags; ++channel)
            link.setGain (channel, (float) (step * channel % 97) / 100.0f);
        pumpFor (2);
    }

    auto settled = [&]
    {
        int right = 0;
        for (int channel = 1; channel <= drags; ++channel)
        {
            const int h = link.getHeadampForChannel (channel);
            right += link.getGain (h) == floatAt (console, "/headamp/" + three (h) + "/gain");
        }
        return right;
    };

    EXPECT_TRUE (pumpUntil ([&] { return settled() == drags; }, 10000)) << settled() << " of " << drags;
}

TEST (ConsoleLossTests, WithoutLossOnlyTheOneRequeryAfterASetIsAdded)
{
    ConsoleEmulator console (consoleAddress (5), ConsoleEmulator::Family::x32, "X32");
    console.loadPresetState();

    ConsoleLink link;
    LinkRecorder r;
    r.attach (link);
    link.connect (consoleAddress (5));
    ASSERT_TRUE (pumpUntil ([&] { return r.connected.size() == 1 && console.countReceived ("/config/userrout/out/48") == 1; }, 3000));
    pumpFor (300);

    // A whole keep-alive period: only the subscription and the sign of life.
    auto mark = console.receivedAt (console.port()).size();
    pumpFor (ConsoleLink::keepAliveMs + 300);
    for (auto& a : addressesSince (console, mark))
        EXPECT_TRUE (a == "/xremote" || a == "/xinfo") << a;

    // Three sets of one value and one of another: each value asked once, after the last set.
    mark = console.receivedAt (console.port()).size();
    link.setGain (3, 0.2f);
    pumpFor (100);
    link.setGain (3, 0.3f);
    pumpFor (100);
    link.setGain (3, 0.4f);
    link.setInvert (3, true);
    const auto lastSet = juce::Time::getMillisecondCounter();
    pumpFor (ConsoleLink::valueRequeryDelayMs + 400);

    // Sets carry an argument, queries none.
    std::vector<juce::String> sent;
    const auto all = console.receivedAt (console.port());
    for (size_t i = mark; i < all.size(); ++i)
    {
        const auto& d = all[i];
        if (d.oscAddress == "/xremote" || d.oscAddress == "/xinfo")
            continue;

        const bool query = d.bytes.getSize() == ConsoleLink::makeOscQuery (d.oscAddress).getSize();
        sent.push_back ((query ? "? " : "= ") + d.oscAddress);

        // JUCE's timer thread counts a new timer down from its own last wake-up, so it may fire
        // up to about 100 ms early.
        if (query)
        {
            EXPECT_GE (d.time - lastSet, (juce::uint32) ConsoleLink::valueRequeryDelayMs - 110) << d.oscAddress;
        }
    }

    EXPECT_EQ (sent, (std::vector<juce::String> { "= /headamp/002/gain", "= /headamp/002/gain", "= /headamp/002/gain",
                                                  "= /ch/03/preamp/invert", "? /headamp/002/gain", "? /ch/03/preamp/invert" }));
    EXPECT_FLOAT_EQ (link.getGain (2), 0.4f);
}
