// libFuzzer target: arbitrary datagrams through the reply decoder and the reply rules of a fresh
// link of each console family. An input may hold several datagrams, split at "####", so that a
// routing reply can change the mapping a later gain reply goes through. Every report the link
// makes is checked: a gain is finite and within 0-1, a channel is one of the link's 1-32.
#include "ConsoleLink.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    void check (bool ok)
    {
        if (! ok)
            __builtin_trap();
    }

    bool isChannel (int channel) { return channel >= 1 && channel <= 32; }

    void watch (ConsoleLink& link)
    {
        link.onGainChanged = [] (int channel, float gain)
        {
            check (isChannel (channel));
            check (std::isfinite (gain) && gain >= 0.0f && gain <= 1.0f);
        };
        link.onInvertChanged   = [] (int channel, bool) { check (isChannel (channel)); };
        link.onPhantomChanged  = [] (int channel, bool) { check (isChannel (channel)); };
        link.onChannelSelected = [] (int channel)       { check (isChannel (channel)); };
        link.onRoutingChanged  = [] (int block)         { check (block >= -1 && block <= 3); };
        link.onConnected       = [] (const ConsoleLink::ConsoleInfo&) {};
        link.onXAirValuesChanged = [] {};
    }

    std::vector<std::pair<const char*, int>> splitDatagrams (const char* data, size_t size)
    {
        std::vector<std::pair<const char*, int>> parts;
        size_t start = 0;

        for (size_t i = 0; i + 4 <= size; ++i)
        {
            if (std::memcmp (data + i, "####", 4) == 0)
            {
                parts.emplace_back (data + start, (int) (i - start));
                start = i + 4;
                i += 3;
            }
        }

        parts.emplace_back (data + start, (int) (size - start));
        return parts;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto* bytes = reinterpret_cast<const char*> (data);
    size = juce::jmin (size, (size_t) 65536);

    ConsoleLink x32, xair;
    watch (x32);
    watch (xair);

    for (auto [datagram, length] : splitDatagrams (bytes, size))
    {
        length = juce::jmin (length, 4096);

        // The decoder on exactly the datagram's bytes, so reading past it is seen.
        std::vector<char> exact (datagram, datagram + length);
        ConsoleLink::OscReply reply;
        ConsoleLink::decodeOscReply (exact.data(), length, reply);
        ConsoleLink::ConsoleInfo info;
        ConsoleLink::parseXinfoReply (exact.data(), length, info);

        x32.handlePacket (exact.data(), length, ConsoleLink::x32Port);
        xair.handlePacket (exact.data(), length, ConsoleLink::xairPort);
    }

    // The mapping reads the caches the replies wrote.
    for (auto* link : { &x32, &xair })
    {
        for (int channel = 0; channel <= 33; ++channel)
        {
            const int headamp = link->getHeadampForChannel (channel);
            check (headamp >= -1 && headamp <= 127);
            const int back = link->getChannelForHeadamp (headamp);
            check (back == 0 || isChannel (back));
            check (link->getGain (headamp) == -1.0f || (link->getGain (headamp) >= 0.0f && link->getGain (headamp) <= 1.0f));
        }
    }

    return 0;
}
