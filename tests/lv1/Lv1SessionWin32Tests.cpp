// The Windows side of the session reader: the PUBLIC folder and the copy of files that LV1
// (through SQLite) keeps open for writing. The copy rules shared with Linux are in
// Lv1SessionTests.cpp, which runs here too.
#include "Lv1Session.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

namespace
{
    std::wstring w (const juce::File& f) { return f.getFullPathName().toWideCharPointer(); }

    // Puts PUBLIC back as it was when the test ends.
    struct ScopedPublic
    {
        ScopedPublic()
        {
            wchar_t value[32768];
            const auto length = GetEnvironmentVariableW (L"PUBLIC", value, 32768);
            if (length > 0 && length < 32768)
                old = std::wstring (value, length);
        }
        ~ScopedPublic() { SetEnvironmentVariableW (L"PUBLIC", old ? old->c_str() : nullptr); }
        std::optional<std::wstring> old;
    };

    // Holds a file open the way another program would, for the handle's life.
    struct OpenHandle
    {
        OpenHandle (const juce::File& f, DWORD access, DWORD share)
            : h (CreateFileW (w (f).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
        ~OpenHandle() { if (h != INVALID_HANDLE_VALUE) CloseHandle (h); }
        HANDLE h;
    };

    struct SessionCopyWin32Tests : ::testing::Test
    {
        juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tembra-session-win-" + juce::String ((int) GetCurrentProcessId()));
        juce::File source = root.getChildFile ("lv1\\CurrentLV1.dat");
        juce::File copy = root.getChildFile ("work\\CurrentLV1.dat");

        void SetUp() override
        {
            root.deleteRecursively();
            ASSERT_TRUE (source.getParentDirectory().createDirectory());
            ASSERT_TRUE (copy.getParentDirectory().createDirectory());
        }
        void TearDown() override { root.deleteRecursively(); }

        void leaveOldCopy() { ASSERT_TRUE (copy.replaceWithText ("an earlier copy")); }
    };
}

TEST (SessionFilePathWin32Tests, PublicFolderOrTheWindowsDefault)
{
    ScopedPublic keep;
    const std::wstring tail = L"\\Waves Audio\\eMotion\\Sessions\\CurrentLV1.dat";
    const std::wstring longFolder = L"D:\\" + std::wstring (300, L'p');   // longer than 260

    struct Case { const wchar_t* value; std::wstring expected; };
    const Case cases[] = {
        { L"D:\\Shared",         L"D:\\Shared" + tail },
        { L"C:\\Users\\P\u00fab", L"C:\\Users\\P\u00fab" + tail },
        { longFolder.c_str(),    longFolder + tail },          // read whole, not cut
        { nullptr,               L"C:\\Users\\Public" + tail },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (SetEnvironmentVariableW (L"PUBLIC", c.value));
        EXPECT_EQ (lv1session::sessionFilePath(), c.expected);
    }
}

TEST_F (SessionCopyWin32Tests, CopiesWhileAnotherProgramKeepsTheFileOpenForWriting)
{
    juce::MemoryBlock data (2 * 65536 + 17);
    juce::Random random (3);
    for (size_t i = 0; i < data.getSize(); ++i)
        static_cast<char*> (data.getData())[i] = (char) random.nextInt (256);
    ASSERT_TRUE (source.replaceWithData (data.getData(), data.getSize()));

    struct Case { const char* writer; DWORD access; DWORD share; };
    const Case cases[] = {
        { "SQLite's own sharing",           GENERIC_READ | GENERIC_WRITE,          FILE_SHARE_READ | FILE_SHARE_WRITE },
        { "a writer that may also delete",  GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE },
    };

    for (const auto& c : cases)
    {
        copy.deleteFile();
        OpenHandle writer (source, c.access, c.share);
        ASSERT_NE (writer.h, INVALID_HANDLE_VALUE) << c.writer;

        ASSERT_TRUE (lv1session::copySharedFile (w (source), w (copy))) << c.writer;
        juce::MemoryBlock copied;
        ASSERT_TRUE (copy.loadFileAsData (copied));
        EXPECT_TRUE (copied == data) << c.writer;

        // The writer goes on writing once the copy is made (the same first byte again).
        DWORD written = 0;
        EXPECT_TRUE (WriteFile (writer.h, data.getData(), 1, &written, nullptr)) << c.writer;
        EXPECT_EQ (written, 1u) << c.writer;
    }
}

TEST_F (SessionCopyWin32Tests, WhatCannotBeCopiedIsFalseAndLeavesNoEarlierCopy)
{
    ASSERT_TRUE (source.replaceWithText ("session"));

    {
        // Held without any sharing: cannot be read now.
        OpenHandle exclusive (source, GENERIC_READ | GENERIC_WRITE, 0);
        ASSERT_NE (exclusive.h, INVALID_HANDLE_VALUE);
        leaveOldCopy();
        EXPECT_FALSE (lv1session::copySharedFile (w (source), w (copy)));
        EXPECT_FALSE (copy.exists());
    }

    // A folder in the file's place.
    const auto folder = root.getChildFile ("folder.dat");
    ASSERT_TRUE (folder.createDirectory());
    leaveOldCopy();
    EXPECT_FALSE (lv1session::copySharedFile (w (folder), w (copy)));
    EXPECT_FALSE (copy.exists());

    // Nowhere to write.
    EXPECT_FALSE (lv1session::copySharedFile (w (source), w (root.getChildFile ("missing\\CurrentLV1.dat"))));

    // A missing source is no failure, and the earlier copy goes.
    leaveOldCopy();
    EXPECT_TRUE (lv1session::copySharedFile (w (root.getChildFile ("lv1\\none.dat")), w (copy)));
    EXPECT_FALSE (copy.exists());
}
