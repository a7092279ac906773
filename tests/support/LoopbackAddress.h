#pragma once

#include <juce_core/juce_core.h>
#include <unistd.h>

namespace testsupport
{
    // A loopback address of this test process's own: 127.X.Y.n with X.Y taken from the process
    // id, so test processes running side by side (ctest -j, or another checkout's run) never
    // share an address and port. n (1-254) tells a test's peers apart.
    inline juce::String loopbackAddress (int n)
    {
        const auto pid = (unsigned) getpid();
        return "127." + juce::String (64 + (pid >> 8) % 128) + "." + juce::String (pid % 256) + "." + juce::String (n);
    }
}
