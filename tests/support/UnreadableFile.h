#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <linux/capability.h>
 #include <sys/stat.h>
 #include <sys/syscall.h>
 #include <unistd.h>

namespace testsupport
{
    // Files that exist but cannot be read, also when the tests run as root.
    //
    // Root reads a file of mode 000 through the capabilities that override file permissions.
    // Capabilities belong to each thread on Linux, so while a NoPermissionOverride lives the
    // calling thread (the message thread, which reads the settings files) has those two
    // dropped from its effective set, and mode 000 refuses it as it refuses any other user. The
    // permitted set is left alone, so the destructor can raise them again.
    class NoPermissionOverride
    {
    public:
        NoPermissionOverride()
        {
            header.version = _LINUX_CAPABILITY_VERSION_3;
            header.pid = 0;
            ok = ::syscall (SYS_capget, &header, saved) == 0;

            if (ok)
            {
                __user_cap_data_struct lowered[2] = { saved[0], saved[1] };
                lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
                ok = ::syscall (SYS_capset, &header, lowered) == 0;
            }
        }

        ~NoPermissionOverride()
        {
            if (ok)
                ::syscall (SYS_capset, &header, saved);
        }

        bool active() const   { return ok; }

        NoPermissionOverride (const NoPermissionOverride&) = delete;
        NoPermissionOverride& operator= (const NoPermissionOverride&) = delete;

    private:
        __user_cap_header_struct header {};
        __user_cap_data_struct saved[2] {};
        bool ok = false;
    };

    // Makes file hold the bytes with mode 000. Returns false when it could not.
    inline bool makeUnreadableFile (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        return file.replaceWithData (bytes.getData(), bytes.getSize())
            && ::chmod (file.getFullPathName().toRawUTF8(), 0) == 0;
    }

    // Makes file a link to a file whose read fails with an input error (EIO): this process's
    // memory at address 0, which is never mapped. Returns false when it could not.
    inline bool makeFileThatFailsToRead (const juce::File& file)
    {
        return ::symlink ("/proc/self/mem", file.getFullPathName().toRawUTF8()) == 0;
    }
}
#endif
