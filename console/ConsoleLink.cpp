#include "ConsoleLink.h"
#include "Language.h"
#include "Utf8Text.h"

#include <climits>
#include <cstring>

#if JUCE_WINDOWS
 #include <winsock2.h>
#else
 #include <sys/socket.h>
#endif

//==============================================================================
// The receive thread of one connection. It only reads the socket and posts copies of the
// datagrams that come from the console's address; everything else is done on the message thread.
class ConsoleLink::Listener final : public juce::Thread
{
public:
    // The socket belongs to the link and is replaced or deleted only after this thread stopped.
    Listener (ConsoleLink& ownerLink, juce::String expectedSender, juce::uint32 connection)
        : juce::Thread ("TembraListener"),
          owner (ownerLink),
          consoleAddress (std::move (expectedSender)),
          connectionNumber (connection)
    {
    }

    // run() waits at most 200 ms for the socket, so it normally sees the exit request well within
    // these 500 ms.
    ~Listener() override { stopThread (500); }

    // Receive thread. Each wake-up takes every datagram already waiting, so a burst (a scene
    // recall pushes hundreds at once) is read as fast as it arrives and reaches the message
    // thread in order, in one posted call.
    void run() override
    {
        juce::HeapBlock<char> buffer (bufferSize);

        while (! threadShouldExit())
        {
            auto* s = owner.socket.get();
            if (s == nullptr)
                break;

            if (s->waitUntilReady (true, 200) != 1)
                continue;

            std::vector<Received> datagrams;

            for (;;)
            {
                juce::String senderIp;
                int senderPort = 0;
                const int bytes = s->read (buffer.get(), bufferSize, false, senderIp, senderPort);

                if (bytes <= 0)
                    break;

                // Only the console we connected to is listened to: a datagram from elsewhere on
                // the network must not count as a sign of life or touch the caches.
                if (senderIp != consoleAddress)
                    continue;

                datagrams.push_back ({ juce::MemoryBlock (buffer.get(), (size_t) bytes), senderPort });

                if (datagrams.size() >= maxBatch || threadShouldExit())
                    break;
            }

            if (datagrams.empty())
                continue;

            auto aliveFlag = owner.alive;
            auto* link = &owner;
            const auto connection = connectionNumber;

            juce::MessageManager::callAsync ([aliveFlag, link, connection, batch = std::move (datagrams)]() mutable
            {
                deliverPackets (std::move (aliveFlag), link, connection, std::move (batch));
            });
        }
    }

private:
    static constexpr int bufferSize = 4096;
    static constexpr size_t maxBatch = 512;

    ConsoleLink& owner;
    const juce::String consoleAddress;
    const juce::uint32 connectionNumber;
};

//==============================================================================
// Asks one value again a while after its last set; every set restarts it. Message thread.
class ConsoleLink::ValueRequery final : private juce::Timer
{
public:
    ValueRequery (ConsoleLink& ownerLink, juce::String valueAddress)
        : owner (ownerLink), address (std::move (valueAddress)) {}

    ~ValueRequery() override { stopTimer(); }

    void restart() { startTimer (valueRequeryDelayMs); }

private:
    void timerCallback() override
    {
        stopTimer();
        owner.sendStateQuery (address);
    }

    ConsoleLink& owner;
    const juce::String address;
};

//==============================================================================
namespace
{
    // A bigger receive buffer than the system's default; the system may give less (Linux caps
    // it at net.core.rmem_max unless the process may force it).
    void enlargeReceiveBuffer (juce::DatagramSocket& socket, int bytes)
    {
        const auto handle = socket.getRawSocketHandle();
        if (handle < 0)
            return;

       #if JUCE_WINDOWS
        setsockopt ((SOCKET) handle, SOL_SOCKET, SO_RCVBUF, (const char*) &bytes, sizeof (bytes));
       #else
        setsockopt (handle, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof (bytes));

        int granted = 0;
        socklen_t length = sizeof (granted);
        // Linux reports twice the size it was asked for, for its own bookkeeping.
        if (getsockopt (handle, SOL_SOCKET, SO_RCVBUF, &granted, &length) == 0 && granted / 2 < bytes)
        {
           #ifdef SO_RCVBUFFORCE
            setsockopt (handle, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof (bytes));
           #endif
        }
       #endif
    }

    void writeOscString (juce::MemoryOutputStream& out, const juce::String& text)
    {
        const auto* utf8 = text.toRawUTF8();
        // Counted in UTF-8 bytes, not characters, since the padding depends on bytes.
        const auto length = std::strlen (utf8);
        out.write (utf8, length);

        // Always 1 to 4 NULs, so the string ends on a multiple of four.
        const juce::uint8 zeros[4] {};
        // "/xinfo" has 6 bytes and gets 2 NULs; "/xremote" has 8 and gets 4, because the
        // terminator is needed even when the length already fits.
        out.write (zeros, 4 - (length % 4));
    }

