/*
 * Checks the lv1session functions against real files: the path they look in, the stamps that show
 * a change, the shared-file copy and the whole read of channel names. Fixture tests build a source
 * database and a separate work folder under one temporary root, call the reader, then compare
 * rows, error text and what is left on disk. Output variables often start with a stale row, so a
 * call that forgets to clear them is noticed. Several tests plant links, odd file types or old
 * companions before the call, and the order of those steps is part of what they check. The last
 * tests run reads on threads, for stop requests and for two readers sharing one work folder.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <algorithm>
#include <cstdlib>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

#include <sqlite3.h>

#include "Lv1Session.h"
#include "support/SessionDatabase.h"
#include "support/TempHome.h"

using testsupport::SessionRow;

namespace
{
    int processId()
    {
       #if JUCE_WINDOWS
        return (int) GetCurrentProcessId();
       #else
        return (int) ::getpid();
       #endif
    }

    // Returns an owned copy of the path, so it stays valid after the juce::File it came from is
    // gone.
    std::wstring w (const juce::File& f) { return f.getFullPathName().toWideCharPointer(); }

    // Appends to the whole path instead of replacing the extension, the way SQLite names its
    // companions: CurrentLV1.dat with "-wal" gives CurrentLV1.dat-wal. An empty suffix gives the
    // file itself.
    juce::File sibling (const juce::File& f, const char* suffix) { return juce::File (f.getFullPathName() + suffix); }

    // A fresh folder per test: an LV1 session folder and a work folder inside it.
    struct SessionFolder : ::testing::Test
    {
        // Named by process: test cases run in parallel processes.
        juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("tembra-session-" + juce::String (processId()));
        // Just a path: SetUp creates the parent folder but not the file, so each test decides
        // what, if anything, stands here.
        juce::File source = root.getChildFile ("lv1/CurrentLV1.dat");
        // Not created by SetUp. Tests that call read can leave it out, because the reader makes
        // it; tests that call copySharedFile directly must create it first.
        juce::File work = root.getChildFile ("work");
        juce::File copy = work.getChildFile ("CurrentLV1.dat");

        // Deletes first, in case an earlier process with the same id left its folder behind. A
        // failed assertion here keeps the test body from running.
        void SetUp() override { root.deleteRecursively(); ASSERT_TRUE (source.getParentDirectory().createDirectory()); }
        // Gives the owner full access to the root again before deleting, since a folder without
        // write and search permission cannot be emptied.
        void TearDown() override
        {
           #if ! JUCE_WINDOWS
            ::chmod (root.getFullPathName().toRawUTF8(), 0700);
           #endif
            root.deleteRecursively();
        }

        // Runs the full read with the fixture's own source and work folder; rows and error are
        // passed through as the reader leaves them.
        bool read (std::vector<lv1session::ChannelName>& rows, std::string& error)
        {
            return lv1session::readChannelNames (w (source), w (work), rows, error);
        }
    };

    // Turns rows into pairs, which have equality and can be compared with a literal list. The
    // order is kept, so those comparisons check the sorting as well.
    std::vector<std::pair<int, std::string>> pairs (const std::vector<lv1session::ChannelName>& rows)
    {
        std::vector<std::pair<int, std::string>> out;
        for (const auto& r : rows)
            out.emplace_back (r.channel, r.name);
        return out;
    }

    // Sets the modification time to a fixed value, so a test does not depend on the clock or on
    // how finely the file system stores times. An ASSERT that fails in here leaves this helper,
    // not the test that called it.
    void setModified (const juce::File& f, long seconds)
    {
       #if JUCE_WINDOWS
        // Seconds after 1970 (as on Linux), in 100-nanosecond units after 1601.
        const auto ticks = ((ULONGLONG) seconds + 11644473600ull) * 10000000ull;
        // FILETIME holds the 64-bit count as two 32-bit halves, low half first. For 1000 seconds
        // the count is (1000 + 11644473600) * 10000000 = 116444746000000000.
        const FILETIME time { (DWORD) ticks, (DWORD) (ticks >> 32) };
        HANDLE h = CreateFileW (f.getFullPathName().toWideCharPointer(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE (h, INVALID_HANDLE_VALUE);
        // The result is kept and checked after CloseHandle, because a failing ASSERT returns at
        // once and would leave the handle open.
        const bool set = SetFileTime (h, nullptr, &time, &time) != FALSE;
        CloseHandle (h);
        ASSERT_TRUE (set);
       #else
        // The first entry is the access time and the second the modification time; both get whole
        // seconds with no nanoseconds.
        const struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
        ASSERT_EQ (::utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, 0), 0);
       #endif
    }

    // Restores an environment variable when the test ends.
    struct ScopedEnv
    {
        ScopedEnv (const char* n) : name (n)
        {
            const char* v = std::getenv (n);
            // Remembers whether the variable existed at all, since set but empty and not set are
            // different states to put back.
            had = v != nullptr;
            // Copies the text, because the pointer from getenv may stop being valid once the
            // variable is changed.
            if (had) old = v;
        }
        ~ScopedEnv() { if (had) setenv (name, old.c_str(), 1); else unsetenv (name); }
        // Keeps the pointer and not a copy, so the name must outlive this object; a string literal
        // does.
        const char* name;
        bool had = false;
        std::string old;
    };
}

#if ! JUCE_WINDOWS
TEST (SessionFilePathTests, PublicFolderOrTheWinePrefixDefault)
{
    // Declared first and so destroyed last: PUBLIC gets its old value back whichever case the loop
    // ended on.
    ScopedEnv publicVar ("PUBLIC");
    testsupport::TempHome home;
    const std::wstring tail = L"/Waves Audio/eMotion/Sessions/CurrentLV1.dat";
    const auto wine = w (home.path().getChildFile (".wine/drive_c/users/Public"));

    struct Case { const char* value; std::wstring expected; };
    const Case cases[] = {
        { "/srv/public",         L"/srv/public" + tail },
        { "/srv/p\xc3\xba" "b",  L"/srv/p\u00fab" + tail },
        { "",                    wine + tail },       // set but empty counts as not set
        { nullptr,               wine + tail },
    };

    for (const auto& c : cases)
    {
        if (c.value != nullptr) setenv ("PUBLIC", c.value, 1); else unsetenv ("PUBLIC");
        EXPECT_EQ (lv1session::sessionFilePath(), c.expected) << (c.value ? c.value : "(unset)");
    }
}

#endif

TEST (Utf8Tests, WideTextBecomesUtf8)
{
    struct Case { std::wstring text; std::string utf8; };
    // The rows cover one to four UTF-8 bytes per character. U+1F600 is a surrogate pair where
    // wchar_t has 16 bits and a single unit where it has 32, and must give the same four bytes on
    // both.
    const Case cases[] = {
        { L"",                     "" },
        { L"Kick In",              "Kick In" },
        { L"Voz \u00f1",           "Voz \xc3\xb1" },
        { L"\u20ac",               "\xe2\x82\xac" },
        { L"\U0001F600",           "\xf0\x9f\x98\x80" },
        { std::wstring (L"a\0b", 3), std::string ("a\0b", 3) },   // the whole string, not up to a NUL
    };

    for (const auto& c : cases)
        EXPECT_EQ (lv1session::toUtf8 (c.text), c.utf8);
}

TEST_F (SessionFolder, StampsFollowSizeTimeAndTheWalOnly)
{
    const auto wal = sibling (source, "-wal");
    const auto shm = sibling (source, "-shm");

    // Zero is the stamp of a missing file, so a stamp of an existing session has to differ from
    // it.
    EXPECT_EQ (lv1session::fileStamp (w (source)), 0u);
    EXPECT_EQ (lv1session::sessionStamp (w (source)), 0u);

    // A "-wal" without its database still stamps the session as missing.
    ASSERT_TRUE (wal.replaceWithText ("wal"));
    EXPECT_EQ (lv1session::sessionStamp (w (source)), 0u);
    wal.deleteFile();

    ASSERT_TRUE (source.replaceWithText ("database"));
    // Each rewrite below is followed by a fixed time, so that one property changes per step. Here
    // the time is 1000; next it becomes 1001 with the size unchanged.
    setModified (source, 1000);
    const auto s0 = lv1session::sessionStamp (w (source));
    EXPECT_NE (s0, 0u);
    EXPECT_EQ (s0, lv1session::fileStamp (w (source)));     // no "-wal": the database alone
    EXPECT_EQ (lv1session::sessionStamp (w (source)), s0);  // nothing changed, same stamp

    setModified (source, 1001);
    const auto s1 = lv1session::sessionStamp (w (source));
    EXPECT_NE (s1, s0);

    ASSERT_TRUE (source.replaceWithText ("database!"));
    // The time stays at 1001 while the text grows from 8 to 9 bytes, so the size alone must change
    // the stamp.
    setModified (source, 1001);
    const auto s2 = lv1session::sessionStamp (w (source));
    EXPECT_NE (s2, s1);

    ASSERT_TRUE (wal.replaceWithText ("w1"));
    setModified (wal, 2000);
    const auto s3 = lv1session::sessionStamp (w (source));
    EXPECT_NE (s3, s2);

    ASSERT_TRUE (wal.replaceWithText ("w12"));
    // Same time as before, 2 bytes grown to 3: the size of the "-wal" counts by itself. The next
    // step changes its time by itself.
    setModified (wal, 2000);
    const auto s4 = lv1session::sessionStamp (w (source));
    EXPECT_NE (s4, s3);

    setModified (wal, 2001);
    const auto s5 = lv1session::sessionStamp (w (source));
    EXPECT_NE (s5, s4);

    ASSERT_TRUE (shm.replaceWithText ("shared memory index"));
    setModified (shm, 3000);
    // The "-shm" is an index over the "-wal" that SQLite can rebuild, and holds no rows of its
    // own. Its appearance must not look like a change of the session.
    EXPECT_EQ (lv1session::sessionStamp (w (source)), s5);
}

TEST_F (SessionFolder, StampChangesWhenRowsGoOnlyIntoTheWal)
{
    testsupport::OpenWalSession session (source, { { 0, "Kick" } });
    // Both stamps are taken while the session is open, because SQLite normally moves the log into
    // the database when the last connection closes.
    const auto database = lv1session::fileStamp (w (source));
    const auto before = lv1session::sessionStamp (w (source));

    session.add ({ { 1, "Snare" } });

    // The database file has not changed, so a check that watched it alone would miss the new row.
    // This is why the session stamp includes the "-wal".
    EXPECT_EQ (lv1session::fileStamp (w (source)), database);
    EXPECT_NE (lv1session::sessionStamp (w (source)), before);
}

TEST_F (SessionFolder, CopyIsExactAndMissingSourceClearsTheOldCopy)
{
    ASSERT_TRUE (work.createDirectory());

    // Larger than one 64 KiB chunk and not a multiple of it.
    juce::MemoryBlock data (3 * 65536 + 123);
    // The fixed seed gives the same bytes on every run. The block is 196731 bytes: three full
    // chunks and a last one of 123.
    juce::Random random (7);
    for (size_t i = 0; i < data.getSize(); ++i)
        static_cast<char*> (data.getData())[i] = (char) random.nextInt (256);
    ASSERT_TRUE (source.replaceWithData (data.getData(), data.getSize()));

    ASSERT_TRUE (copy.replaceWithText ("an older and longer copy that must not survive at the end"));
    ASSERT_TRUE (lv1session::copySharedFile (w (source), w (copy)));
    juce::MemoryBlock copied;
    ASSERT_TRUE (copy.loadFileAsData (copied));
    EXPECT_TRUE (copied == data);

    // A missing source counts as success, since a database may have no companions. The old copy
    // must still go, or a leftover "-wal" would sit beside a newer database.
    source.deleteFile();
    EXPECT_TRUE (lv1session::copySharedFile (w (source), w (copy)));
    EXPECT_FALSE (copy.exists());
}

#if ! JUCE_WINDOWS
// FIFOs and symbolic links: the Windows counterparts are in Lv1SessionWin32Tests.cpp.
TEST_F (SessionFolder, CopyFailuresAreFalse)
{
    // copySharedFile does not create the destination's folder, as the last check of this test
    // shows, so the folder must be there for the refusals in between to have their intended cause.
    ASSERT_TRUE (work.createDirectory());
    const auto victim = root.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("victim"));

    // A source that is no regular file: refused, and the earlier copy is gone.
    const auto folderSource = root.getChildFile ("folder.dat");
    ASSERT_TRUE (folderSource.createDirectory());
    ASSERT_TRUE (copy.replaceWithText ("old"));
    EXPECT_FALSE (lv1session::copySharedFile (w (folderSource), w (copy)));
    EXPECT_FALSE (copy.exists());

    // A FIFO in the database's place must not block the caller.
    const auto fifo = root.getChildFile ("fifo.dat");
    // Nothing opens the other end, so an ordinary blocking open for reading would wait without end
    // and hang the test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (lv1session::copySharedFile (w (fifo), w (copy)));

    // From here on the source is a good regular file, so the remaining refusals come from the
    // destination.
    ASSERT_TRUE (source.replaceWithText ("session"));

    // The destination is never written through a link.
    ASSERT_TRUE (victim.createSymbolicLink (copy, true));
    // The copy's path is now a link to victim. Opening it for writing in the usual way would
    // follow the link and replace victim's text.
    EXPECT_FALSE (lv1session::copySharedFile (w (source), w (copy)));
    EXPECT_EQ (victim.loadFileAsString(), "victim");

    EXPECT_FALSE (lv1session::copySharedFile (w (source), w (root.getChildFile ("missing/CurrentLV1.dat"))));
}

#endif

TEST_F (SessionFolder, ReadsChannelRowsAsTheQuerySelectsThem)
{
    // The rows are written out of order on purpose, so the sorted result cannot come from the
    // insertion order.
    testsupport::writeSessionDatabase (source, {
        { 3,   "Bass" },
        { 0,   "Kick" },
        { 511, "Last" },                          // the highest index: channel 512
        { 512, "Beyond" },
        { -1,  "Negative" },
        { 4,   nullptr },
        { 5,   "" },
        { 6,   "Group", 1 },                      // not a channel object
        { 7,   "Snapshot", 0, 3 },                // a stored snapshot, not the live one
        { 2,   "Voz \xc3\xb1" },
        { 2,   "Voz 2" },                         // two rows for one index are both kept
    });

    std::vector<lv1session::ChannelName> rows { { 99, "stale" } };
    std::string error;
    ASSERT_TRUE (read (rows, error)) << error;

    // Channels are the stored index plus one: 0 becomes 1 and 511 becomes 512. Indexes outside 0
    // to 511 and null or empty names are dropped. The two rows of index 2 stay in the order they
    // were written.
    const std::vector<std::pair<int, std::string>> expected {
        { 1, "Kick" }, { 3, "Voz \xc3\xb1" }, { 3, "Voz 2" }, { 4, "Bass" }, { 512, "Last" },
    };
    EXPECT_EQ (pairs (rows), expected);
    EXPECT_TRUE (error.empty());

    // An empty session is a successful read without rows.
    testsupport::writeSessionDatabase (source, {});
    // rows still holds the five entries of the first read, so this also checks that a successful
    // read without rows empties the list.
    ASSERT_TRUE (read (rows, error)) << error;
    EXPECT_TRUE (rows.empty());
}

TEST_F (SessionFolder, MalformedNamesAreReadAsWellFormedUtf8)
{
    // SQLite keeps whatever bytes LV1 (or a damaged file) wrote; the names must come out as
    // text that JUCE can read safely.
    testsupport::writeSessionDatabase (source, {
        { 0, "Kick\xc3" },                       // cut off
        { 1, "\xffSnare" },                      // no such lead byte
        { 2, "Tom \xe0\x80\xaf" },               // overlong
        { 3, "Voz \xc3\xb1" },                    // well formed stays as it is
    });

    std::vector<lv1session::ChannelName> rows;
    std::string error;
    // A damaged name does not fail the read; it is repaired and the other rows are kept.
    ASSERT_TRUE (read (rows, error)) << error;

    // The bytes ef bf bd are U+FFFD, the replacement character. A cut-off sequence gives one of
    // them, while the overlong sequence of three bytes gives three, one for each byte.
    const std::vector<std::pair<int, std::string>> expected {
        { 1, "Kick\xef\xbf\xbd" }, { 2, "\xef\xbf\xbdSnare" },
        { 3, "Tom \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, { 4, "Voz \xc3\xb1" },
    };
    EXPECT_EQ (pairs (rows), expected);
}

TEST_F (SessionFolder, RowsThatExistOnlyInTheWalAreRead)
{
    testsupport::OpenWalSession session (source, { { 0, "Kick" } });
    session.add ({ { 1, "Snare" }, { 2, "Hat" } });

    ASSERT_TRUE (sibling (source, "-wal").getSize() > 0);
    // Proves the starting point: without its companions the database shows one row, so a reader
    // that ignored the "-wal" would return 1 row and not 3. The same count after the read shows
    // that the log was not moved into the source database.
    ASSERT_EQ (testsupport::countRowsWithoutCompanions (source), 1);

    std::vector<lv1session::ChannelName> rows;
    std::string error;
    ASSERT_TRUE (read (rows, error)) << error;
    const std::vector<std::pair<int, std::string>> expected { { 1, "Kick" }, { 2, "Snare" }, { 3, "Hat" } };
    EXPECT_EQ (pairs (rows), expected);

    // LV1's own files are untouched by the read.
    EXPECT_EQ (testsupport::countRowsWithoutCompanions (source), 1);
}

TEST_F (SessionFolder, StaleCompanionsOfAnEarlierReadAreNotApplied)
{
    {
        // Lives in an inner block so that the old session is closed before its files are deleted
        // and replaced below.
        testsupport::OpenWalSession session (source, { { 0, "Old kick" } });
        session.add ({ { 1, "Old snare" } });

        std::vector<lv1session::ChannelName> rows;
        std::string error;
        ASSERT_TRUE (read (rows, error)) << error;
        ASSERT_EQ (rows.size(), 2u);

        // Leave companions in the work folder as a copy taken mid-write would.
        ASSERT_TRUE (lv1session::copySharedFile (w (sibling (source, "-wal")), w (sibling (copy, "-wal"))));
        ASSERT_TRUE (lv1session::copySharedFile (w (sibling (source, "-shm")), w (sibling (copy, "-shm"))));
    }

    // The new session must stand without companions at the source, so that the old ones in the
    // work folder are the only ones a read could pick up.
    sibling (source, "-wal").deleteFile();
    sibling (source, "-shm").deleteFile();
    testsupport::writeSessionDatabase (source, { { 7, "New" } });
    // Without a stale "-wal" still in the work folder, the read below would prove nothing.
    ASSERT_TRUE (sibling (copy, "-wal").exists());

    std::vector<lv1session::ChannelName> rows;
    std::string error;
    ASSERT_TRUE (read (rows, error)) << error;
    // One row, index 7 as channel 8. Applying the old log to the new database would mix in pages
    // of the earlier session.
    const std::vector<std::pair<int, std::string>> expected { { 8, "New" } };
    EXPECT_EQ (pairs (rows), expected);
}

TEST_F (SessionFolder, FailuresGiveTheirTextAndNoRows)
{
    const auto renameTable = [this] {
        // Starts from a valid session and renames its table, so the file opens as SQLite and the
        // failure comes from the query.
        testsupport::writeSessionDatabase (source, { { 0, "Kick" } });
        sqlite3* db = nullptr;
        ASSERT_EQ (sqlite3_open (source.getFullPathName().toRawUTF8(), &db), SQLITE_OK);
        ASSERT_EQ (sqlite3_exec (db, "ALTER TABLE snapshot_chainer RENAME TO other", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close (db);
    };

    struct Case { const char* what; std::function<void()> prepare; std::string error; };
    // The texts are compared whole. A missing database fails at opening and not at copying,
    // because copying a missing file succeeds. A folder in its place is refused by the copy
    // itself. For an unknown format, SQLite's own message follows the colon.
    const Case cases[] = {
        { "missing database", [] {}, "No se pudo abrir la copia de la sesion de la LV1." },
        { "not a database",
          [this] { ASSERT_TRUE (source.replaceWithText (juce::String::repeatedString ("not sqlite ", 100))); },
          "La sesion de la LV1 tiene un formato desconocido: file is not a database" },
        { "without the queried table", renameTable,
          "La sesion de la LV1 tiene un formato desconocido: no such table: snapshot_chainer" },
        { "a folder in its place", [this] { ASSERT_TRUE (source.createDirectory()); },
          "No se pudo copiar la sesion de la LV1." },
    };

    for (const auto& c : cases)
    {
        // Works for a file, a folder or nothing. The "missing database" case does no preparation
        // of its own and relies on this.
        source.deleteRecursively();
        c.prepare();

        std::vector<lv1session::ChannelName> rows { { 1, "stale" } };
        std::string error;
        EXPECT_FALSE (read (rows, error)) << c.what;
        EXPECT_EQ (error, c.error) << c.what;
        EXPECT_TRUE (rows.empty()) << c.what;
    }
}

#if ! JUCE_WINDOWS
// POSIX permissions and links; Windows keeps the work folder in the user's own temporary folder.
TEST_F (SessionFolder, WorkFolderIsMadePrivateAndRefusedWhenOthersCanReachIt)
{
    testsupport::writeSessionDatabase (source, { { 0, "Kick" } });

    std::vector<lv1session::ChannelName> rows;
    std::string error;
    ASSERT_TRUE (read (rows, error)) << error;
    struct stat st {};
    // Uses lstat, which does not follow links, so a link to a folder would not pass as a folder
    // here.
    ASSERT_EQ (::lstat (work.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE (S_ISDIR (st.st_mode));
    EXPECT_EQ (st.st_mode & 0777, 0700u);

    const auto elsewhere = root.getChildFile ("elsewhere");
    // Has the same file name as the copy, so a read that followed the linked work folder would
    // overwrite this very file.
    const auto plantedVictim = elsewhere.getChildFile ("CurrentLV1.dat");

    struct Case { const char* what; std::function<void()> plant; };
    const Case cases[] = {
        { "a link to a folder", [&] {
              // The target is a private folder made by the same user, which leaves the link itself
              // as the reason for refusal.
              ASSERT_TRUE (elsewhere.createDirectory());
              ::chmod (elsewhere.getFullPathName().toRawUTF8(), 0700);
              ASSERT_TRUE (plantedVictim.replaceWithText ("victim"));
              ASSERT_TRUE (elsewhere.createSymbolicLink (work, true)); } },
        { "a folder anyone can write to", [&] {
              // The mode is set with chmod because the mode a new folder gets is cut down by the
              // process's umask.
              ASSERT_TRUE (work.createDirectory());
              ASSERT_EQ (::chmod (work.getFullPathName().toRawUTF8(), 0777), 0); } },
        { "a folder others can read", [&] {
              // Mode 0750 lets the group read but not write: being readable by others is enough
              // for a refusal.
              ASSERT_TRUE (work.createDirectory());
              ASSERT_EQ (::chmod (work.getFullPathName().toRawUTF8(), 0750), 0); } },
        { "a plain file", [&] { ASSERT_TRUE (work.replaceWithText ("x")); } },
        { "another user's folder", [&] {
              ASSERT_TRUE (work.createDirectory());
              ::chmod (work.getFullPathName().toRawUTF8(), 0700);
              ASSERT_EQ (::chown (work.getFullPathName().toRawUTF8(), 65534, 65534), 0); } },
    };

    for (const auto& c : cases)
    {
        if (std::string (c.what) == "another user's folder" && ::geteuid() != 0)
            continue;   // only root can hand a folder to another user

        ::unlink (work.getFullPathName().toRawUTF8());
        // The unlink above has already removed a link or a plain file without touching a link's
        // target. It fails on a real folder, which is left for this call.
        work.deleteRecursively();
        elsewhere.deleteRecursively();
        c.plant();

        rows.assign (1, { 1, "stale" });
        EXPECT_FALSE (read (rows, error)) << c.what;
        EXPECT_EQ (error, "No se pudo copiar la sesion de la LV1.") << c.what;
        EXPECT_TRUE (rows.empty()) << c.what;
        // Present in the link case alone, since elsewhere is deleted before each case.
        if (plantedVictim.existsAsFile())
        {
            EXPECT_EQ (plantedVictim.loadFileAsString(), "victim") << c.what;
        }
    }
    ::unlink (work.getFullPathName().toRawUTF8());
}

TEST_F (SessionFolder, LinkPlantedAsTheCopyIsNotFollowed)
{
    // A session with a log has companion files too, so each of the three links below stands where
    // the read has something to copy.
    testsupport::OpenWalSession session (source, { { 0, "Kick" } });
    session.add ({ { 1, "Snare" } });
    ASSERT_TRUE (work.createDirectory());
    // Mode 0700 gets the folder past the check for access by others, so the refusal is due to the
    // planted link.
    ASSERT_EQ (::chmod (work.getFullPathName().toRawUTF8(), 0700), 0);

    const auto victim = root.getChildFile ("victim.dat");
    ASSERT_TRUE (victim.replaceWithText ("victim"));

    // One link per round, the empty suffix being the database copy itself. A single bad target
    // must fail the whole read, not just leave that companion out.
    for (const char* suffix : { "", "-wal", "-shm" })
    {
        const auto planted = sibling (copy, suffix);
        ASSERT_TRUE (victim.createSymbolicLink (planted, true));

        std::vector<lv1session::ChannelName> rows;
        std::string error;
        EXPECT_FALSE (read (rows, error)) << suffix;
        EXPECT_EQ (victim.loadFileAsString(), "victim") << suffix;
        ::unlink (planted.getFullPathName().toRawUTF8());
    }
}
#endif

TEST_F (SessionFolder, StopRequestOfTheReadingThreadEndsTheRead)
{
    testsupport::writeSessionDatabase (source, { { 0, "Kick" } });

    // The same read on a thread asked to stop before it starts, and on one that is not.
    struct Reader : juce::Thread
    {
        Reader (SessionFolder& f, bool stopFirst) : juce::Thread ("session reader"), folder (f), stop (stopFirst) {}
        void run() override
        {
            // The request is made from inside run because startThread clears the exit flag, so one
            // made before the start would be lost.
            if (stop)
                signalThreadShouldExit();
            // The read has no parameter for stopping, so it has to find the request through the
            // thread it runs on.
            ok = folder.read (rows, error);
        }
        SessionFolder& folder;
        bool stop;
        bool ok = false;
        std::vector<lv1session::ChannelName> rows { { 1, "stale" } };
        std::string error;
    };

    for (const bool stopFirst : { true, false })
    {
        Reader reader (*this, stopFirst);
        reader.startThread();
        // Waiting for the end of the thread is also what makes it correct to look at its results
        // from here.
        ASSERT_TRUE (reader.waitForThreadToExit (10000));
        EXPECT_EQ (reader.ok, ! stopFirst);
        // A stopped read returns false and drops the stale row, leaving 0. The other returns true
        // with the one row of the database, "Kick" and not "stale".
        EXPECT_EQ (reader.rows.size(), stopFirst ? 0u : 1u);
    }
}

// Every instance of the program copies into the same work folder: two readers of two sessions
// that share it (two threads here, as two processes would) take turns, and each reads its own
// session, whole, every time.
TEST_F (SessionFolder, ReadersSharingTheWorkFolderEachReadTheirOwnSession)
{
    // Same file name as source in another folder, so both readers use the same paths in the work
    // folder.
    const auto other = root.getChildFile ("other/CurrentLV1.dat");
    ASSERT_TRUE (other.getParentDirectory().createDirectory());

    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back ("Channel " + std::to_string (i));
    std::vector<SessionRow> many;
    // A second loop, because c_str pointers may be taken only once names is complete: a push_back
    // that reallocates would invalidate the earlier ones.
    for (int i = 0; i < 200; ++i)
        many.push_back ({ i, names[(size_t) i].c_str() });
    testsupport::writeSessionDatabase (source, many);
    testsupport::writeSessionDatabase (other, { { 0, "Kick" } });

    struct Reader : juce::Thread
    {
        Reader (juce::File s, juce::File f) : juce::Thread ("session reader"), session (s), folder (f) {}
        void run() override
        {
            // Many rounds make the two threads meet at different points of the read, which a
            // single round would seldom do.
            for (int i = 0; i < 150; ++i)
            {
                std::vector<lv1session::ChannelName> rows;
                std::string error;
                // Rows and error are new in each round, and each round adds to exactly one of the
                // two lists, so together they hold 150 entries at the end.
                if (! lv1session::readChannelNames (w (session), w (folder), rows, error))
                    failures.push_back (error);
                else
                    counts.push_back (rows.size());
            }
        }
        juce::File session, folder;
        std::vector<std::string> failures;
        std::vector<size_t> counts;
    };

    // The sessions have 200 rows and 1 row, so the count alone shows whose session a read returned
    // and whether it was whole.
    Reader one (source, work), two (other, work);
    one.startThread();
    two.startThread();
    ASSERT_TRUE (one.waitForThreadToExit (60000));
    ASSERT_TRUE (two.waitForThreadToExit (60000));

    // GoogleTest evaluates the streamed message only if the check fails, so front is not called on
    // an empty list.
    EXPECT_TRUE (one.failures.empty()) << one.failures.size() << ": " << one.failures.front();
    EXPECT_TRUE (two.failures.empty()) << two.failures.size() << ": " << two.failures.front();
    // Every successful read must have had 200 rows: the number of matching entries has to equal
    // the length of the list. The cast matches the signed result of std::count.
    EXPECT_EQ (std::count (one.counts.begin(), one.counts.end(), 200u), (long) one.counts.size());
    EXPECT_EQ (std::count (two.counts.begin(), two.counts.end(), 1u), (long) two.counts.size());
}
