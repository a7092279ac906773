#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace testsupport
{
    // A console on the loopback network for the tests: real UDP sockets bound to its own
    // address on both console ports. The port of its family (10023 for an X32/M32, 10024 for an
    // X Air) answers "/xinfo" and queries from a table of values and stores what it is sent;
    // the other port only records, as a real console ignores it. Every datagram is recorded.
    class ConsoleEmulator
    {
    public:
        enum class Family { x32, xair };

        struct Datagram
        {
            juce::MemoryBlock bytes;
            juce::String oscAddress;   // up to the first NUL
            juce::String senderIp;
            int senderPort = 0;
            int toPort = 0;            // the emulator port it arrived at
            juce::String toAddress;    // the address it was sent to: the emulator's own or a broadcast address
            juce::uint32 time = 0;     // juce::Time::getMillisecondCounter on arrival
        };

        // A typed OSC value.
        struct Value
        {
            char type = 0;             // 'i', 'f' or 's'
            int i = 0;
            float f = 0.0f;
            juce::String s;

            static Value integer (int v)              { Value x; x.type = 'i'; x.i = v; return x; }
            static Value floating (float v)           { Value x; x.type = 'f'; x.f = v; return x; }
            static Value string (const juce::String& v) { Value x; x.type = 's'; x.s = v; return x; }
        };

        ConsoleEmulator (const juce::String& address, Family family, const juce::String& model = "X32");
        ~ConsoleEmulator();

        bool isBound() const;
        const juce::String& address() const { return ip; }
        int port() const;

        // What "/xinfo" answers; the address inside the reply may differ from the real one.
        void setInfo (const juce::String& reportedIp, const juce::String& name,
                      const juce::String& model, const juce::String& version);

        // Also hears what is broadcast to both console ports (to 255.255.255.255 and to
        // 127.255.255.255), as a console on a network does, and answers from its own address.
        // Only inside a network namespace of the test's own: every such emulator there hears
        // every search. False when a broadcast address cannot be bound.
        bool listenForBroadcasts();

        // A silent console records but answers nothing.
        void setSilent (bool silent);

        // When refusing, sets are recorded but not stored, so queries keep the old value.
        void setRefuseSets (bool refuse);

        // A lossy network: that fraction of the datagrams sent to the family port never arrives
        // (not recorded, not stored, not answered), and that fraction of the answers to queries
        // is lost on the way back. Pushes are never lost. The same seed loses the same ones.
        void setLoss (double incomingFraction, double answerFraction, juce::uint32 seed = 1);

        // Fills the value table as a console of the family holds its state. X32/M32: card and
        // input routing blocks "1-8" to "25-32" from local inputs (sources 0-3), user outs
        // 01-48 from local inputs 1-32 and AES50-A 1-16 (sources 1-48), gain and phantom of
        // headamps 000-127 and the polarity of channels 01-32. X Air: gain and phantom of
        // headamps 01 to localPreamps, name and polarity of those channels.
        void loadPresetState (int localPreamps = 16);

        // The preset values, by headamp index (0-127) and channel (1-32).
        static float presetGain (int headamp)             { return (float) (headamp + 1) / 256.0f; }
        static int presetPhantom (int headamp)            { return headamp % 2; }
        static int presetInvert (int channel)             { return channel % 3 == 0 ? 1 : 0; }
        static juce::String presetName (int channel)      { return "Ch " + juce::String (channel); }

        void setValue (const juce::String& oscAddress, const Value& value);
        bool getValue (const juce::String& oscAddress, Value& value) const;

        std::vector<Datagram> received() const;
        std::vector<Datagram> receivedAt (int port) const;
        int countReceived (const juce::String& oscAddress, int atPort = 0) const;
        void clearReceived();

        // Waits (without pumping any message loop) until the count of datagrams is reached.
        bool waitForReceived (size_t count, int timeoutMs) const;

        // The last client that sent to the family port.
        juce::String clientIp() const;
        int clientPort() const;

        // Sends a datagram to the last client from the family port, as a subscribed console
        // pushes an update.
        void push (const juce::MemoryBlock& datagram);
        void pushValue (const juce::String& oscAddress, const Value& value);

        // "/xremote" at the family port subscribes its sender for ten seconds after its last
        // renewal. The console serves a few at once (an X32 four, an X Air eight) and turns any
        // other sender away while they last.
        struct Subscriber
        {
            juce::String ip;
            int port = 0;
        };
        std::vector<Subscriber> subscribers() const;   // those whose ten seconds still run

        // A change made on the console's own surface: stored, and sent to every subscriber.
        void changeOnSurface (const juce::String& oscAddress, const Value& value);

        // Sends a datagram to the last client from another address or port.
        void sendFrom (const juce::String& fromIp, int fromPort, const juce::MemoryBlock& datagram);

        static juce::MemoryBlock encode (const juce::String& oscAddress, const Value& value);
        static juce::MemoryBlock encodeXinfo (const juce::String& ip, const juce::String& name,
                                              const juce::String& model, const juce::String& version);

    private:
        class Receiver;

        void onDatagram (int atPort, const juce::String& atAddress, const char* data, int size,
                         const juce::String& fromIp, int fromPort);
        void reply (const juce::MemoryBlock& datagram);

        const juce::String ip;
        const Family family;
        std::unique_ptr<juce::DatagramSocket> familySocket, otherSocket;
        std::unique_ptr<Receiver> familyReceiver, otherReceiver;
        std::vector<std::unique_ptr<juce::DatagramSocket>> broadcastSockets;
        std::vector<std::unique_ptr<Receiver>> broadcastReceivers;

        std::mutex writeLock;      // held around each write to familySocket
        mutable std::mutex lock;
        std::vector<Datagram> log;
        std::map<juce::String, Value> values;
        juce::String infoIp, infoName, infoModel, infoVersion;
        bool silent = false;
        bool refuseSets = false;
        double incomingLoss = 0.0, answerLoss = 0.0;
        juce::Random lossRandom;
        juce::String lastClientIp;
        int lastClientPort = 0;

        struct Subscription
        {
            Subscriber client;
            juce::uint32 renewed = 0;
        };
        std::vector<Subscription> subscriptions;   // under lock
        void subscribe (const juce::String& fromIp, int fromPort, juce::uint32 now);
        std::vector<Subscriber> liveSubscribers (juce::uint32 now) const;   // under lock
    };
}
