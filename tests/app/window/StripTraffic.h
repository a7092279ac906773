#pragma once

// What the strip sent to an emulated console, decoded from the recorded datagrams.
#include "support/ConsoleEmulator.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace striptest
{
    // One recorded message with its first argument: type 0 for a query without arguments.
    struct Sent
    {
        juce::String address;
        char type = 0;
        int i = 0;
        float f = 0.0f;
        int toPort = 0;
    };

    inline size_t padded (size_t n) { return (n + 4) & ~(size_t) 3; }

    inline Sent decode (const testsupport::ConsoleEmulator::Datagram& d)
    {
        Sent s;
        s.address = d.oscAddress;
        s.toPort = d.toPort;
        const auto* bytes = static_cast<const unsigned char*> (d.bytes.getData());
        const size_t size = d.bytes.getSize();
        const size_t tagAt = padded (d.oscAddress.getNumBytesAsUTF8());
        if (tagAt + 8 > size || bytes[tagAt] != ',' || bytes[tagAt + 1] == 0)
            return s;

        s.type = (char) bytes[tagAt + 1];
        const size_t argAt = tagAt + 4;
        const juce::uint32 raw = ((juce::uint32) bytes[argAt] << 24) | ((juce::uint32) bytes[argAt + 1] << 16)
                               | ((juce::uint32) bytes[argAt + 2] << 8) | (juce::uint32) bytes[argAt + 3];
        s.i = (int) raw;
        std::memcpy (&s.f, &raw, 4);
        return s;
    }

    // Every message with an argument (a value set), in arrival order, from the console's own port.
    inline std::vector<Sent> setsReceived (const testsupport::ConsoleEmulator& console)
    {
        std::vector<Sent> sets;
        for (const auto& d : console.receivedAt (console.port()))
        {
            auto s = decode (d);
            if (s.type != 0)
                sets.push_back (s);
        }
        return sets;
    }

    inline std::vector<juce::String> queriesReceived (const testsupport::ConsoleEmulator& console)
    {
        std::vector<juce::String> queries;
        for (const auto& d : console.receivedAt (console.port()))
            if (decode (d).type == 0)
                queries.push_back (d.oscAddress);
        return queries;
    }

    // The knob as the console holds it: snapped to the 0.001 steps.
    inline double knobValue (float consoleGain)
    {
        return std::round ((double) consoleGain * 1000.0) / 1000.0;
    }
}
