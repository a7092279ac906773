#pragma once

#include "ExternalOpener.h"

#include <vector>

namespace windowtest
{
    // Stands in for the system's opener while it lives: records what the window would have
    // handed to another program and launches nothing.
    struct RecordingOpener
    {
        struct Opened
        {
            externalopen::Kind kind;
            juce::String target;
        };

        RecordingOpener()
        {
            externalopen::replaceForTests ([this] (externalopen::Kind kind, const juce::String& target)
            {
                opened.push_back ({ kind, target });
                return true;
            });
        }

        ~RecordingOpener() { externalopen::replaceForTests ({}); }

        RecordingOpener (const RecordingOpener&) = delete;
        RecordingOpener& operator= (const RecordingOpener&) = delete;

        std::vector<Opened> opened;
    };
}
