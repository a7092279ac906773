/*
 * Exercises the functions that locate, write and read settings files, with a TempHome that each
 * test builds for itself. A test gets its path from getSettingsFile, which also makes the folder,
 * or builds one in a folder that does not exist, then compares raw bytes on disk or the text read
 * back. The failed-write tests lower the process's file-size limit around one write and restore it
 * before checking that the old bytes remain. The checked read runs beside the plain one: the plain
 * read gives an empty string for a missing and for an unreadable file, and only the status tells
 * them apart.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
 #include <sys/resource.h>
 #include <csignal>
#endif

#include "Settings.h"
#include "support/TempHome.h"
#include "support/UnreadableFile.h"

namespace
{
    // Goes round readSettingsFile, so line ends and invalid bytes are compared as they lie on
    // disk. The result of the load is dropped: a file that cannot be read gives an empty block.
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock block;
        f.loadFileAsData (block);
        return block;
    }

    std::string asString (const juce::MemoryBlock& b) { return std::string ((const char*) b.getData(), b.getSize()); }

    // Every byte of a literal, NULs included.
    template <size_t size>
    std::string raw (const char (&bytes)[size]) { return { bytes, size - 1 }; }

    // GoogleTest builds a new fixture object per test, so home is set up before the body runs and
    // torn down after it, and tests share no files through it.
    struct SettingsFilesTests : ::testing::Test
    {
        testsupport::TempHome home;
    };
}

TEST_F (SettingsFilesTests, FileLivesInTembraFolderOfUserApplicationData)
{
    const auto f = getSettingsFile ("console.txt");
    EXPECT_EQ (f, home.settingsFolder().getChildFile ("console.txt"));
    EXPECT_TRUE (home.settingsFolder().isDirectory());
    EXPECT_EQ (getLanguageFile(), home.settingsFolder().getChildFile ("language.txt"));
}

TEST_F (SettingsFilesTests, MissingFileReadsEmptyAndCreatesOnlyTheFolder)
{
    const auto f = getSettingsFile ("channel_names.txt");
    EXPECT_EQ (readSettingsFile (f), juce::String());
    // The path alone must not bring the file into being, and neither must a read of it.
    EXPECT_FALSE (f.exists());
    EXPECT_TRUE (home.settingsFolder().isDirectory());

    // A folder where a file is expected reads as empty too.
    getSettingsFile ("usage.txt").createDirectory();
    EXPECT_EQ (readSettingsFile (getSettingsFile ("usage.txt")), juce::String());
}

TEST_F (SettingsFilesTests, FolderRemovedWhileRunningIsMadeAgain)
{
    getSettingsFile ("x.txt");
    // The next getSettingsFile call has to make the folder again, because writeSettingsFile fails
    // in a folder that does not exist.
    home.settingsFolder().deleteRecursively();
    EXPECT_TRUE (writeSettingsFile (getSettingsFile ("x.txt"), "v"));
    EXPECT_EQ (readSettingsFile (getSettingsFile ("x.txt")), "v");
}

TEST_F (SettingsFilesTests, WritesUtf8WithCrLfAndNoByteOrderMark)
{
    struct Case { const char* text; std::string bytes; };
    // A lone LF becomes CR LF and an existing CR LF is not doubled: "a\nb" grows from 3 bytes to
    // 4, while "a\r\nb" stays at 4. No line end is added after "en".
    const Case cases[] = {
        { "a\nb",            "a\r\nb" },
        { "a\r\nb",          "a\r\nb" },
        { "k=v\nk2=v2\n",    "k=v\r\nk2=v2\r\n" },
        { "en",              "en" },
        { "",                "" },
        { "Ca\xc3\xb1\xc3\xb3n", "Ca\xc3\xb1\xc3\xb3n" },
    };

    for (const auto& c : cases)
    {
        const auto f = getSettingsFile ("out.txt");
        ASSERT_TRUE (writeSettingsFile (f, juce::String::fromUTF8 (c.text))) << c.text;
        EXPECT_EQ (asString (bytesOf (f)), c.bytes) << c.text;
    }
}

TEST_F (SettingsFilesTests, ReplacesTheWholeFileAndLeavesNoTemporaryBehind)
{
    const auto f = getSettingsFile ("console.txt");
    ASSERT_TRUE (writeSettingsFile (f, "a long first version of the file\n"));
    // The second text is the shorter one, so a write in place without truncation would leave the
    // tail of the first behind it.
    ASSERT_TRUE (writeSettingsFile (f, "short"));
    EXPECT_EQ (asString (bytesOf (f)), "short");
    EXPECT_EQ (home.settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                             | juce::File::ignoreHiddenFiles, "*"), 1);
    // Hidden entries count here, so a leftover temporary file with a hidden name would be found
    // too.
    EXPECT_EQ (home.settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

#if ! JUCE_WINDOWS
// Needs a file-size limit to make a write come up short; Windows has no such per-process limit.
TEST_F (SettingsFilesTests, FailedWriteLeavesTheTargetUntouched)
{
    const auto f = getSettingsFile ("channel_names.txt");
    ASSERT_TRUE (writeSettingsFile (f, "1=Kick\n2=Snare\n"));
    const auto before = asString (bytesOf (f));

    // A file-size limit makes the write come up short, the way a full disk does.
    auto* oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    rlimit tight = old;
    tight.rlim_cur = 4096;
    setrlimit (RLIMIT_FSIZE, &tight);

    juce::String big;
    // The shortest line, "0=Channel name number 0" and its LF, has 24 characters, so the text has
    // over 48000 and passes the 4096 byte limit early.
    for (int i = 0; i < 2000; ++i)
        big << i << "=Channel name number " << i << "\n";
    const bool written = writeSettingsFile (f, big);

    // Restored before the first check, and with no ASSERT in between: an early return would leave
    // the whole test process with the low limit.
    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (asString (bytesOf (f)), before);
    EXPECT_EQ (home.settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
#endif

#if ! JUCE_WINDOWS
// A text small enough to wait in the stream's buffer is only written at the flush.
TEST_F (SettingsFilesTests, ShortWriteAtTheFlushLeavesTheTargetUntouched)
{
    const auto f = getSettingsFile ("channel_names.txt");
    ASSERT_TRUE (writeSettingsFile (f, "1=Old\n"));

    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write
    // returns an error that writeSettingsFile can report.
    auto* oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit (RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // The text becomes the 8 bytes "1=Kick\r\n", twice what the limit lets through.
    tight.rlim_cur = 4;
    setrlimit (RLIMIT_FSIZE, &tight);

    const bool written = writeSettingsFile (f, "1=Kick\n");

    setrlimit (RLIMIT_FSIZE, &old);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_FALSE (written);
    EXPECT_EQ (asString (bytesOf (f)), "1=Old\r\n");
    EXPECT_EQ (home.settingsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}
#endif

// A NUL would end the text it is read into: it reads as U+FFFD, and every line after it stays.
TEST_F (SettingsFilesTests, NulByteReadsAsReplacementAndEndsNothing)
{
    const std::string replacement = "\xef\xbf\xbd";
    struct Case { const char* what; std::string bytes; std::string text; };
    // Literals are split after "\0" where a digit follows, since "\01" would be one octal escape.
    // Each NUL gives its own U+FFFD: "a\0\0\0b\xe9" reads as three between a and b, and a fourth
    // for the invalid last byte.
    const Case cases[] = {
        { "at the start",   raw ("\0" "1=Kick\r\n2=Snare\r\n"),       replacement + "1=Kick\r\n2=Snare\r\n" },
        { "inside a line",  raw ("1=Kick\r\n2=Sn\0are\r\n3=Tom\r\n"), "1=Kick\r\n2=Sn" + replacement + "are\r\n3=Tom\r\n" },
        { "at the end",     raw ("1=Kick\r\n\0"),                      "1=Kick\r\n" + replacement },
        { "after the mark", raw ("\xef\xbb\xbf\0" "1=Kick\r\n"),        replacement + "1=Kick\r\n" },
        { "a run of them",  raw ("a\0\0\0b\xe9"),                      "a" + replacement + replacement + replacement + "b" + replacement },
        { "nothing else",   std::string (3, '\0'),                     replacement + replacement + replacement },
    };

    const auto f = getSettingsFile ("channel_names.txt");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Written past writeSettingsFile, so that the NULs and the byte-order mark reach the disk
        // unchanged.
        ASSERT_TRUE (f.replaceWithData (c.bytes.data(), c.bytes.size()));
        const auto expected = juce::String::fromUTF8 (c.text.data(), (int) c.text.size());
        EXPECT_EQ (readSettingsFile (f), expected);

        const auto checked = readSettingsFileChecked (f);
        EXPECT_EQ (checked.status, SettingsFileRead::Status::read);
        EXPECT_EQ (checked.text, expected);
    }
}

TEST_F (SettingsFilesTests, WriteIntoMissingFolderFailsQuietly)
{
    const auto f = home.path().getChildFile ("no/such/folder/file.txt");
    EXPECT_FALSE (writeSettingsFile (f, "x"));
    EXPECT_FALSE (f.exists());
}

#if JUCE_LINUX
// A writer that must never replace a file it could not read tells the two apart.
TEST_F (SettingsFilesTests, CheckedReadTellsMissingFromUnreadable)
{
    using Status = SettingsFileRead::Status;
    const auto f = getSettingsFile ("channel_names.txt");

    auto checked = readSettingsFileChecked (f);
    EXPECT_EQ (checked.status, Status::missing);
    EXPECT_FALSE (f.exists());

    const char bytes[] = "\xef\xbb\xbf" "1=Caf\xe9\r\n";   // a byte-order mark and a Latin-1 byte
    // The - 1 drops the literal's own terminating NUL, which would otherwise read as one more
    // U+FFFD.
    ASSERT_TRUE (f.replaceWithData (bytes, sizeof (bytes) - 1));
    checked = readSettingsFileChecked (f);
    EXPECT_EQ (checked.status, Status::read);
    EXPECT_EQ (checked.text, readSettingsFile (f));
    // The byte-order mark is gone from the text, the lone 0xE9 has become U+FFFD, and CR LF is
    // kept.
    EXPECT_EQ (checked.text, juce::String::fromUTF8 ("1=Caf\xef\xbf\xbd\r\n"));

    {
        // Root can read a file whatever its mode, so this check means something only while the
        // object is active. The block ends it before the next case.
        testsupport::NoPermissionOverride asAnyUser;
        ASSERT_TRUE (asAnyUser.active());
        ASSERT_TRUE (testsupport::makeUnreadableFile (f, juce::MemoryBlock ("1=Kick\r\n", 8)));
        checked = readSettingsFileChecked (f);
        EXPECT_EQ (checked.status, Status::unreadable);
        EXPECT_EQ (checked.text, juce::String());
        EXPECT_EQ (readSettingsFile (f), juce::String());
    }
    f.deleteFile();

    ASSERT_TRUE (testsupport::makeFileThatFailsToRead (f));
    checked = readSettingsFileChecked (f);
    EXPECT_EQ (checked.status, Status::unreadable);
    EXPECT_EQ (readSettingsFile (f), juce::String());
    f.deleteFile();

    // A folder in the file's place is unreadable and not missing, so a writer does not take the
    // name for free.
    ASSERT_TRUE (f.createDirectory());
    EXPECT_EQ (readSettingsFileChecked (f).status, Status::unreadable);
}
#endif
