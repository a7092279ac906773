/*
 * Keeps JUCE messages flowing while a test waits, in slices of 5 ms so that the condition or clock
 * is checked often.
 */
#include "MessagePump.h"

#include <juce_events/juce_events.h>

namespace testsupport
{
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            // The clock is read after the condition, so one last look catches a change in between.
            if (juce::Time::getMillisecondCounter() >= end)
                return condition();

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    void pumpFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}
