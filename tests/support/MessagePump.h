#pragma once

#include <functional>

namespace testsupport
{
    // Runs the message loop on the calling (message) thread until the condition holds or the
    // time runs out; returns the condition's last value.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs);

    // Runs the message loop for the given time.
    void pumpFor (int milliseconds);
}
