/*
 * Receiver threads read UDP datagrams from the sockets and hand them to onDatagram, which logs
 * them and, for the family port, updates the value table or picks an answer. Answers, pushes and
 * surface changes leave through familySocket, so a client sees them come from the console's own
 * address and port. The log, values, settings, last client and subscriptions are shared between
 * those threads and the test's thread, and are guarded by lock. Writes to familySocket are guarded
 * separately by writeLock. Neither mutex is recursive, so code that calls a locking getter must
 * have released lock first.
 */
#include "ConsoleEmulator.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

namespace testsupport
{
    namespace
    {
        // How long a console serves a subscriber after its last "/xremote".
        constexpr juce::uint32 subscriptionMs = 10000;

        // Written independently of the link's encoder, so the tests check one against the other.
        void appendPadded (juce::MemoryBlock& out, const juce::String& text)
        {
            const auto* utf8 = text.toRawUTF8();
            const auto n = std::strlen (utf8);
            out.append (utf8, n);
            const char zeros[4] {};
            // Adds one to four zeros, so the text is terminated even when its length is already a
            // multiple of four. "/xinfo" (6 bytes) gets 2 and fills 8; a 4-byte text gets 4 and
            // also fills 8.
            out.append (zeros, 4 - n % 4);
        }

        // Shifts give the same byte order on any host: 0x01020304 is appended as 01 02 03 04.
        void appendBigEndian (juce::MemoryBlock& out, juce::uint32 v)
        {
            const juce::uint8 b[4] { (juce::uint8) (v >> 24), (juce::uint8) (v >> 16), (juce::uint8) (v >> 8), (juce::uint8) v };
            out.append (b, 4);
        }

        // What parse found in one datagram. Only the first argument is kept, and hasArgument is
        // what tells a set from a query in onDatagram.
        struct Parsed
        {
            juce::String address;
            juce::String typeTag;
            ConsoleEmulator::Value value;
            bool hasArgument = false;
        };

        // False only when the address has no terminating NUL within the datagram. A missing type
        // tag, an empty one or an unhandled type still returns true with hasArgument false, so
        // onDatagram treats the datagram as a query.
        bool parse (const char* data, int size, Parsed& p)
        {
            // Reads the text at offset and returns where the next field starts, or -1 when no NUL
            // comes before the end. For "/xinfo" at 0 the NUL is at 6, and (6 / 4 + 1) * 4 gives
            // 8. The result can lie past size when the padding was cut short, so callers compare
            // it with size before reading there.
            auto stringAt = [&] (int offset, juce::String& out) -> int
            {
                for (int i = offset; i < size; ++i)
                    if (data[i] == 0)
                    {
                        out = juce::String::fromUTF8 (data + offset, i - offset);
                        return offset + ((i - offset) / 4 + 1) * 4;
                    }
                return -1;
            };

            const int tagAt = stringAt (0, p.address);
            // An address that fills the whole datagram is a valid query without a type tag; only
            // -1 counts as a failure.
            if (tagAt < 0 || tagAt >= size)
                return tagAt >= 0;

            const int argAt = stringAt (tagAt, p.typeTag);
            if (argAt < 0 || p.typeTag.length() < 2)
                return true;

            // Index 0 of the tag is the comma, so the type of the first argument is at index 1.
            const char t = (char) p.typeTag[1];
            if ((t == 'i' || t == 'f') && argAt + 4 <= size)
            {
                const auto* b = reinterpret_cast<const juce::uint8*> (data + argAt);
                const juce::uint32 bits = ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3];
                p.value.type = t;
                // The same 32 bits are stored both ways and type tells which reading is meant: a
                // float 0.5 arrives as 3F 00 00 00, which leaves f at 0.5 and i at 0x3F000000.
                p.value.i = (int) bits;
                std::memcpy (&p.value.f, &bits, 4);
                p.hasArgument = true;
            }
            else if (t == 's' && argAt < size)
            {
                p.value.type = 's';
                stringAt (argAt, p.value.s);
                p.hasArgument = true;
            }

