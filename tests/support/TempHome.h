#pragma once

#include <juce_core/juce_core.h>
#include <cstdlib>
#include <string>

namespace testsupport
{
    // Points HOME (and so the settings folder) at a fresh folder for the fixture's life.
    class TempHome
    {
    public:
        TempHome()
            : folder (makeUniqueFolder())
        {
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
        // mkdtemp makes the folder in one step: parallel test processes that chose a free name
        // by looking first could pick the same one.
        static juce::File makeUniqueFolder()
        {
            auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getChildFile ("tembra-home-XXXXXX").getFullPathName().toStdString();
            if (mkdtemp (pattern.data()) == nullptr)
                std::abort(); // never run a test against the real home folder
            return juce::File (pattern);
        }

        juce::File folder;
        juce::String oldHome;
    };
}
