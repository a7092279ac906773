// Windows: LV1's own files, opened so that LV1 (which keeps them open for writing) is never
// blocked.
#include "SessionFiles.h"

#include <windows.h>
#include <vector>

namespace lv1session::native
{
    const wchar_t pathSeparator = L'\\';

    std::wstring publicFolder()
    {
        std::vector<wchar_t> buffer (260);
        DWORD length = GetEnvironmentVariableW (L"PUBLIC", buffer.data(), (DWORD) buffer.size());

        // A value longer than the buffer comes back as the size it needs: read it whole rather
        // than use a cut path.
        if (length >= buffer.size())
        {
            buffer.resize (length + 1);
            length = GetEnvironmentVariableW (L"PUBLIC", buffer.data(), (DWORD) buffer.size());
            if (length >= buffer.size())
                length = 0;
        }

        if (length == 0)
            return L"C:\\Users\\Public";

        return std::wstring (buffer.data(), length);
    }

    bool fileSizeAndTime (const std::wstring& path, juce::uint64& size, juce::uint64& modified)
    {
        WIN32_FILE_ATTRIBUTE_DATA data {};
        if (! GetFileAttributesExW (path.c_str(), GetFileExInfoStandard, &data))
            return false;

        size = ((juce::uint64) data.nFileSizeHigh << 32) | data.nFileSizeLow;
        modified = ((juce::uint64) data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
        return true;
    }

    bool copySharedFile (const std::wstring& source, const std::wstring& destination)
    {
        HANDLE in = CreateFileW (source.c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (in == INVALID_HANDLE_VALUE)
        {
            const bool missing = GetLastError() == ERROR_FILE_NOT_FOUND;
            DeleteFileW (destination.c_str());   // no copy of an earlier state stays behind
            return missing;
        }

        // Only a plain file is copied: a pipe or device in LV1's place could block the reader.
        if (GetFileType (in) != FILE_TYPE_DISK)
        {
            CloseHandle (in);
            DeleteFileW (destination.c_str());
            return false;
        }

        // Never through a link planted in the work folder: remove it, then make a new file.
        const DWORD existing = GetFileAttributesW (destination.c_str());
        if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            DeleteFileW (destination.c_str());

        HANDLE out = CreateFileW (destination.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (out == INVALID_HANDLE_VALUE)
        {
            CloseHandle (in);
            return false;
        }

        bool ok = true;
        std::vector<char> buffer (65536);

        for (;;)
        {
            // A stop request of the calling thread ends the copy unfinished.
            if (juce::Thread::currentThreadShouldExit())
            {
                ok = false;
                break;
            }

            // A failed read ends the copy as the end of the file does.
            DWORD got = 0;
            if (! ReadFile (in, buffer.data(), (DWORD) buffer.size(), &got, nullptr) || got == 0)
                break;

            DWORD written = 0;
            if (! WriteFile (out, buffer.data(), got, &written, nullptr) || written != got)
            {
                ok = false;
                break;
            }
        }

        if (! CloseHandle (out))
            ok = false;
        CloseHandle (in);
        return ok;
    }

    bool preparePrivateFolder (const std::wstring& path)
    {
        // The work folder lies in the user's own temporary folder, which only that user can
        // reach; what is checked here is that the name is a real folder and not a link to
        // somewhere else.
        CreateDirectoryW (path.c_str(), nullptr);

        const DWORD attributes = GetFileAttributesW (path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES
            && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
            && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    }

    std::intptr_t openLockFile (const std::wstring& path)
    {
        HANDLE file = CreateFileW (path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        return file == INVALID_HANDLE_VALUE ? -1 : (std::intptr_t) file;
    }

    bool tryLockFile (std::intptr_t handle)
    {
        OVERLAPPED start {};
        return LockFileEx ((HANDLE) handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start) != FALSE;
    }

    void closeLockFile (std::intptr_t handle)
    {
        CloseHandle ((HANDLE) handle);
    }
}
