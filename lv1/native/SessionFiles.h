#pragma once

#include <juce_core/juce_core.h>
#include <cstdint>
#include <string>

// The file-system services the session reader needs; each system has its own file beside this.
// All of them may run on any thread.
namespace lv1session::native
{
    // Separates the parts of a path.
    extern const wchar_t pathSeparator;

    // The folder LV1's "Waves Audio" folder lies in: the PUBLIC variable, or the system default.
    std::wstring publicFolder();

    // Size and modification time (any 64-bit count that changes with each write); false when
    // the file cannot be looked at.
    bool fileSizeAndTime (const std::wstring& path, juce::uint64& size, juce::uint64& modified);

    // Copies source into destination without blocking a writer of the source. A missing source
    // deletes the destination and counts as done; see lv1session::copySharedFile.
    bool copySharedFile (const std::wstring& source, const std::wstring& destination);

    // Makes the folder when missing, readable and writable by this user only, and checks that
    // it is a real folder (not a link) that only this user can reach. False when it is not.
    bool preparePrivateFolder (const std::wstring& path);

    // A lock file, made when missing: its handle (-1 when it cannot be opened), an attempt to
    // take it that never waits, and its closing, which lets it go. Each open handle is a holder
    // of its own, so two threads of one process exclude each other as two processes do.
    std::intptr_t openLockFile (const std::wstring& path);
    bool tryLockFile (std::intptr_t handle);
    void closeLockFile (std::intptr_t handle);
}