    // Offset of the next OSC string after one of the given length.
    constexpr int paddedLength (int length) { return ((length + 4) / 4) * 4; }

    // Length of the NUL-terminated string at offset, or -1 when no NUL lies inside the datagram.
    int stringLengthAt (const char* data, int size, int offset)
    {
        // An offset equal to size fails too: a string expected just past the last byte is missing,
        // not empty.
        if (offset < 0 || offset >= size)
            return -1;

        // The search is limited to the bytes received, so an unterminated string cannot lead it
        // past the datagram.
        const void* nul = std::memchr (data + offset, 0, (size_t) (size - offset));
        return nul != nullptr ? (int) ((const char*) nul - (data + offset)) : -1;
    }

    juce::uint32 readBigEndian (const char* bytes)
    {
        // Plain char may be signed; a byte of 0x80 or more would then spread its sign into the
        // higher bits of the result.
        const auto* b = reinterpret_cast<const juce::uint8*> (bytes);
        return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | (juce::uint32) b[3];
    }
}

//==============================================================================
ConsoleLink::ConsoleLink()
{
    // In these three arrays -1 means that the console has not reported a value yet. User outputs
    // count from 1, so element 0 stays unused.
    std::fill (std::begin (userOuts), std::end (userOuts), -1);
    std::fill (std::begin (headampGains), std::end (headampGains), -1.0f);
    std::fill (std::begin (headampPhantoms), std::end (headampPhantoms), -1);
}

ConsoleLink::~ConsoleLink()
{
    // First of all, so that every posted packet, search result and re-query does nothing.
    alive->store (false);
    stopTimer();
    connected = false;

    // Members are destroyed in reverse order of declaration, so the socket goes before the
    // listener. The thread that reads it must have ended by then.
    if (listener != nullptr)
        listener->stopThread (500);
}

//==============================================================================
juce::MemoryBlock ConsoleLink::makeOscMessage (const juce::String& address, char typeCharacter,
                                               const juce::uint8 argumentBytes[4])
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    writeOscString (out, address);
    const char typeTag[4] { ',', typeCharacter, 0, 0 };
    // With one argument the tag is exactly four bytes, so it needs no further padding.
    // "/headamp/000/gain" has 17 bytes, padded to 20, which makes a message of 20 + 4 + 4 = 28
    // bytes.
    out.write (typeTag, 4);
    out.write (argumentBytes, 4);
    // Trims the block to the bytes written; the stream may have reserved more, and sendPacket()
    // sends the block's whole size.
    out.flush();
    return block;
}

juce::MemoryBlock ConsoleLink::makeOscQuery (const juce::String& address)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    writeOscString (out, address);
    // A lone comma is an empty type tag: the message carries no argument, which makes it a
    // question rather than a change.
    const char typeTag[4] { ',', 0, 0, 0 };
    out.write (typeTag, 4);
    out.flush();
    return block;
}

bool ConsoleLink::parseXinfoReply (const char* data, int size, ConsoleInfo& out)
{
    if (data == nullptr || size <= 0)
        return false;

    int offset = 0;
    // Reads one string and moves offset to the next one; it fails when no terminator lies inside
    // the datagram.
    auto next = [&] (juce::String& text)
    {
        const int length = stringLengthAt (data, size, offset);
        if (length < 0)
            return false;

        text = stringFromUtf8Bytes (data + offset, (size_t) length);
        // "/xinfo" has 6 bytes and takes 8, so the type tag starts at 8; ",ssss" has 5 and takes
        // 8, so the first argument starts at 16.
        offset += paddedLength (length);
        return true;
    };

    juce::String address, typeTag;
    if (! next (address) || address != "/xinfo")
        return false;

    if (! next (typeTag) || ! typeTag.startsWith (",ssss"))
        return false;

    // The order is that of the reply's arguments. If a later string is missing, out keeps the
    // fields already read, so it may be used only after a true result.
    return next (out.ip) && next (out.name) && next (out.model) && next (out.version);
}

