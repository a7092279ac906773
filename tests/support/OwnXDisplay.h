#pragma once

namespace testsupport
{
    // Starts an Xvfb of this process's own on the first free display of [first, last] and points
    // DISPLAY at it; it ends when the process does. Call before the first window is made (JUCE
    // opens its display once). Returns the display number, or -1 when none could be started.
    // Message thread.
    int useOwnXDisplay (int first, int last, const char* extraArguments = nullptr);
}
