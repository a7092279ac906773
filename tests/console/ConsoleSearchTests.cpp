// The console search broadcasts to the whole network. These tests run only inside a network
// namespace of their own (scripts/in-netns.sh) and refuse to run where any interface but
// loopback is up.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include "ConsoleLink.h"
#include "support/OnlyLoopback.h"
#include "support/ConsoleEmulator.h"
#include "support/MessagePump.h"

using testsupport::ConsoleEmulator;
using testsupport::onlyLoopbackIsUp;
using testsupport::pumpFor;
using testsupport::pumpUntil;

namespace
{
    // Serves as the bind address of the reflector's listening socket and as the destination that
    // queries() matches on, so copies sent to a console directly stay out of the broadcast counts.
    constexpr const char* limitedBroadcast = "255.255.255.255";


    // Every list the link delivers, with the time it arrived.
    struct SearchRecorder
    {
        std::vector<juce::Array<ConsoleLink::ConsoleInfo>> lists;
        std::vector<juce::uint32> times;

        // The callback keeps a pointer to this recorder, so the recorder must stay alive and in
        // place for as long as lists can be delivered. A handler set on the link earlier is
        // replaced.
        void attach (ConsoleLink& link)
        {
            link.onConsolesFound = [this] (const juce::Array<ConsoleLink::ConsoleInfo>& found)
            {
                lists.push_back (found);
                // Grows in step with lists, so times[i] belongs to lists[i]. It is the same
                // millisecond clock the tests read before startDiscovery(), which makes the
                // difference the length of a search.
                times.push_back (juce::Time::getMillisecondCounter());
            };
        }
    };

    // Sends back whatever it hears, as a device that reflects the search's own queries would,
    // and an "/xinfo" reply that lacks a string.
    class QueryReflector
    {
    public:
        explicit QueryReflector (const juce::String& address)
        {
            // Port reuse has to be set before the bind, since an emulated console listens for
            // broadcasts on the same port. The second socket is bound to the reflector's own
            // address so that its answers carry that address as their sender.
            bound = listen.setEnablePortReuse (true) && listen.bindToPort (ConsoleLink::x32Port, limitedBroadcast)
                 && answer.bindToPort (ConsoleLink::x32Port, address);

            // The thread starts only once both sockets are bound. Otherwise it stays unjoinable,
            // and the destructor's joinable() check skips it.
            if (bound)
                thread = std::thread ([this] { run(); });
        }

        ~QueryReflector()
        {
            // The loop sees the flag after one wait of at most 20 ms. The join must finish before
            // the members go, because run() uses both sockets and destroying a joinable
            // std::thread ends the process.
            stop = true;
            if (thread.joinable())
                thread.join();
        }

        bool bound = false;
        std::atomic<int> reflected { 0 };

    private:
        void run()
        {
            char buffer[2048];
            while (! stop)
            {
                // The short timeout is what lets the loop look at stop regularly on a quiet
                // network. A timeout (0) and an error (-1) both just go round again.
                if (listen.waitUntilReady (true, 20) != 1)
                    continue;

                juce::String from;
                int fromPort = 0;
                const int n = listen.read (buffer, (int) sizeof (buffer), false, from, fromPort);
                if (n <= 0)
                    continue;

                // Goes back unchanged to the port the query came from, so the search receives its
                // own "/xinfo" without arguments from a foreign address.
                answer.write (from, fromPort, buffer, n);

                auto shortInfo = ConsoleEmulator::encodeXinfo ("127.0.0.8", "short", "X32", "4.06");
                shortInfo.removeSection (5, 1);   // ",ssss" becomes ",sss"
                answer.write (from, fromPort, shortInfo.getData(), (int) shortInfo.getSize());
                // Raised once per datagram heard, after the answers to it were handed to the
                // socket. It is atomic because the test reads it while this thread is still
                // running.
                ++reflected;
            }
        }

