/*
 * Checks how a link handles routing changes against an emulated X32. A change takes effect in the
 * link's own state at once and is recorded as a notification, then goes out as a set, and about
 * 500 ms later the link asks for the same addresses again so that the console's answers settle the
 * state. RoutedConsole connects both ends and then empties both logs, so the tests count only what
 * their own changes cause. In the recorded notifications a card or input block appears as its
 * index and a user out as -1.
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

    // An X32 that answered with its whole state; the test then watches what the changes send.
    struct RoutedConsole
    {
        ConsoleEmulator console;
        // Held by pointer so that a test can destroy the link while the console keeps recording.
        std::unique_ptr<ConsoleLink> link = std::make_unique<ConsoleLink>();
        LinkRecorder r;

        explicit RoutedConsole (int n) : console (consoleAddress (n), ConsoleEmulator::Family::x32, "X32")
        {
            console.loadPresetState();
            r.attach (*link);
            link->connect (consoleAddress (n));
            // The request for user out 48 marks the end of the state query; the 150 ms after it
            // leave time for the answers to come in before the logs are cleared.
            EXPECT_TRUE (pumpUntil ([&] { return console.countReceived ("/config/userrout/out/48") == 1; }, 3000));
            pumpFor (150);
            console.clearReceived();
            r.clear();
        }

        // The datagrams other than the keep-alive, with the time each arrived.
        std::vector<ConsoleEmulator::Datagram> sent() const
        {
            std::vector<ConsoleEmulator::Datagram> out;
            for (auto& d : console.received())
                if (d.oscAddress != "/xremote" && d.oscAddress != "/xinfo")
                    out.push_back (d);
            return out;
        }

        // Tells a set from a query. An OSC address is padded with one to four zero bytes to a
        // multiple of four, so the 26 bytes of "/config/routing/CARD/17-24" put the type tag
        // string at offset 28, and a non-zero byte after its comma is an argument type.
        static bool hasArgument (const ConsoleEmulator::Datagram& d)
        {
            const auto* b = static_cast<const char*> (d.bytes.getData());
            const int tag = (int) (((size_t) d.oscAddress.getNumBytesAsUTF8() + 4) / 4 * 4);
            return tag + 1 < (int) d.bytes.getSize() && b[tag + 1] != 0;
        }
    };

    // Reads the last four bytes as a big-endian integer, so it is meaningful only for a datagram
    // that ends in one int32 argument; check hasArgument first.
    int argumentOf (const ConsoleEmulator::Datagram& d)
    {
        const auto* b = static_cast<const juce::uint8*> (d.bytes.getData()) + d.bytes.getSize() - 4;
        return (int) (((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3]);
    }
}

TEST (RoutingChangeTests, CardBlockFromUserOutsChangesOnlyTheCardAndIsAskedForAgainAfter500Ms)
{
    RoutedConsole c (20);

    const auto start = juce::Time::getMillisecondCounter();
    c.link->setCardRouting (2, 26);
    EXPECT_EQ (c.link->getCardRouting (2), 26);
    // A user out source moves only the card block; the input block keeps its preset source, unlike
    // in the next test.
    EXPECT_EQ (c.link->getInRouting (2), 2);
    EXPECT_EQ (c.r.routing, std::vector<int> { 2 });
    EXPECT_EQ (c.link->getUserOutForChannel (17), 1);

    ASSERT_TRUE (pumpUntil ([&] { return c.sent().size() >= 3; }, 2000));
    // Waits on after the third datagram so that an unwanted fourth would break the exact count
    // below.
    pumpFor (150);

    const auto sent = c.sent();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].oscAddress, "/config/routing/CARD/17-24");
    EXPECT_TRUE (RoutedConsole::hasArgument (sent[0]));
    EXPECT_EQ (argumentOf (sent[0]), 26);
    EXPECT_LT (sent[0].time - start, 300u);

    // The re-query covers the input block too, although only the card block was set.
    EXPECT_EQ (sent[1].oscAddress, "/config/routing/CARD/17-24");
    EXPECT_EQ (sent[2].oscAddress, "/config/routing/IN/17-24");
    EXPECT_FALSE (RoutedConsole::hasArgument (sent[1]));
    EXPECT_FALSE (RoutedConsole::hasArgument (sent[2]));
    // JUCE's timer thread counts a new timer down from its last wake-up, up to 100 ms earlier.
    EXPECT_GE (sent[1].time - start, 390u);
    EXPECT_LT (sent[1].time - start, 1500u);

    // The console took it: its answers change nothing.
    EXPECT_EQ (c.r.routing, std::vector<int> { 2 });
    EXPECT_EQ (c.link->getCardRouting (2), 26);
    EXPECT_EQ (c.link->getInRouting (2), 2);
}

TEST (RoutingChangeTests, RefusedChangesAreCorrectedByTheAnswersToTheRequery)
{
    RoutedConsole c (21);
    c.console.setRefuseSets (true);

    c.link->setCardRouting (0, 4);
    c.link->setUserOut (5, 40);
    EXPECT_EQ (c.link->getCardRouting (0), 4);
    // Source 4 moves the input block along with the card block, so channel 1 now reads headamp 4 *
    // 8 = 32.
    EXPECT_EQ (c.link->getInRouting (0), 4);
    EXPECT_EQ (c.link->getUserOut (5), 40);
    EXPECT_EQ (c.link->getHeadampForChannel (1), 32);
    EXPECT_EQ (c.r.routing, (std::vector<int> { 0, -1 }));

    // Two notifications come from the changes themselves and three from the answers: card block,
    // input block and user out.
    ASSERT_TRUE (pumpUntil ([&] { return c.r.routing.size() == 5; }, 2000));
    pumpFor (100);

    std::vector<juce::String> addresses;
    for (auto& d : c.sent())
        addresses.push_back (d.oscAddress + (RoutedConsole::hasArgument (d) ? " " + juce::String (argumentOf (d)) : juce::String()));
    EXPECT_EQ (addresses, (std::vector<juce::String> {
        "/config/routing/CARD/1-8 4", "/config/routing/IN/1-8 4", "/config/userrout/out/05 40",
        "/config/routing/CARD/1-8", "/config/routing/IN/1-8", "/config/userrout/out/05" }));

    EXPECT_EQ (c.link->getCardRouting (0), 0);
    EXPECT_EQ (c.link->getInRouting (0), 0);
    EXPECT_EQ (c.link->getUserOut (5), 5);
    EXPECT_EQ (c.link->getHeadampForChannel (1), 0);
    EXPECT_EQ (c.r.routing, (std::vector<int> { 0, -1, 0, 0, -1 }));
}

TEST (RoutingChangeTests, ChangesOutsideTheSourcesSendAndChangeNothing)
{
    RoutedConsole c (22);

    // Sources 16 to 25 lie between the accepted ranges and are tried at both ends and in the
    // middle; 32 and -1 lie outside, and blocks run from 0 to 3.
    const std::pair<int, int> cardCalls[] = { { 0, 20 }, { 0, 16 }, { 0, 25 }, { 0, 32 }, { 0, -1 }, { 4, 0 }, { -1, 0 } };
    const std::pair<int, int> userOutCalls[] = { { 5, 129 }, { 5, -1 }, { 0, 1 }, { 49, 1 }, { -3, 1 } };

    for (const auto& [block, source] : cardCalls)
        c.link->setCardRouting (block, source);
    for (const auto& [output, source] : userOutCalls)
        c.link->setUserOut (output, source);

    // Longer than the 500 ms delay, so a re-query started by a rejected call would show up here as
    // well.
    pumpFor (700);
    EXPECT_TRUE (c.sent().empty());
    EXPECT_TRUE (c.r.routing.empty());
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ (c.link->getCardRouting (b), b);
    EXPECT_EQ (c.link->getUserOut (5), 5);

    // The limits themselves are sources.
    c.link->setCardRouting (3, 31);
    c.link->setUserOut (48, 128);
    c.link->setUserOut (1, 0);
    EXPECT_EQ (c.r.routing, (std::vector<int> { 3, -1, -1 }));
    pumpFor (700);   // their re-queries, which would otherwise be pending at exit
}

TEST (RoutingChangeTests, NothingIsAskedForOnceTheLinkIsGone)
{
    RoutedConsole c (23);

    c.link->setCardRouting (1, 5);
    c.link->setUserOut (3, 7);
    // Block 1 gives a card set and an input set, and the user out a third. The link must go before
    // the 500 ms are over, or the re-query would be sent rightly.
    ASSERT_TRUE (pumpUntil ([&] { return c.sent().size() == 3; }, 2000));
    c.link.reset();

    pumpFor (800);
    EXPECT_EQ (c.sent().size(), 3u);
    for (auto& d : c.sent())
        EXPECT_TRUE (RoutedConsole::hasArgument (d)) << d.oscAddress;
}