            return true;
        }
    }

    //==============================================================================
    class ConsoleEmulator::Receiver
    {
    public:
        Receiver (ConsoleEmulator& e, juce::DatagramSocket& s, int port, juce::String boundAddress)
            : thread ([this, &e, &s, port, boundAddress]
              {
                  char buffer[8192];
                  while (! stop.load())
                  {
                      // The 20 ms limit lets the loop look at stop regularly; a wait without limit
                      // would keep the destructor's join hanging on a quiet socket.
                      if (s.waitUntilReady (true, 20) != 1)
                          continue;
                      juce::String from;
                      int fromPort = 0;
                      const int n = s.read (buffer, (int) sizeof (buffer), false, from, fromPort);
                      if (n > 0)
                          e.onDatagram (port, boundAddress, buffer, n, from, fromPort);
                  }
              })
        {
        }

        ~Receiver()
        {
            stop = true;
            thread.join();
        }

    private:
        // Declared before thread because members are initialised in this order, and the new thread
        // reads stop at once.
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    //==============================================================================
    ConsoleEmulator::ConsoleEmulator (const juce::String& address, Family f, const juce::String& m)
        : ip (address), family (f), infoIp (address), infoName ("emulated"), infoModel (m), infoVersion ("4.06")
    {
        const int own = port();
        const int other = family == Family::x32 ? 10024 : 10023;

        familySocket = std::make_unique<juce::DatagramSocket> (false);
        otherSocket = std::make_unique<juce::DatagramSocket> (false);

        // Receivers start only when both ports are bound, so isBound can judge by familyReceiver
        // alone. They start in the constructor's body, when the members their threads use already
        // exist.
        if (familySocket->bindToPort (own, ip) && otherSocket->bindToPort (other, ip))
        {
            familyReceiver = std::make_unique<Receiver> (*this, *familySocket, own, ip);
            otherReceiver = std::make_unique<Receiver> (*this, *otherSocket, other, ip);
        }
    }

    ConsoleEmulator::~ConsoleEmulator()
    {
        // The threads must be joined before any member goes. Left to the implicit destruction, the
        // log, the table and the mutexes, which are declared after the receivers, would be
        // destroyed first while a thread could still be in onDatagram.
        familyReceiver.reset();
        otherReceiver.reset();
        broadcastReceivers.clear();
    }

    bool ConsoleEmulator::listenForBroadcasts()
    {
        // Every emulator binds the same broadcast addresses; with address reuse each of them
        // gets its own copy of every broadcast.
        for (const char* broadcast : { "255.255.255.255", "127.255.255.255" })
        {
            for (const int p : { 10023, 10024 })
            {
                auto s = std::make_unique<juce::DatagramSocket> (false);
                // Reuse has to be enabled before binding to have an effect on the bind. On a
                // failure the pairs already added keep listening until the emulator is destroyed.
                if (! s->setEnablePortReuse (true) || ! s->bindToPort (p, broadcast))
                    return false;

                broadcastReceivers.push_back (std::make_unique<Receiver> (*this, *s, p, broadcast));
                // Moving the pointer changes only the owner; the socket object stays where it is,
                // so the receiver's reference remains valid.
                broadcastSockets.push_back (std::move (s));
            }
        }

        return true;
    }

    bool ConsoleEmulator::isBound() const { return familyReceiver != nullptr; }
    int ConsoleEmulator::port() const     { return family == Family::x32 ? 10023 : 10024; }

    void ConsoleEmulator::setInfo (const juce::String& reportedIp, const juce::String& name,
                                   const juce::String& model, const juce::String& version)
    {
        std::lock_guard<std::mutex> g (lock);
        infoIp = reportedIp; infoName = name; infoModel = model; infoVersion = version;
    }

    void ConsoleEmulator::setSilent (bool s)      { std::lock_guard<std::mutex> g (lock); silent = s; }
    void ConsoleEmulator::setRefuseSets (bool r)  { std::lock_guard<std::mutex> g (lock); refuseSets = r; }

    void ConsoleEmulator::setLoss (double incomingFraction, double answerFraction, juce::uint32 seed)
    {
        std::lock_guard<std::mutex> g (lock);
        incomingLoss = incomingFraction;
        answerLoss = answerFraction;
        lossRandom.setSeed ((juce::int64) seed);
    }

    // Goes through setValue, so existing entries under other addresses stay in the table.
    // localPreamps matters only for the X Air family.
    void ConsoleEmulator::loadPresetState (int localPreamps)
    {
        // Zero-pads the numbers in the addresses: (1, 2) gives "01" and (0, 3) gives "000".
        auto digits = [] (int n, int width) { return juce::String (n).paddedLeft ('0', width); };

        if (family == Family::x32)
        {
            const char* blocks[] { "1-8", "9-16", "17-24", "25-32" };
            for (int b = 0; b < 4; ++b)
            {
                setValue (juce::String ("/config/routing/CARD/") + blocks[b], Value::integer (b));
                setValue (juce::String ("/config/routing/IN/") + blocks[b], Value::integer (b));
            }

            for (int n = 1; n <= 48; ++n)
                setValue ("/config/userrout/out/" + digits (n, 2), Value::integer (n));

            for (int h = 0; h < 128; ++h)
            {
                setValue ("/headamp/" + digits (h, 3) + "/gain", Value::floating (presetGain (h)));
                setValue ("/headamp/" + digits (h, 3) + "/phantom", Value::integer (presetPhantom (h)));
            }

            for (int c = 1; c <= 32; ++c)
                setValue ("/ch/" + digits (c, 2) + "/preamp/invert", Value::integer (presetInvert (c)));

            return;
        }

        for (int c = 1; c <= localPreamps; ++c)
        {
            // Addresses count headamps from 1 here while the preset functions count from 0:
            // "/headamp/02" takes index 1, so its gain is 2/256 and its phantom is 1.
            setValue ("/headamp/" + digits (c, 2) + "/gain", Value::floating (presetGain (c - 1)));
            setValue ("/headamp/" + digits (c, 2) + "/phantom", Value::integer (presetPhantom (c - 1)));
            setValue ("/ch/" + digits (c, 2) + "/config/name", Value::string (presetName (c)));
            setValue ("/ch/" + digits (c, 2) + "/preamp/invert", Value::integer (presetInvert (c)));
        }
    }

    void ConsoleEmulator::setValue (const juce::String& a, const Value& v)
    {
        std::lock_guard<std::mutex> g (lock);
        values[a] = v;
    }

    bool ConsoleEmulator::getValue (const juce::String& a, Value& v) const
    {
        std::lock_guard<std::mutex> g (lock);
        auto it = values.find (a);
        if (it == values.end())
            return false;
        v = it->second;
        return true;
    }

    // Returns a copy, so callers can go through it without the lock while receivers keep
    // appending.
    std::vector<ConsoleEmulator::Datagram> ConsoleEmulator::received() const
    {
        std::lock_guard<std::mutex> g (lock);
        return log;
    }

    std::vector<ConsoleEmulator::Datagram> ConsoleEmulator::receivedAt (int p) const
    {
        std::vector<Datagram> out;
        for (auto& d : received())
            if (d.toPort == p)
                out.push_back (d);
        return out;
    }

    // An atPort of 0 counts the address at both ports.
    int ConsoleEmulator::countReceived (const juce::String& a, int atPort) const
    {
        int n = 0;
        for (auto& d : received())
            if (d.oscAddress == a && (atPort == 0 || d.toPort == atPort))
                ++n;
        return n;
    }

    void ConsoleEmulator::clearReceived()
    {
        std::lock_guard<std::mutex> g (lock);
        log.clear();
    }

    // The count is the total in the log since the last clearReceived, over all ports, not the
    // number of new arrivals.
    bool ConsoleEmulator::waitForReceived (size_t count, int timeoutMs) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (received().size() < count)
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return false;
            juce::Thread::sleep (2);
        }
        return true;
    }

    juce::String ConsoleEmulator::clientIp() const { std::lock_guard<std::mutex> g (lock); return lastClientIp; }
    int ConsoleEmulator::clientPort() const        { std::lock_guard<std::mutex> g (lock); return lastClientPort; }

    // Runs on the receiver threads. The order of the checks matters: loss comes before recording,
    // recording before the port check, and sets before the silent check.
    void ConsoleEmulator::onDatagram (int atPort, const juce::String& atAddress, const char* data, int size,
                                      const juce::String& fromIp, int fromPort)
    {
        Parsed p;
        const bool parsed = parse (data, size, p);

        juce::MemoryBlock answer;
        {
            std::lock_guard<std::mutex> g (lock);

            // A lost datagram leaves no trace, not even in the log. The random number is drawn
            // only when a loss is set, so lossless traffic does not advance the seeded sequence.
            if (atPort == port() && incomingLoss > 0.0 && lossRandom.nextDouble() < incomingLoss)
                return;

            Datagram d;
            d.bytes = juce::MemoryBlock (data, (size_t) size);
            d.oscAddress = p.address;
            d.senderIp = fromIp;
            d.senderPort = fromPort;
            d.toPort = atPort;
            d.toAddress = atAddress;
            d.time = juce::Time::getMillisecondCounter();
            log.push_back (std::move (d));

            // Past this point only well-formed datagrams at the family port count. For an X32
            // emulator, one that arrives at 10024 is in the log but does not change the last
            // client, the values or the subscriptions.
            if (atPort != port() || ! parsed)
                return;

            lastClientIp = fromIp;
            lastClientPort = fromPort;

            // The time is taken from the log entry because d has been moved from.
            if (p.address == "/xremote")
                subscribe (fromIp, fromPort, log.back().time);

            // A set gets no answer and is not passed on to subscribers; changeOnSurface is what
            // sends to them. It is handled before the silent check, so a silent console still
            // stores sets.
            if (p.hasArgument)
            {
                if (! refuseSets)
                    values[p.address] = p.value;
                return;
            }

            if (silent)
                return;

            // An address that is not in the table leaves answer empty, and nothing is sent. This
            // is also how a plain "/xremote" ends, unless a value was stored under that address.
            if (p.address == "/xinfo")
                answer = encodeXinfo (infoIp, infoName, infoModel, infoVersion);
            else if (auto it = values.find (p.address); it != values.end())
                answer = encode (p.address, it->second);

            if (answerLoss > 0.0 && answer.getSize() > 0 && lossRandom.nextDouble() < answerLoss)
                return;
        }

        // Sent after the block has released lock, because reply calls clientIp and clientPort,
        // which take it again and would deadlock.
        if (answer.getSize() > 0)
            reply (answer);
    }

    void ConsoleEmulator::reply (const juce::MemoryBlock& datagram)
    {
        const auto toIp = clientIp();
        const auto toPort = clientPort();
        // Every receiver thread and the test's own thread reply through this one socket, and
        // DatagramSocket::write keeps the address it last looked up without a lock of its own.
        std::lock_guard<std::mutex> g (writeLock);
        familySocket->write (toIp, toPort, datagram.getData(), (int) datagram.getSize());
    }

    void ConsoleEmulator::push (const juce::MemoryBlock& datagram)
    {
        reply (datagram);
    }

    void ConsoleEmulator::pushValue (const juce::String& a, const Value& v)
    {
        push (encode (a, v));
    }

    // The caller holds lock. Expired entries are removed first so that their places are free for a
    // new sender: with four live clients an X32 turns a fifth away, but accepts it once one of
    // them was last renewed more than 10000 ms ago.
    void ConsoleEmulator::subscribe (const juce::String& fromIp, int fromPort, juce::uint32 now)
    {
        subscriptions.erase (std::remove_if (subscriptions.begin(), subscriptions.end(),
                                             [now] (const Subscription& s) { return now - s.renewed > subscriptionMs; }),
                             subscriptions.end());

        // A known client, matched by address and port, is renewed even when the console is full
        // and does not take a second place.
        for (auto& s : subscriptions)
            if (s.client.ip == fromIp && s.client.port == fromPort)
            {
                s.renewed = now;
                return;
            }

        const size_t capacity = family == Family::x32 ? 4 : 8;
        if (subscriptions.size() < capacity)
            subscriptions.push_back ({ { fromIp, fromPort }, now });
    }

    std::vector<ConsoleEmulator::Subscriber> ConsoleEmulator::liveSubscribers (juce::uint32 now) const
    {
        std::vector<Subscriber> live;
        // Filters again because expired entries stay in the list until the next "/xremote". The
        // unsigned difference stays right when the millisecond counter wraps, and exactly 10000 ms
        // still counts as live, as in subscribe.
        for (const auto& s : subscriptions)
            if (now - s.renewed <= subscriptionMs)
                live.push_back (s.client);
        return live;
    }

    std::vector<ConsoleEmulator::Subscriber> ConsoleEmulator::subscribers() const
    {
        std::lock_guard<std::mutex> g (lock);
        return liveSubscribers (juce::Time::getMillisecondCounter());
    }

    // Stores the value and picks the receivers under one hold of lock, then releases it before
    // writing, so that slow network calls do not hold up the receiver threads' access to the
    // table.
    void ConsoleEmulator::changeOnSurface (const juce::String& a, const Value& v)
    {
        std::vector<Subscriber> to;
        {
            std::lock_guard<std::mutex> g (lock);
            values[a] = v;
            to = liveSubscribers (juce::Time::getMillisecondCounter());
        }

        const auto datagram = encode (a, v);
        std::lock_guard<std::mutex> g (writeLock);
        for (const auto& client : to)
            familySocket->write (client.ip, client.port, datagram.getData(), (int) datagram.getSize());
    }

    void ConsoleEmulator::sendFrom (const juce::String& fromIp, int fromPort, const juce::MemoryBlock& datagram)
    {
        juce::DatagramSocket s (false);
        // Binding first is what makes the client see fromIp and fromPort as the sender. If that
        // address cannot be bound, nothing is sent.
        if (s.bindToPort (fromPort, fromIp))
            s.write (clientIp(), clientPort(), datagram.getData(), (int) datagram.getSize());
    }

    // Address, type tag and argument, each filling a multiple of four bytes. "/a" with the float
    // 0.5 becomes "/a" and two zeros, ",f" and two zeros, then 3F 00 00 00: 12 bytes.
    juce::MemoryBlock ConsoleEmulator::encode (const juce::String& a, const Value& v)
    {
        juce::MemoryBlock out;
        appendPadded (out, a);
        appendPadded (out, juce::String (",") + juce::String::charToString ((juce::juce_wchar) v.type));
        if (v.type == 'i')
            appendBigEndian (out, (juce::uint32) v.i);
        else if (v.type == 'f')
        {
            juce::uint32 bits;
            std::memcpy (&bits, &v.f, 4);
            appendBigEndian (out, bits);
        }
        else if (v.type == 's')
            appendPadded (out, v.s);
        return out;
    }

    // Written out by hand because encode handles a single argument. The four texts must follow in
    // this order: address, name, model, version.
    juce::MemoryBlock ConsoleEmulator::encodeXinfo (const juce::String& i, const juce::String& n,
                                                    const juce::String& m, const juce::String& v)
    {
        juce::MemoryBlock out;
        appendPadded (out, "/xinfo");
        appendPadded (out, ",ssss");
        appendPadded (out, i);
        appendPadded (out, n);
        appendPadded (out, m);
        appendPadded (out, v);
        return out;
    }
}