        // Neither socket needs permission to broadcast: one only receives, the other sends to the
        // single address that asked.
        juce::DatagramSocket listen { false }, answer { false };
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    struct ConsoleSearchTests : ::testing::Test
    {
        // The check belongs in SetUp() because a fatal failure here makes GoogleTest skip the test
        // body, so no search is started and nothing is broadcast.
        void SetUp() override
        {
            ASSERT_TRUE (onlyLoopbackIsUp())
                << "refusing to broadcast: run these tests through scripts/in-netns.sh";
        }

        // A console that hears the search's broadcasts.
        std::unique_ptr<ConsoleEmulator> addConsole (const juce::String& ip, ConsoleEmulator::Family family,
                                                     const juce::String& model, const juce::String& name)
        {
            auto c = std::make_unique<ConsoleEmulator> (ip, family, model);
            // EXPECT rather than ASSERT, because the fatal macros return without a value and
            // cannot be used in a function that returns one. The console is therefore handed back
            // even when a bind failed, with the failure recorded.
            EXPECT_TRUE (c->isBound()) << ip;
            EXPECT_TRUE (c->listenForBroadcasts()) << ip;
            // By default the console reports the address it really has. A test that needs a
            // different one calls setInfo() again before the search.
            c->setInfo (ip, name, model, "4.06");
            return c;
        }

        static std::vector<ConsoleEmulator::Datagram> queries (const ConsoleEmulator& c, const juce::String& toAddress, int port)
        {
            std::vector<ConsoleEmulator::Datagram> out;
            for (auto& d : c.receivedAt (port))
                if (d.oscAddress == "/xinfo" && d.toAddress == toAddress)
                    out.push_back (d);
            return out;
        }

        // A search is three passes of about 500 ms each.
        static constexpr int searchTimeoutMs = 4000;
    };
}

// Checks one search from three sides: the list delivered, the datagrams that each console saw, and
// that no second list follows.
TEST_F (ConsoleSearchTests, FindsEveryConsoleOfBothFamiliesOnceWithTheSenderAddress)
{
    // 127.0.0.1 is also loopback's own broadcast address as the system lists it, so that console
    // hears each pass twice: once broadcast, once sent to it directly.
    std::vector<std::unique_ptr<ConsoleEmulator>> consoles;
    consoles.push_back (addConsole ("127.0.0.1", ConsoleEmulator::Family::x32, "X32", "FOH"));
    consoles.push_back (addConsole ("127.0.0.2", ConsoleEmulator::Family::x32, "M32R", "Monitors"));
    consoles.push_back (addConsole ("127.0.0.3", ConsoleEmulator::Family::xair, "XR18", "Stage box"));
    consoles.push_back (addConsole ("127.0.0.4", ConsoleEmulator::Family::xair, "XR12", "Side fill"));
    // What a console reports as its own address is not what the list shows.
    consoles[1]->setInfo ("192.168.1.40", "Monitors", "M32R", "4.06");

    ConsoleLink link;
    SearchRecorder r;
    r.attach (link);
    link.startDiscovery();
    // The flag must be up as soon as startDiscovery() returns, before any message has been pumped.
    EXPECT_TRUE (link.discovering.load());

    // Fatal on timeout, since front() on an empty vector is undefined.
    ASSERT_TRUE (pumpUntil ([&] { return ! r.lists.empty(); }, searchTimeoutMs));
    EXPECT_FALSE (link.discovering.load());

    const auto& found = r.lists.front();
    std::map<juce::String, ConsoleLink::ConsoleInfo> byIp;
    for (auto& c : found)
        byIp[c.ip] = c;

    EXPECT_EQ (found.size(), 4);
    EXPECT_EQ (byIp.size(), (size_t) found.size()) << "a console was listed twice";

    struct Expected { const char* ip; const char* name; const char* model; };
    const Expected expected[] = {
        { "127.0.0.1", "FOH", "X32" },
        { "127.0.0.2", "Monitors", "M32R" },
        { "127.0.0.3", "Stage box", "XR18" },
        { "127.0.0.4", "Side fill", "XR12" },
    };

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.ip);
        // Has to stop the test before the lookups below, as operator[] would insert an empty entry
        // for a missing address.
        ASSERT_EQ (byIp.count (e.ip), 1u);
        EXPECT_EQ (byIp[e.ip].name, e.name);
        EXPECT_EQ (byIp[e.ip].model, e.model);
        EXPECT_EQ (byIp[e.ip].version, "4.06");
    }

    // On the wire: each pass sends the query broadcast to both console ports, from one socket,
    // about 500 ms apart.
    for (auto& c : consoles)
    {
        SCOPED_TRACE (c->address().toStdString());
        // Both ports are checked on each console whatever its family, because the search cannot
        // know beforehand which family is out there.
        for (const int port : { ConsoleLink::x32Port, ConsoleLink::xairPort })
        {
            const auto sent = queries (*c, limitedBroadcast, port);
            // Fatal because the lines below index the three entries.
            ASSERT_EQ (sent.size(), 3u) << "port " << port;
            // The 50 ms below the nominal 500 allow for timer jitter. The times are unsigned, so
            // the difference holds even if the millisecond counter wraps between two passes.
            EXPECT_GE (sent[1].time - sent[0].time, 450u);
            EXPECT_GE (sent[2].time - sent[1].time, 450u);
            for (auto& d : sent)
                EXPECT_EQ (d.senderPort, sent[0].senderPort);
        }
    }

    // These directed copies come on top of the three broadcasts per port counted above, yet the
    // console was listed once.
    EXPECT_EQ (queries (*consoles[0], "127.0.0.1", ConsoleLink::x32Port).size(), 3u);
    EXPECT_EQ (queries (*consoles[0], "127.0.0.1", ConsoleLink::xairPort).size(), 3u);

    // Leaves time for a late second list to show up before the count is taken.
    pumpFor (300);
    EXPECT_EQ (r.lists.size(), 1u);
}