// True means that the address and type tag are readable, not that there is a value: with no
// argument, or one of another type, type stays none.
bool ConsoleLink::decodeOscReply (const char* data, int size, OscReply& out)
{
    out = {};

    if (data == nullptr || size < 4 || data[0] != '/')
        return false;

    const int addressLength = stringLengthAt (data, size, 0);
    if (addressLength < 0)
        return false;

    out.address = stringFromUtf8Bytes (data, (size_t) addressLength);

    const int typeTagStart = paddedLength (addressLength);
    if (typeTagStart >= size || data[typeTagStart] != ',')
        return false;

    const int typeTagLength = stringLengthAt (data, size, typeTagStart);
    if (typeTagLength < 0)
        return false;

    const int argumentStart = typeTagStart + paddedLength (typeTagLength);
    // Equality is allowed, because a message without arguments ends right after its type tag.
    if (argumentStart > size)
        return false;

    if (typeTagLength < 2)
        return true;

    const char type = data[typeTagStart + 1];

    if (type == 's' && argumentStart < size)
    {
        const int length = stringLengthAt (data, size, argumentStart);
        // A string without a terminator is taken up to the end of the datagram instead of being
        // refused.
        const int end = length >= 0 ? length : size - argumentStart;
        out.type = OscReply::Type::string;
        out.stringValue = stringFromUtf8Bytes (data + argumentStart, (size_t) end);
    }
    else if ((type == 'i' || type == 'f') && size - argumentStart >= 4)
    {
        const auto bits = readBigEndian (data + argumentStart);

        if (type == 'i')
        {
            out.type = OscReply::Type::integer;
            out.intValue = (int) bits;
        }
        else
        {
            out.type = OscReply::Type::floating;
            // Copies the bit pattern without converting the number: the bytes 3F 00 00 00 become
            // 0.5.
            std::memcpy (&out.floatValue, &bits, sizeof (float));
        }
    }

    return true;
}

int ConsoleLink::parseLeadingNumber (const juce::String& text)
{
    long long value = 0;

    for (auto p = text.getCharPointer(); p.isDigit(); ++p)
    {
        value = value * 10 + (*p - '0');
        // Checked after each digit, so value is at most INT_MAX before the next multiplication and
        // long long cannot overflow.
        if (value > INT_MAX)
            return INT_MAX;
    }

    return (int) value;
}

bool ConsoleLink::isUsableConsoleAddress (const juce::String& ip)
{
    juce::StringArray parts;
    parts.addTokens (ip, ".", {});

    if (parts.size() != 4)
        return false;

    int octets[4] {};

    for (int i = 0; i < 4; ++i)
    {
        const auto& part = parts[i];
        // Leading zeros are refused: the system's resolver would read them as octal.
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly ("0123456789")
            || (part.length() > 1 && part[0] == '0'))
            return false;

        octets[i] = part.getIntValue();
        if (octets[i] > 255)
            return false;
    }

    // 0.x.x.x is "this network"; 224 and above are multicast, reserved and the broadcast address.
    return octets[0] != 0 && octets[0] < 224;
}

//==============================================================================
void ConsoleLink::sendInt (const juce::String& address, int value)
{
    // The unsigned copy makes the shifts well defined for negative values. OSC sends the highest
    // byte first, so 1 goes out as 00 00 00 01.
    const auto bits = (juce::uint32) value;
    const juce::uint8 bytes[4] { (juce::uint8) (bits >> 24), (juce::uint8) (bits >> 16),
                                 (juce::uint8) (bits >> 8), (juce::uint8) bits };
    sendPacket (makeOscMessage (address, 'i', bytes));
}

void ConsoleLink::sendFloat (const juce::String& address, float value)
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    const juce::uint8 bytes[4] { (juce::uint8) (bits >> 24), (juce::uint8) (bits >> 16),
                                 (juce::uint8) (bits >> 8), (juce::uint8) bits };
    sendPacket (makeOscMessage (address, 'f', bytes));
}

void ConsoleLink::sendQuery (const juce::String& address)
{
    sendPacket (makeOscQuery (address));
}

void ConsoleLink::sendStateQuery (const juce::String& address)
{
    unansweredQueries.insert (address);
    sendQuery (address);
}

void ConsoleLink::scheduleValueRequery (const juce::String& address)
{
    auto& requery = valueRequeries[address];
    if (requery == nullptr)
        requery = std::make_unique<ValueRequery> (*this, address);

    requery->restart();
}

void ConsoleLink::sendPacket (const juce::MemoryBlock& packet)
{
    // Without a socket or an address nothing is sent, so the callers need no check of their own.
    if (socket == nullptr || consoleIp.isEmpty())
        return;

    if (consolePort == 0 || consolePort == x32Port)
        socket->write (consoleIp, x32Port, packet.getData(), (int) packet.getSize());

    if (consolePort == 0 || consolePort == xairPort)
        socket->write (consoleIp, xairPort, packet.getData(), (int) packet.getSize());
}

//==============================================================================
void ConsoleLink::endConnection()
{
    connected = false;
    stopTimer();

    // run() uses the socket without a lock, so connect() must finish this step before it replaces
    // or resets the socket.
    if (listener != nullptr)
    {
        listener->stopThread (500);
        listener.reset();
    }
}

juce::String ConsoleLink::invalidAddressText (const juce::String& ip)
{
    return tr ("Direcci\xc3\xb3n de consola no v\xc3\xa1lida: ", "Not a valid console address: ") + ip;
}

