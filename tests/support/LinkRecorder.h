/*
 * Collects what a ConsoleLink reports through its callbacks, so that a test can drive the link and
 * then compare the lists.
 */
#pragma once

#include "ConsoleLink.h"

#include <utility>
#include <vector>

namespace testsupport
{
    // Records every report of a console link, in order of arrival, for the tests to assert on.
    struct LinkRecorder
    {
        std::vector<ConsoleLink::ConsoleInfo> connected;
        std::vector<juce::String> statuses;
        std::vector<std::pair<int, float>> gains;
        std::vector<std::pair<int, bool>> inverts;
        std::vector<std::pair<int, bool>> phantoms;
        std::vector<int> selected;
        std::vector<int> routing;
        int xairChanges = 0;

        // Sets the link's callbacks, taking the place of handlers set before. They hold a pointer
        // to this recorder, so it must stay at its address and outlive the link's last report.
        void attach (ConsoleLink& link)
        {
            link.onConnected = [this] (const ConsoleLink::ConsoleInfo& i) { connected.push_back (i); };
            link.onStatus = [this] (const juce::String& s) { statuses.push_back (s); };
            link.onGainChanged = [this] (int c, float g) { gains.emplace_back (c, g); };
            link.onInvertChanged = [this] (int c, bool on) { inverts.emplace_back (c, on); };
            link.onPhantomChanged = [this] (int c, bool on) { phantoms.emplace_back (c, on); };
            link.onChannelSelected = [this] (int c) { selected.push_back (c); };
            link.onRoutingChanged = [this] (int b) { routing.push_back (b); };
            link.onXAirValuesChanged = [this] { ++xairChanges; };
        }

        // Assigns into the same object, so callbacks from attach stay valid and go on filling the
        // emptied lists.
        void clear() { *this = LinkRecorder(); }
    };
}