TEST_F (ConsoleSearchTests, ItsOwnQueriesAndIncompleteRepliesAreNotListed)
{
    QueryReflector reflector ("127.0.0.9");
    ASSERT_TRUE (reflector.bound);
    auto console = addConsole ("127.0.0.5", ConsoleEmulator::Family::x32, "X32", "FOH");

    ConsoleLink link;
    SearchRecorder r;
    r.attach (link);
    link.startDiscovery();

    ASSERT_TRUE (pumpUntil ([&] { return ! r.lists.empty(); }, searchTimeoutMs));
    // One reflected query per pass is the least that proves the reflector was heard throughout the
    // search.
    EXPECT_GE (reflector.reflected.load(), 3);
    ASSERT_EQ (r.lists.front().size(), 1);
    EXPECT_EQ (r.lists.front()[0].ip, "127.0.0.5");
}

TEST_F (ConsoleSearchTests, WithoutConsolesAnEmptyListArrivesAfterAboutOneAndAHalfSeconds)
{
    ConsoleLink link;
    SearchRecorder r;
    r.attach (link);

    // Read before the start, so the time the search needs to get going counts as well. Three
    // passes of 500 ms make 1500. The lower bound leaves 50 ms for jitter, the upper one a second
    // for a busy machine.
    const auto start = juce::Time::getMillisecondCounter();
    link.startDiscovery();

    ASSERT_TRUE (pumpUntil ([&] { return ! r.lists.empty(); }, searchTimeoutMs));
    EXPECT_TRUE (r.lists.front().isEmpty());
    EXPECT_FALSE (link.discovering.load());

    const auto elapsed = r.times.front() - start;
    EXPECT_GE (elapsed, 1450u);
    EXPECT_LE (elapsed, 2500u);
}