void ConsoleLink::connect (const juce::String& ip)
{
    // No name look-ups on the message thread, and no broadcast or multicast targets: only a
    // numeric unicast address is a console. A typo must not cost the console that works, so a
    // refused address leaves the connection, its caches and its subscription as they were.
    if (! isUsableConsoleAddress (ip))
    {
        if (onStatus)
            onStatus (invalidAddressText (ip));
        return;
    }

    // The same console again keeps the socket and so its local port: the console then serves
    // one subscription of ours instead of one more for every connect until it turns us away.
    const bool sameConsole = connected && ip == consoleIp;

    ++connectionNumber;

    consolePort = 0;
    isXAir = false;
    std::fill (std::begin (headampGains), std::end (headampGains), -1.0f);
    std::fill (std::begin (headampPhantoms), std::end (headampPhantoms), -1);
    for (auto& name : channelNames)
        name = {};

    // What the previous console left unanswered or was about to be asked is not this one's.
    unansweredQueries.clear();
    valueRequeries.clear();

    endConnection();

    consoleIp = ip;

    if (! sameConsole)
    {
        socket = std::make_unique<juce::DatagramSocket> (false);

        if (! socket->bindToPort (0))
        {
            if (onStatus)
                onStatus (tr ("No se pudo abrir la conexi\xc3\xb3n de red.", "Could not open the network connection."));
            return;
        }

        enlargeReceiveBuffer (*socket, receiveBufferBytes);
    }

    listener = std::make_unique<Listener> (*this, consoleIp, connectionNumber);
    listener->startThread();

    connected = true;
    responding = false;
    lastReplyTime = juce::Time::getMillisecondCounter();

    startTimer (keepAliveMs);

    sendQuery ("/xremote");
    sendQuery ("/xinfo");
}

void ConsoleLink::timerCallback()
{
    if (! connected)
        return;

    sendQuery ("/xremote");
    sendQuery ("/xinfo");

    // A lost query or answer would leave a cache wrong for the whole show (a channel mapped to
    // another headamp): ask again what is still missing until the console has answered it all.
    if (responding)
        for (const auto& address : unansweredQueries)
            sendQuery (address);

    const auto now = juce::Time::getMillisecondCounter();
    const juce::uint32 limit = responding ? 10000 : 4000;

    if (now - lastReplyTime > limit)
    {
        const bool wasResponding = responding;
        responding = false;
        lastReplyTime = now;

        if (onStatus)
            onStatus (wasResponding ? tr ("La consola dej\xc3\xb3 de responder", "The console stopped responding")
                                    : tr ("La consola no responde en ", "The console does not answer at ") + consoleIp);
    }
}

void ConsoleLink::deliverPackets (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link,
                                  juce::uint32 connection, std::vector<Received> datagrams)
{
    for (const auto& d : datagrams)
    {
        // Checked for each one: a handler may destroy or reconnect the link.
        if (! aliveFlag->load() || link->connectionNumber != connection)
            return;

        link->handlePacket (static_cast<const char*> (d.bytes.getData()), (int) d.bytes.getSize(), d.senderPort);
    }
}

//==============================================================================
void ConsoleLink::handlePacket (const char* data, int size, int senderPort)
{
    if (data == nullptr || size < 4 || data[0] != '/')
        return;

    lastReplyTime = juce::Time::getMillisecondCounter();

    if (consolePort == 0 && (senderPort == x32Port || senderPort == xairPort))
    {
        consolePort = senderPort;
        isXAir = senderPort == xairPort;
    }

    ConsoleInfo info;
    if (parseXinfoReply (data, size, info))
    {
        const bool wasXAir = isXAir;
        const int previousPreamps = numLocalPreamps;

        model = info.model;
        isXAir = isXAir || isXAirModel (model);
        numLocalPreamps = localPreampCountForModel (model);

        if (! responding)
        {
            responding = true;
            info.ip = consoleIp;
            requestConsoleState();
            if (onConnected)
                onConnected (info);
        }
        else if ((isXAir != wasXAir || numLocalPreamps != previousPreamps) && onRoutingChanged)
        {
            // Another model than the one the link went by (an update came before the first
            // "/xinfo" answer, or another console answers at the address now): channels may
            // have gained or lost their headamps without any routing reply to say so.
            onRoutingChanged (-1);
        }

        return;
    }

    if (! responding)
    {
        responding = true;
        requestConsoleState();

        if (onConnected)
        {
            ConsoleInfo onlyAddress;
            onlyAddress.ip = consoleIp;
            onConnected (onlyAddress);
        }
    }

    OscReply reply;
    if (decodeOscReply (data, size, reply))
        handleReply (reply);
}
