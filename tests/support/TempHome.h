#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
    // Gives the fixture's life a settings folder of its own and a fresh scratch folder.
    // Linux: HOME (and so the settings folder) points at the scratch folder.
    // Windows: the application-data folder comes from the system and cannot be moved for one
    // process, so the fixture holds a lock shared by every test process and empties the
    // "Tembra" folder there before and after.
    class TempHome
    {
    public:
        TempHome();
        ~TempHome();

        TempHome (const TempHome&) = delete;
        TempHome& operator= (const TempHome&) = delete;

        juce::File settingsFolder() const;
        const juce::File& path() const    { return folder; }

    private:
        juce::File folder;
        juce::String oldHome;
        void* lock = nullptr;
    };
}
