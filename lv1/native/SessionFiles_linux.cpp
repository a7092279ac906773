// Linux: LV1 runs under Wine here, so its Public folder is the default Wine prefix's.
#include "SessionFiles.h"
#include "../Lv1Session.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lv1session::native
{
    const wchar_t pathSeparator = L'/';

    namespace
    {
        std::wstring fromUtf8 (const char* text)
        {
            return juce::String (juce::CharPointer_UTF8 (text)).toWideCharPointer();
        }

        int openRetrying (const std::string& path, int flags, mode_t mode = 0)
        {
            for (;;)
            {
                const int fd = ::open (path.c_str(), flags, mode);
                if (fd >= 0 || errno != EINTR)
                    return fd;
            }
        }

        bool writeAll (int fd, const char* data, size_t size)
        {
            while (size > 0)
            {
                const ssize_t written = ::write (fd, data, size);
                if (written < 0)
                {
                    if (errno == EINTR)
                        continue;
                    return false;
                }
                if (written == 0)
                    return false;
                data += written;
                size -= (size_t) written;
            }
            return true;
        }

        ssize_t readSome (int fd, char* buffer, size_t size)
        {
            for (;;)
            {
                const ssize_t got = ::read (fd, buffer, size);
                if (got >= 0 || errno != EINTR)
                    return got;
            }
        }
    }

    std::wstring publicFolder()
    {
        const char* value = std::getenv ("PUBLIC");
        if (value != nullptr && *value != 0)
            return fromUtf8 (value);

        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        return home.getChildFile (".wine/drive_c/users/Public").getFullPathName().toWideCharPointer();
    }

    bool fileSizeAndTime (const std::wstring& path, juce::uint64& size, juce::uint64& modified)
    {
        struct stat st {};
        if (::stat (toUtf8 (path).c_str(), &st) != 0)
            return false;

        size = (juce::uint64) st.st_size;
        modified = (juce::uint64) st.st_mtim.tv_sec * 1000000000ull + (juce::uint64) st.st_mtim.tv_nsec;
        return true;
    }

    bool copySharedFile (const std::wstring& source, const std::wstring& destination)
    {
        const auto from = toUtf8 (source);
        const auto to = toUtf8 (destination);

        // Non-blocking, so that a FIFO in LV1's place cannot hang the caller; only regular files
        // are copied.
        const int in = openRetrying (from, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (in < 0)
        {
            const bool missing = errno == ENOENT;
            ::unlink (to.c_str());
            return missing;
        }

        struct stat st {};
        if (::fstat (in, &st) != 0 || ! S_ISREG (st.st_mode))
        {
            ::close (in);
            ::unlink (to.c_str());
            return false;
        }

        // Never through a link: the copy must land in the work folder and nowhere else.
        const int out = openRetrying (to, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
        if (out < 0)
        {
            ::close (in);
            return false;
        }

        bool ok = ::fstat (out, &st) == 0 && S_ISREG (st.st_mode);
        std::vector<char> buffer (65536);

        while (ok)
        {
            // A stop request of the calling thread ends the copy unfinished.
            if (juce::Thread::currentThreadShouldExit())
            {
                ok = false;
                break;
            }

            // A failed read ends the copy as the end of the file does.
            const ssize_t got = readSome (in, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            ok = writeAll (out, buffer.data(), (size_t) got);
        }

        // A failing close can be the first report of a lost write.
        if (::close (out) != 0 && errno != EINTR)
            ok = false;
        ::close (in);
        return ok;
    }

    bool preparePrivateFolder (const std::wstring& path)
    {
        const auto folder = toUtf8 (path);
        ::mkdir (folder.c_str(), 0700);

        // The temporary folder is shared with every user: a folder or link someone else planted
        // under our name must not receive our copies, nor hand us a database of theirs.
        struct stat st {};
        if (::lstat (folder.c_str(), &st) != 0)
            return false;

        return S_ISDIR (st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
    }

    std::intptr_t openLockFile (const std::wstring& path)
    {
        return openRetrying (toUtf8 (path), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    }

    bool tryLockFile (std::intptr_t handle)
    {
        for (;;)
        {
            if (::flock ((int) handle, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EINTR)
                return false;
        }
    }

    void closeLockFile (std::intptr_t handle)
    {
        ::close ((int) handle);
    }
}
