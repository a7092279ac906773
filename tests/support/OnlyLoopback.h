#pragma once

#include <juce_core/juce_core.h>

#include <ifaddrs.h>
#include <net/if.h>

namespace testsupport
{
    // Whether lo is the only interface up: true inside a network namespace of the test's own
    // (scripts/in-netns.sh), where a broadcast can reach nothing but this machine's loopback.
    // Tests that search by broadcast refuse to run otherwise.
    inline bool onlyLoopbackIsUp()
    {
        ifaddrs* list = nullptr;
        if (getifaddrs (&list) != 0)
            return false;

        bool onlyLoopback = true;
        for (auto* i = list; i != nullptr; i = i->ifa_next)
            if ((i->ifa_flags & IFF_UP) != 0 && juce::String (i->ifa_name) != "lo")
                onlyLoopback = false;

        freeifaddrs (list);
        return onlyLoopback;
    }
}
