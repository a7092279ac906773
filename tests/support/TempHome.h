#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
    // Points HOME (and so the settings folder) at a fresh folder for the fixture's life.
    class TempHome
    {
    public:
        TempHome()
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getNonexistentChildFile ("tembra-home", ""))
        {
            folder.createDirectory();
            const char* previous = std::getenv ("HOME");
            oldHome = previous != nullptr ? juce::String (previous) : juce::String();
            setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~TempHome()
        {
            setenv ("HOME", oldHome.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        juce::File settingsFolder() const { return folder.getChildFile (".config/Tembra"); }
        const juce::File& path() const    { return folder; }

    private:
        juce::File folder;
        juce::String oldHome;
    };
}
