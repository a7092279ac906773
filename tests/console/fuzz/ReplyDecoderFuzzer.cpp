// libFuzzer target: arbitrary datagrams through the reply decoder and the reply rules of a link
// of each console family, whose caches carry over from one input to the next.
#include "ConsoleLink.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static ConsoleLink x32, xair;

    const auto* bytes = reinterpret_cast<const char*> (data);
    const int length = (int) juce::jmin (size, (size_t) 4096);

    ConsoleLink::OscReply reply;
    ConsoleLink::decodeOscReply (bytes, length, reply);
    ConsoleLink::ConsoleInfo info;
    ConsoleLink::parseXinfoReply (bytes, length, info);

    x32.handlePacket (bytes, length, ConsoleLink::x32Port);
    xair.handlePacket (bytes, length, ConsoleLink::xairPort);

    // The mapping reads the caches the replies wrote.
    for (auto* link : { &x32, &xair })
        for (int channel = 0; channel <= 33; ++channel)
            link->getChannelForHeadamp (link->getHeadampForChannel (channel));

    return 0;
}