TEST_F (ConsoleSearchTests, StartingAgainWhileSearchingGivesOneSearchAndOneList)
{
    auto console = addConsole ("127.0.0.6", ConsoleEmulator::Family::xair, "XR18", "Rack");

    ConsoleLink link;
    SearchRecorder r;
    r.attach (link);

    link.startDiscovery();
    link.startDiscovery();
    // Puts the third call in the middle of the first pass, while the second came right after the
    // first.
    pumpFor (300);
    link.startDiscovery();

    ASSERT_TRUE (pumpUntil ([&] { return ! r.lists.empty(); }, searchTimeoutMs));
    EXPECT_FALSE (link.discovering.load());
    // A search begun by the third call would deliver about 300 ms after the first one, well inside
    // this wait. One queued to run afterwards would need some 1500 ms for its list, but its passes
    // would push the query count below past three.
    pumpFor (1200);

    ASSERT_EQ (r.lists.size(), 1u);
    ASSERT_EQ (r.lists.front().size(), 1);
    EXPECT_EQ (r.lists.front()[0].ip, "127.0.0.6");
    EXPECT_EQ (queries (*console, limitedBroadcast, ConsoleLink::xairPort).size(), 3u);
}

TEST_F (ConsoleSearchTests, AResultForADestroyedLinkIsDropped)
{
    auto console = addConsole ("127.0.0.7", ConsoleEmulator::Family::x32, "X32", "FOH");

    // Declared before the link and captured by reference, so it outlives any callback.
    int delivered = 0;
    auto link = std::make_unique<ConsoleLink>();
    link->onConsolesFound = [&delivered] (const juce::Array<ConsoleLink::ConsoleInfo>&) { ++delivered; };
    link->startDiscovery();

    // Waiting for the first query makes sure the link is destroyed while its search is running,
    // not before it began.
    ASSERT_TRUE (pumpUntil ([&] { return console->countReceived ("/xinfo") > 0; }, 1000));
    link.reset();

    // Let the search finish its passes and post its result.
    ASSERT_TRUE (pumpUntil ([&] { return queries (*console, limitedBroadcast, ConsoleLink::x32Port).size() == 3; },
                            searchTimeoutMs));
    // Covers the roughly 500 ms that the last pass still listens, plus time for a posted result to
    // reach the message thread.
    pumpFor (900);
    EXPECT_EQ (delivered, 0);
}

TEST_F (ConsoleSearchTests, ASearchThatCannotStartEndsAtOnceWithAnEmptyList)
{
    auto console = addConsole ("127.0.0.8", ConsoleEmulator::Family::x32, "X32", "FOH");

    ConsoleLink link;
    SearchRecorder r;
    r.attach (link);

    // A default thread stack larger than the address space makes every new thread fail.
    pthread_attr_t saved;
    // The default attributes apply to the whole process, so they are saved here and put back right
    // after the start.
    ASSERT_EQ (pthread_getattr_default_np (&saved), 0);
    pthread_attr_t huge;
    pthread_attr_init (&huge);
    // The cast comes before the shift because 1 << 50 would overflow an int. The result, 2^50
    // bytes, is 1 PiB, while a usual 64-bit Linux process can address 128 TiB.
    ASSERT_EQ (pthread_attr_setstacksize (&huge, (size_t) 1 << 50), 0);
    ASSERT_EQ (pthread_setattr_default_np (&huge), 0);

    const auto start = juce::Time::getMillisecondCounter();
    link.startDiscovery();

    // Restored before pumping, so that threads started later get a normal stack. No fatal
    // assertion may stand between the change and this line: it would return and leave the huge
    // size to the tests that follow.
    pthread_setattr_default_np (&saved);
    pthread_attr_destroy (&huge);
    pthread_attr_destroy (&saved);

    ASSERT_TRUE (pumpUntil ([&] { return ! r.lists.empty(); }, searchTimeoutMs));
    // Less than the length of a single pass, so the list cannot come from a search that ran.
    EXPECT_LT (r.times.front() - start, 500u);
    EXPECT_TRUE (r.lists.front().isEmpty());
    EXPECT_FALSE (link.discovering.load());
    EXPECT_EQ (console->countReceived ("/xinfo"), 0);

    // The link is not left searching: the next search runs.
    link.startDiscovery();
    // Waits for the second list, since the empty one from the failed start is still the first
    // entry.
    ASSERT_TRUE (pumpUntil ([&] { return r.lists.size() == 2; }, searchTimeoutMs));
    ASSERT_EQ (r.lists.back().size(), 1);
    EXPECT_EQ (r.lists.back()[0].ip, "127.0.0.8");
}
