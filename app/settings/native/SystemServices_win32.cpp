/*
 * Answers both questions through Windows shell and locale calls, turning a failed call into an
 * empty File or false.
 */
#include "SystemServices.h"

#include <windows.h>
#include <shlobj.h>

namespace systemservices
{
    juce::File userAppDataFolder()
    {
        // Roaming application data; the folder is not made here (create = FALSE).
        WCHAR path[520] = {};
        if (! SHGetSpecialFolderPathW (nullptr, path, CSIDL_APPDATA, FALSE))
            return {};

        return juce::File (juce::String (path));
    }

    bool userLanguageName (juce::String& name)
    {
        WCHAR buffer[256] = {};
        // The call returns the number of characters written, the final NUL included, and 0 on
        // failure.
        if (GetLocaleInfoW (LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, buffer, 255) <= 0)
            return false;

        name = juce::String (buffer);
        return true;
    }
}
