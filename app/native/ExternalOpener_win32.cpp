#include "../ExternalOpener.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

namespace externalopen
{
    namespace detail
    {
        bool openWithSystem (Kind kind, const juce::String& target)
        {
            if (kind == Kind::fileInFolder)
            {
                // Explorer opens the folder with the file selected; no command line is built.
                const auto initialised = SUCCEEDED (CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED));
                bool shown = false;

                if (auto* item = ILCreateFromPathW (target.toWideCharPointer()))
                {
                    shown = SUCCEEDED (SHOpenFolderAndSelectItems (item, 0, nullptr, 0));
                    ILFree (item);
                }

                if (initialised)
                    CoUninitialize();

                return shown;
            }

            // The address goes to the program registered for its scheme, as one string.
            const auto result = ShellExecuteW (nullptr, L"open", target.toWideCharPointer(),
                                               nullptr, nullptr, SW_SHOWNORMAL);
            return reinterpret_cast<INT_PTR> (result) > 32;
        }
    }
}
