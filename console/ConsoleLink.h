#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

// The client of one X32/M32 or X Air console over OSC/UDP: connection and keep-alive, the
// console's replies and the caches they fill, the mapping of channels to headamps, routing
// changes and the console search. Every public member runs on the message thread unless its
// comment says otherwise; callbacks always fire on the message thread.
class ConsoleLink final : private juce::Timer
{
public:
    // A console as its "/xinfo" reply describes it.
    struct ConsoleInfo
    {
        juce::String ip, name, model, version;
    };

    // One decoded reply: the address and at most its first argument.
    struct OscReply
    {
        enum class Type { none, integer, floating, string };

        juce::String address;
        Type type = Type::none;
        int intValue = 0;
        float floatValue = 0.0f;
        juce::String stringValue;
    };

    ConsoleLink();
    ~ConsoleLink() override;

    //==============================================================================
    // Callbacks, set once by the owner.
    std::function<void (const ConsoleInfo&)> onConnected;
    std::function<void (const juce::String&)> onStatus;
    std::function<void (const juce::Array<ConsoleInfo>&)> onConsolesFound;
    std::function<void (int channel, float gain)> onGainChanged;
    std::function<void (int channel, bool inverted)> onInvertChanged;
    std::function<void (int channel, bool on)> onPhantomChanged;
    std::function<void (int channel)> onChannelSelected;
    // A routing block 0-3 or a user output (-1) changed; -1 also when a later "/xinfo" names a
    // model with another count of local preamps, which moves where channels map as well.
    std::function<void (int block)> onRoutingChanged;
    std::function<void()> onXAirValuesChanged;

    //==============================================================================
    // Connection.

    // Ends the current connection and opens one to the console at a dotted IPv4 address; the
    // address connected to already keeps its socket. Only a numeric unicast address is
    // accepted: any other is refused before anything changes.
    // A refusal or a failed bind is reported through onStatus.
    void connect (const juce::String& ip);

    // What a refused address is reported as, in the current language.
    static juce::String invalidAddressText (const juce::String& ip);

    // Sends one datagram to the console: to both console ports until it has answered, then to
    // the port its first reply came from.
    void sendPacket (const juce::MemoryBlock& packet);

    void sendInt (const juce::String& address, int value);
    void sendFloat (const juce::String& address, float value);
    void sendQuery (const juce::String& address);

    // One datagram from the console.
    void handlePacket (const char* data, int size, int senderPort);

    //==============================================================================
    // Console state and values.
    void requestConsoleState();
    void requestChannelValues (int channel);
    void setGain (int channel, float value);
    void setPhantom (int channel, bool on);
    void setInvert (int channel, bool inverted);

    juce::String headampAddress (int headamp, const char* name) const;

    // The headamp index in a "/headamp/" address; on an X Air the number minus 1, and -1 when
    // it is not one of the mixer's local preamps.
    int parseHeadampIndex (const juce::String& address) const;

    float getGain (int headamp) const;
    int getPhantom (int headamp) const;
    juce::String getChannelName (int index) const;

    static bool isXAirModel (const juce::String& model);
    static int localPreampCountForModel (const juce::String& model);

    //==============================================================================
    // Channel-to-headamp mapping and routing.
    int getHeadampForChannel (int channel) const;
    int getChannelForHeadamp (int headamp) const;
    int getUserOutForChannel (int channel) const;
    bool isUserOutBlock (int block) const;
    static int firstHeadampOfSource (int source);

    int getCardRouting (int block) const;
    int getInRouting (int block) const;
    int getUserOut (int output) const;

    void setCardRouting (int block, int source);
    void setUserOut (int output, int source);

    static juce::String headampLabel (int headamp);
    static juce::String routingSourceName (int source);
    static juce::String userOutSourceName (int source);

    //==============================================================================
    // Console search.

    // Starts a search on a thread of its own unless one is running; onConsolesFound receives
    // the consoles found (possibly none) about 1.5 s later.
    void startDiscovery();

    //==============================================================================
    // Encoding and decoding. Static and free of any link, so a search that outlives its link
    // can use them; safe on any thread.
    static juce::MemoryBlock makeOscMessage (const juce::String& address, char typeCharacter,
                                             const juce::uint8 argumentBytes[4]);
    static juce::MemoryBlock makeOscQuery (const juce::String& address);
    static bool parseXinfoReply (const char* data, int size, ConsoleInfo& out);
    static bool decodeOscReply (const char* data, int size, OscReply& out);

    // Leading decimal digits as C's atol reads them, saturating at INT_MAX; 0 without digits.
    static int parseLeadingNumber (const juce::String& text);

    // True for a dotted-quad IPv4 unicast address (no 0.0.0.0/8, multicast or broadcast).
    static bool isUsableConsoleAddress (const juce::String& ip);

    //==============================================================================
    // What the owner reads directly.
    int consolePort = 0;
    bool isXAir = false;
    juce::String consoleIp;
    bool connected = false;
    bool responding = false;
    juce::uint32 lastReplyTime = 0;
    std::atomic<bool> discovering { false };
    int numLocalPreamps = 32;
    juce::String model;

    static constexpr int x32Port = 10023;
    static constexpr int xairPort = 10024;
    static constexpr int keepAliveMs = 3000;

    // A set is not answered by the console: this long after the last set of a value, the
    // value is asked again, so a set lost on the network shows as the console's real value.
    static constexpr int valueRequeryDelayMs = 500;

    // Enough for the few thousand datagrams of a scene recall to wait while the receive
    // thread is not scheduled.
    static constexpr int receiveBufferBytes = 4 * 1024 * 1024;

private:
    class Listener;
    class ValueRequery;

    // One datagram as the receive thread copied it.
    struct Received
    {
        juce::MemoryBlock bytes;
        int senderPort = 0;
    };

    // The local preamps of an X Air: never more than the 16 the largest one has, even while the
    // count still comes from an earlier console or from no model at all.
    int xairLocalPreamps() const;

    void timerCallback() override;
    void endConnection();
    void handleReply (const OscReply& reply);

    static void deliverPackets (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link,
                                juce::uint32 connection, std::vector<Received> datagrams);

    // Queries whose answer is still missing are asked again on every keep-alive tick.
    void sendStateQuery (const juce::String& address);
    void scheduleValueRequery (const juce::String& address);
    // Search thread: never touches the link, only hands it to the posted result.
    static void runDiscovery (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link);
    static void deliverDiscoveryResult (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link,
                                        juce::Array<ConsoleInfo> found);
    static void requeryRoutingBlock (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link,
                                     juce::String blockText);
    static void requeryUserOut (std::shared_ptr<std::atomic<bool>> aliveFlag, ConsoleLink* link,
                                juce::String address);

    std::unique_ptr<Listener> listener;
    std::unique_ptr<juce::DatagramSocket> socket;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    // Numbers each connection, so datagrams received for an earlier one are dropped.
    juce::uint32 connectionNumber = 0;

    std::set<juce::String> unansweredQueries;
    std::map<juce::String, std::unique_ptr<ValueRequery>> valueRequeries;

    int cardRouting[4] { 0, 1, 2, 3 };
    int inRouting[4] { 0, 1, 2, 3 };
    int userOuts[49];
    float headampGains[128];
    int headampPhantoms[128];
    juce::String channelNames[33];

    JUCE_DECLARE_NON_COPYABLE (ConsoleLink)
};
