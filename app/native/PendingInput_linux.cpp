// Linux: Xlib's queue of JUCE's connection, looked at without reading the connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "../PendingInput.h"

namespace
{
    // Input held back waits at most this long; the idle program wakes ten times a second for it.
    constexpr int lookEveryMs = 100;
}

PendingInputDispatcher::PendingInputDispatcher()
{
    startTimer (lookEveryMs);
}

PendingInputDispatcher::~PendingInputDispatcher()
{
    stopTimer();
}

void PendingInputDispatcher::timerCallback()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x11.xEventsQueued (display, QueuedAlready);
    }

    // What the connection's own callback does when it becomes readable: handle the whole queue.
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));
}
