#include "TempHome.h"

#include <cstdlib>

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace testsupport
{
    namespace
    {
        // Made in one step (mkdtemp, or CreateDirectoryW that fails on an existing name):
        // parallel test processes that chose a free name by looking first could pick the same one.
        juce::File freshScratchFolder()
        {
            const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
           #if JUCE_WINDOWS
            for (juce::Random random;;)
            {
                const auto f = temp.getChildFile ("tembra-home-" + juce::String ((int) GetCurrentProcessId())
                                                    + "-" + juce::String::toHexString (random.nextInt64()));
                if (CreateDirectoryW (f.getFullPathName().toWideCharPointer(), nullptr))
                    return f;
                if (GetLastError() != ERROR_ALREADY_EXISTS)
                    std::abort();   // never run a test against a folder of someone else's
            }
           #else
            auto pattern = temp.getChildFile ("tembra-home-XXXXXX").getFullPathName().toStdString();
            if (mkdtemp (pattern.data()) == nullptr)
                std::abort();       // never run a test against the real home folder
            return juce::File (pattern);
           #endif
        }

       #if JUCE_WINDOWS
        // The roaming application-data folder as the system's own environment names it.
        juce::File roamingAppData()
        {
            WCHAR value[1024] = {};
            const auto length = GetEnvironmentVariableW (L"APPDATA", value, 1024);
            return length > 0 && length < 1024 ? juce::File (juce::String (value)) : juce::File();
        }
       #endif
    }

   #if JUCE_WINDOWS
    TempHome::TempHome()
    {
        // Every test process shares one application-data folder: take turns.
        lock = CreateMutexW (nullptr, FALSE, L"Local\\TembraTestsSettingsFolder");
        if (lock != nullptr)
            WaitForSingleObject (lock, INFINITE);   // an abandoned lock is ours as well

        settingsFolder().deleteRecursively();
        folder = freshScratchFolder();
    }

    TempHome::~TempHome()
    {
        settingsFolder().deleteRecursively();
        folder.deleteRecursively();

        if (lock != nullptr)
        {
            ReleaseMutex (lock);
            CloseHandle (lock);
        }
    }

    juce::File TempHome::settingsFolder() const
    {
        return roamingAppData().getChildFile ("Tembra");
    }
   #else
    TempHome::TempHome()
        : folder (freshScratchFolder())
    {
        const char* previous = std::getenv ("HOME");
        oldHome = previous != nullptr ? juce::String (previous) : juce::String();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    TempHome::~TempHome()
    {
        setenv ("HOME", oldHome.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File TempHome::settingsFolder() const
    {
        return folder.getChildFile (".config/Tembra");
    }
   #endif
}
