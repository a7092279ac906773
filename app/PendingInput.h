#pragma once

#include <juce_events/juce_events.h>

// Input the window system has handed over that would wait unseen. On X11, JUCE reads input only
// when its connection becomes readable, but a request of JUCE's that waits for a reply on the
// message thread (the tooltip window asks where the pointer is several times a second) reads
// whatever input arrives meanwhile into Xlib's queue, where nothing looks until the server sends
// something else: a wheel notch or a click would wait for the next mouse move. While one of
// these lives, such input is handled within 100 ms. On Windows it does nothing. Message thread.
class PendingInputDispatcher final : private juce::Timer
{
public:
    PendingInputDispatcher();
    ~PendingInputDispatcher() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (PendingInputDispatcher)
};
