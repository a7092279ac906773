/*
 * Runs a ConsoleLink over loopback sockets against a ConsoleEmulator and checks the life of a
 * connection: finding the port, the first report, reconnecting, refused addresses, time-outs and
 * recovery. A Recorder is attached before connect, so that no early report is missed. The link's
 * reports come through the message queue: pumpUntil and pumpFor let them arrive, waitForReceived
 * watches the emulator's side, and a plain sleep leaves them queued. The tests use different
 * loopback addresses, so that they can run at the same time in separate processes without hearing
 * each other.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
 #include <unistd.h>
#endif

#include "ConsoleLink.h"
#include "Language.h"
#include "support/ConsoleEmulator.h"
#include "support/LoopbackAddress.h"
#include "support/MessagePump.h"

using testsupport::ConsoleEmulator;
using testsupport::pumpFor;
using testsupport::pumpUntil;
using testsupport::loopbackAddress;

namespace
{
    // Records what a link reports through its callbacks.
    struct Recorder
    {
        std::vector<ConsoleLink::ConsoleInfo> connected;
        // Each status is stored with the millisecond counter at its arrival, which the time-out
        // tests subtract from their own start time.
        std::vector<std::pair<juce::uint32, juce::String>> statuses;

        void attach (ConsoleLink& link)
        {
            // The callbacks hold a pointer to this recorder, so it must stay where it is, neither
            // moved nor copied, for as long as the link can report.
            link.onConnected = [this] (const ConsoleLink::ConsoleInfo& i) { connected.push_back (i); };
            link.onStatus = [this] (const juce::String& s) { statuses.emplace_back (juce::Time::getMillisecondCounter(), s); };
        }
    };

    struct ConsoleConnectionTests : ::testing::Test
    {
        // The language is a global, so a test that switched it would otherwise pass it on to the
        // next test in the same process.
        ~ConsoleConnectionTests() override { useEnglish = 0; }
    };

    // Counts the keep-alives that reached one of the emulator's two ports; the link sends them as
    // "/xremote".
    int countKeepAlives (const ConsoleEmulator& e, int port)
    {
        return e.countReceived ("/xremote", port);
    }
}

TEST_F (ConsoleConnectionTests, QueriesGoToBothPortsUntilTheFirstReplyThenToItsPortOnly)
{
    struct Case { juce::String ip; ConsoleEmulator::Family family; const char* model; int port; int otherPort; bool xair; };
    const Case cases[] = {
        { loopbackAddress (1), ConsoleEmulator::Family::x32, "X32", 10023, 10024, false },
        { loopbackAddress (2), ConsoleEmulator::Family::xair, "XR18", 10024, 10023, true },
    };

    for (const auto& c : cases)
    {
        ConsoleEmulator console (c.ip, c.family, c.model);
        ASSERT_TRUE (console.isBound());
        // A silent emulator still records what it receives but does not answer, which holds the
        // link in the state where it does not yet know the port.
        console.setSilent (true);

        ConsoleLink link;
        Recorder r;
        r.attach (link);
        link.connect (c.ip);
        EXPECT_TRUE (link.connected);
        EXPECT_FALSE (link.responding);

        // Two messages to each of two ports make four datagrams.
        ASSERT_TRUE (console.waitForReceived (4, 2000));
        for (int port : { 10023, 10024 })
        {
            auto at = console.receivedAt (port);
            // Within a port the order matters too: the keep-alive comes first and the question
            // about the console second.
            ASSERT_EQ (at.size(), 2u) << c.ip << " port " << port;
            EXPECT_EQ (at[0].oscAddress, "/xremote");
            EXPECT_EQ (at[1].oscAddress, "/xinfo");
            EXPECT_EQ (at[0].bytes, ConsoleLink::makeOscQuery ("/xremote"));
        }

        // Answers must be on before the query goes out, and the four earlier datagrams are dropped
        // so that the "/xinfo" counts below start from zero.
        console.setSilent (false);
        console.clearReceived();
        link.sendQuery ("/xinfo");
        ASSERT_TRUE (pumpUntil ([&] { return link.responding; }, 2000)) << c.ip;
        // The port that answered fixes the family: 10023 for an X32, 10024 for an X Air.
        EXPECT_EQ (link.consolePort, c.port);
        EXPECT_EQ (link.isXAir, c.xair);
        ASSERT_EQ (r.connected.size(), 1u);
        // The copy sent to the other port is heard by a thread of its own and may be recorded
        // well after the answer: it must not be counted below.
        ASSERT_TRUE (pumpUntil ([&] { return console.countReceived ("/xinfo", c.otherPort) == 1; }, 2000)) << c.ip;

        // From here on the link knows its port, so what is recorded after this point must have
        // come to that port alone.
        console.clearReceived();
        link.sendQuery ("/-stat/selidx");
        link.sendInt ("/ch/01/preamp/invert", 1);
        // Both arrive at the family port; then a little longer, for anything sent elsewhere.
        ASSERT_TRUE (console.waitForReceived (2, 2000)) << c.ip;
        pumpFor (100);
        EXPECT_EQ (console.countReceived ("/-stat/selidx", c.port), 1) << c.ip;
        EXPECT_EQ (console.countReceived ("/ch/01/preamp/invert", c.port), 1) << c.ip;
        EXPECT_EQ (console.receivedAt (c.otherPort).size(), 0u) << c.ip;
    }
}

TEST_F (ConsoleConnectionTests, FirstReplyReportsTheConsoleWithTheAddressWeConnectedTo)
{
    ConsoleEmulator console (loopbackAddress (3), ConsoleEmulator::Family::x32);
    console.setInfo ("10.9.8.7", "FOH-X32", "X32 RACK", "4.06-8");

    ConsoleLink link;
    Recorder r;
    r.attach (link);
    link.connect (loopbackAddress (3));

    ASSERT_TRUE (pumpUntil ([&] { return ! r.connected.empty(); }, 2000));
    // The extra time would let a second report come in, so the count of one below means once and
    // not merely at least once.
    pumpFor (100);
    ASSERT_EQ (r.connected.size(), 1u);
    EXPECT_EQ (r.connected[0].ip, loopbackAddress (3));
    EXPECT_EQ (r.connected[0].name, "FOH-X32");
    EXPECT_EQ (r.connected[0].model, "X32 RACK");
    EXPECT_EQ (r.connected[0].version, "4.06-8");
    EXPECT_EQ (link.model, "X32 RACK");
    // The count follows the model from the answer: a RACK has 16 local preamps, where a plain X32
    // has 32.
    EXPECT_EQ (link.numLocalPreamps, 16);
    EXPECT_TRUE (link.responding);

    // On responding, the console state is asked for: 56 queries on an X32 family console.
    ASSERT_TRUE (pumpUntil ([&] { return console.countReceived ("/config/userrout/out/48") == 1; }, 2000));
}

// A pushed value proves that a console is there but carries neither name nor model, so both stay
// empty in the report. The family is still learnt, from the port the datagram came from.
TEST_F (ConsoleConnectionTests, PushedUpdateArrivingFirstReportsOnlyTheAddress)
{
    ConsoleEmulator console (loopbackAddress (4), ConsoleEmulator::Family::xair, "XR18");
    console.setSilent (true);

    ConsoleLink link;
    Recorder r;
    r.attach (link);
    link.connect (loopbackAddress (4));
    ASSERT_TRUE (console.waitForReceived (4, 2000));   // both ports, so the client is known

    // Silence holds back the answers only. A pushed value still goes out, to the client that the
    // emulator knows from the datagrams just received.
    console.pushValue ("/-stat/selidx", ConsoleEmulator::Value::integer (3));
    ASSERT_TRUE (pumpUntil ([&] { return ! r.connected.empty(); }, 2000));
    EXPECT_EQ (r.connected[0].ip, loopbackAddress (4));
    EXPECT_EQ (r.connected[0].name, juce::String());
    EXPECT_EQ (r.connected[0].model, juce::String());
    EXPECT_EQ (link.consolePort, 10024);
    EXPECT_TRUE (link.isXAir);
}

TEST_F (ConsoleConnectionTests, ReconnectForgetsTheConsoleFamilyAndReportsAgain)
{
    ConsoleEmulator console (loopbackAddress (5), ConsoleEmulator::Family::xair, "XR12");

    ConsoleLink link;
    Recorder r;
    r.attach (link);
    link.connect (loopbackAddress (5));
    ASSERT_TRUE (pumpUntil ([&] { return link.responding; }, 2000));
    EXPECT_TRUE (link.isXAir);
    EXPECT_EQ (link.numLocalPreamps, 12);

    // Silenced before the second connect, so that the cleared state can be checked before a new
    // answer fills it again.
    console.setSilent (true);
    link.connect (loopbackAddress (5));
    // Zero means that no port is known yet, so queries go to both ports again.
    EXPECT_EQ (link.consolePort, 0);
    EXPECT_FALSE (link.isXAir);
    EXPECT_FALSE (link.responding);
    EXPECT_EQ (link.model, "XR12") << "the model is kept until the console answers";
    EXPECT_EQ (link.numLocalPreamps, 12);

    console.setSilent (false);
    link.sendQuery ("/xinfo");
    // The first report belongs to the first connect. The second shows that a new connection is
    // reported even when the console is the same one.
    ASSERT_TRUE (pumpUntil ([&] { return r.connected.size() == 2; }, 2000));
    EXPECT_TRUE (link.isXAir);
}

TEST_F (ConsoleConnectionTests, DatagramsFromAnyOtherSenderAreIgnored)
{
    ConsoleEmulator console (loopbackAddress (6), ConsoleEmulator::Family::x32);
    console.setSilent (true);

    ConsoleLink link;
    Recorder r;
    r.attach (link);
    link.connect (loopbackAddress (6));
    ASSERT_TRUE (console.waitForReceived (4, 2000));   // both ports, so the client is known

    // The payload names the right console address, so only a check of the datagram's real sender
    // can tell it apart. Had it been accepted, the model would have become "XR18".
    const auto xinfo = ConsoleEmulator::encodeXinfo (loopbackAddress (6), "spoof", "XR18", "1");
    // Both known ports are tried, since a sender with the right port but another address must not
    // count as the console.
    console.sendFrom (loopbackAddress (106), 10023, xinfo);
    console.sendFrom (loopbackAddress (107), 10024, xinfo);
    pumpFor (300);
    EXPECT_TRUE (r.connected.empty());
    EXPECT_FALSE (link.responding);
    EXPECT_EQ (link.consolePort, 0);
    EXPECT_EQ (link.model, juce::String());

    // The console's own address from another port is the console, but teaches no family.
    console.sendFrom (loopbackAddress (6), 5555, ConsoleEmulator::encode ("/-stat/selidx", ConsoleEmulator::Value::integer (0)));
    ASSERT_TRUE (pumpUntil ([&] { return link.responding; }, 2000));
    EXPECT_EQ (link.consolePort, 0);
}

TEST_F (ConsoleConnectionTests, DatagramsOfAnEarlierConnectionNeverReachTheNextOne)
{
    ConsoleEmulator first (loopbackAddress (7), ConsoleEmulator::Family::x32);
    ConsoleEmulator second (loopbackAddress (8), ConsoleEmulator::Family::x32);
    second.setSilent (true);

    ConsoleLink link;
    Recorder r;
    r.attach (link);
    link.connect (loopbackAddress (7));

    // Let the first console's answer reach the message queue, but do not deliver it yet.
    ASSERT_TRUE (first.waitForReceived (4, 2000));
    juce::Thread::sleep (300);

    // The message queue has not run since the first connect, so the first console's answers are
    // still waiting in it when the link changes over. The pump that follows delivers them to a
    // link that now belongs to the second console.
    link.connect (loopbackAddress (8));
    pumpFor (300);
    // The second console is silent, so a report or a model here could only have come from the
    // first.
    EXPECT_TRUE (r.connected.empty());
    EXPECT_FALSE (link.responding);
    EXPECT_EQ (link.model, juce::String());
}

TEST_F (ConsoleConnectionTests, DestroyingTheLinkDropsQueuedDatagrams)
{
    ConsoleEmulator console (loopbackAddress (9), ConsoleEmulator::Family::x32);
    // The counter is shared with the callbacks because it must outlive the link and still be
    // readable after the block.
    auto calls = std::make_shared<int> (0);

    {
        ConsoleLink link;
        link.onConnected = [calls] (const ConsoleLink::ConsoleInfo&) { ++*calls; };
        link.onStatus = [calls] (const juce::String&) { ++*calls; };
        link.connect (loopbackAddress (9));
        ASSERT_TRUE (console.waitForReceived (4, 2000));
        for (int i = 0; i < 20; ++i)
            console.pushValue ("/-stat/selidx", ConsoleEmulator::Value::integer (i));
        // Sleeping instead of pumping lets the datagrams pile up in the queue undelivered, so that
        // the link is destroyed while they wait.
        juce::Thread::sleep (300);
    }

    // Now the queue runs without the link. A message that still tried to use it would touch a
    // destroyed object.
    pumpFor (300);
    EXPECT_EQ (*calls, 0);
}

// A refusal comes before anything changes: a link that never connected sends nothing, and a
// working one keeps its console, its caches and its socket.
TEST_F (ConsoleConnectionTests, RefusedAddressesAreReportedAndChangeNothing)
{
    ConsoleEmulator console (loopbackAddress (10), ConsoleEmulator::Family::x32);
    // Gives the emulator known values, so that the cached gain can be compared with presetGain
    // below.
    console.loadPresetState();

    // One kind of refusal each: the unspecified, the broadcast and a multicast address, a host
    // name, nothing at all, a number with a leading zero, and a number above 255.
    const char* refused[] = { "0.0.0.0", "255.255.255.255", "224.0.0.251", "console.local", "", "127.0.10.010",
                              "192.168.1.300" };

    for (int english : { 0, 1 })
    {
        useEnglish = english;
        const auto expected = [&] (const char* ip)
        {
            return english == 1 ? "Not a valid console address: " + juce::String (ip)
                                : juce::String::fromUTF8 ("Direcci\xc3\xb3n de consola no v\xc3\xa1lida: ") + ip;
        };

        ConsoleLink working;
        Recorder w;
        w.attach (working);
        working.connect (loopbackAddress (10));
        ASSERT_TRUE (pumpUntil ([&] { return working.responding; }, 2000));
        working.requestChannelValues (1);
        // An unknown gain reads as -1. The cache has to be filled before the refusals, or there
        // would be nothing to show that they left it alone.
        ASSERT_TRUE (pumpUntil ([&] { return working.getGain (0) >= 0.0f; }, 2000));
        // The port the emulator sees the client at. Should a refusal close and reopen the socket,
        // this number would normally change.
        const auto clientPort = console.clientPort();

        for (auto* ip : refused)
        {
            SCOPED_TRACE (ip);

            ConsoleLink idle;
            Recorder r;
            r.attach (idle);
            idle.connect (ip);
            EXPECT_FALSE (idle.connected);
            EXPECT_TRUE (idle.consoleIp.isEmpty());
            ASSERT_EQ (r.statuses.size(), 1u);
            EXPECT_EQ (r.statuses[0].second, expected (ip));

            // The working link lives through the whole list, so its statuses are cleared to leave
            // just the one for this address.
            w.statuses.clear();
            working.connect (ip);
            ASSERT_EQ (w.statuses.size(), 1u);
            EXPECT_EQ (w.statuses[0].second, expected (ip));
            EXPECT_TRUE (working.connected);
            EXPECT_TRUE (working.responding);
            EXPECT_EQ (working.consoleIp, loopbackAddress (10));
            EXPECT_EQ (working.consolePort, 10023);
            EXPECT_FLOAT_EQ (working.getGain (0), ConsoleEmulator::presetGain (0));

            console.clearReceived();
            // The idle link's message must go nowhere. The working link's query, sent after it, is
            // a marker: once that has arrived, a stray message has had its time too, with 50 ms to
            // spare.
            idle.sendInt ("/ch/01/preamp/invert", 1);
            working.sendQuery ("/-stat/selidx");
            ASSERT_TRUE (pumpUntil ([&] { return console.countReceived ("/-stat/selidx", 10023) == 1; }, 2000));
            pumpFor (50);
            EXPECT_EQ (console.countReceived ("/ch/01/preamp/invert"), 0);
            EXPECT_EQ (console.clientPort(), clientPort) << "the same socket";
        }

        pumpFor (100);
        // The one report is that of the first connection. A refusal that reconnected the link
        // would have added another.
        EXPECT_EQ (w.connected.size(), 1u) << "never connected anew";
    }
}

#if ! JUCE_WINDOWS
// Takes every file descriptor through a per-process limit, which Windows does not have.
TEST_F (ConsoleConnectionTests, FailedBindIsReportedInTheCurrentLanguage)
{
#if defined (TEMBRA_SANITIZED)
    // The sanitizers' own checks need file descriptors, which this test takes away.
    GTEST_SKIP() << "not under the sanitizers";
#endif
    for (int english : { 0, 1 })
    {
        useEnglish = english;
        ConsoleLink link;
        Recorder r;
        r.attach (link);

        // With every file descriptor taken, the socket cannot be opened.
        rlimit old {};
        getrlimit (RLIMIT_NOFILE, &old);
        rlimit tight = old;
        // A low limit keeps the loop below short: it has at most 256 descriptors to use up.
        tight.rlim_cur = 256;
        ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &tight), 0);
        std::vector<int> taken;
        // Each dup takes one more free descriptor until it fails with -1, which is the state in
        // which connect must try to open its socket.
        for (int fd; (fd = dup (0)) >= 0;)
            taken.push_back (fd);
        link.connect (loopbackAddress (11));
        // The descriptors and the old limit are given back before the first check, because an
        // ASSERT that failed earlier would leave the process without them.
        for (int fd : taken)
            close (fd);
        setrlimit (RLIMIT_NOFILE, &old);

        EXPECT_FALSE (link.connected);
        ASSERT_EQ (r.statuses.size(), 1u);
        EXPECT_EQ (r.statuses[0].second, english == 1 ? juce::String ("Could not open the network connection.")
                                                       : juce::String::fromUTF8 ("No se pudo abrir la conexi\xc3\xb3n de red."));
    }
}
#endif

// The time-outs need real seconds: each case runs in a process of its own, so these overlap.
TEST_F (ConsoleConnectionTests, SilentConsoleIsReportedAboutEverySixSecondsAndStillQueried)
{
    useEnglish = 1;
    ConsoleEmulator console (loopbackAddress (12), ConsoleEmulator::Family::x32);
    console.setSilent (true);

    ConsoleLink link;
    Recorder r;
    r.attach (link);
    const auto start = juce::Time::getMillisecondCounter();
    link.connect (loopbackAddress (12));

    // The second report is due at about 12 s, so 14 s leaves some room for a slow machine.
    ASSERT_TRUE (pumpUntil ([&] { return r.statuses.size() >= 2; }, 14000));
    const auto first = (int) (r.statuses[0].first - start);
    const auto second = (int) (r.statuses[1].first - start);
    // The link ticks every 3 s and reports on the second silent tick, hence 6000 ms and then 12000
    // ms. The tolerance is wider for the second, as delays add up.
    EXPECT_NEAR (first, 6000, 600);
    EXPECT_NEAR (second, 12000, 900);
    EXPECT_EQ (r.statuses[0].second, "The console does not answer at " + loopbackAddress (12));
    EXPECT_EQ (r.statuses[1].second, r.statuses[0].second);
    // Silence does not end the connection: the link goes on asking, so a console switched on later
    // is still found.
    EXPECT_TRUE (link.connected);

    // Keep-alive on every tick, to both ports: at connect and at 3, 6, 9 and 12 s.
    pumpFor (200);
    // One at connect and four on the ticks make five. It is a lower bound, as the exact moment of
    // the last tick can vary.
    EXPECT_GE (countKeepAlives (console, 10023), 5);
    EXPECT_GE (countKeepAlives (console, 10024), 5);
    // As long as nothing has answered, each keep-alive is accompanied by an "/xinfo", so the two
    // counts agree.
    EXPECT_EQ (console.countReceived ("/xinfo", 10023), countKeepAlives (console, 10023));
}

TEST_F (ConsoleConnectionTests, ConsoleThatStopsAnsweringIsReportedAndComesBackByItself)
{
    useEnglish = 0;
    ConsoleEmulator console (loopbackAddress (13), ConsoleEmulator::Family::x32);

    ConsoleLink link;
    Recorder r;
    r.attach (link);
    link.connect (loopbackAddress (13));
    ASSERT_TRUE (pumpUntil ([&] { return link.responding; }, 2000));

    console.setSilent (true);
    const auto silentFrom = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&] { return ! r.statuses.empty(); }, 15000));
    // Measured from the moment of silence and not from connect, since the answers up to then count
    // as signs of life.
    const auto after = (int) (r.statuses[0].first - silentFrom);
    EXPECT_GT (after, 10000);
    // The limit of about 10 s is noticed on a 3 s tick, so the report can come as late as 13 s;
    // the rest is slack.
    EXPECT_LT (after, 13600);
    EXPECT_EQ (r.statuses[0].second, juce::String::fromUTF8 ("La consola dej\xc3\xb3 de responder"));
    EXPECT_FALSE (link.responding);

    console.setSilent (false);
    // Nobody calls connect here. The queries that go on during the silence get an answer again,
    // and 5 s is longer than one tick.
    ASSERT_TRUE (pumpUntil ([&] { return r.connected.size() == 2; }, 5000));
    EXPECT_TRUE (link.responding);
    // The return is told through onConnected, so the loss remains the only status.
    EXPECT_EQ (r.statuses.size(), 1u);
}
