#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The process's application object: runs a command-line diagnostic of the LV1 follower and
// quits, or starts normally. Message thread.
class TembraApplication final : public juce::JUCEApplication
{
public:
    TembraApplication() = default;

    const juce::String getApplicationName() override;      // "Tembra"
    const juce::String getApplicationVersion() override;   // "1.2.0"
    bool moreThanOneInstanceAllowed() override;             // true: each process opens its own window

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
};
