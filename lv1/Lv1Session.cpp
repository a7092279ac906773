#include "Lv1Session.h"
#include "native/SessionFiles.h"
#include "Utf8Text.h"

#include <sqlite3.h>
#include <cstdint>
#include <cstring>

namespace lv1session
{
    namespace
    {
        const char* const copyFailed = "No se pudo copiar la sesion de la LV1.";
        const char* const openFailed = "No se pudo abrir la copia de la sesion de la LV1.";
        const char* const unknownFormat = "La sesion de la LV1 tiene un formato desconocido: ";

        // Fixed text: nothing from outside ever goes into the SQL.
        const char* const channelQuery =
            "SELECT o.obj_index, s.name FROM snapshot_chainer s JOIN object o ON o.id = s.chainer_id "
            "WHERE s.snapshot_id = -1 AND o.obj_type = 0 ORDER BY o.obj_index";

        // Surrogates and values above 0x10FFFF have no valid UTF-8 form and become U+FFFD, so the
        // output is always well formed.
        void appendUtf8 (std::string& out, juce::uint32 c)
        {
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                c = 0xFFFD;

            if (c < 0x80)
            {
                out += (char) c;
            }
            else if (c < 0x800)
            {
                // For example, U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
                out += (char) (0xC0 | (c >> 6));
                out += (char) (0x80 | (c & 0x3F));
            }
            else if (c < 0x10000)
            {
                out += (char) (0xE0 | (c >> 12));
                out += (char) (0x80 | ((c >> 6) & 0x3F));
                out += (char) (0x80 | (c & 0x3F));
            }
            else
            {
                out += (char) (0xF0 | (c >> 18));
                out += (char) (0x80 | ((c >> 12) & 0x3F));
                out += (char) (0x80 | ((c >> 6) & 0x3F));
                out += (char) (0x80 | (c & 0x3F));
            }
        }

        // The work folder, held for one copy and its reading: every instance of the program
        // copies into the same folder, and a copy made over another's while that one is read
        // mixes two sessions. A second holder waits for the first, but not past a stop request
        // of its thread nor for ever.
        class WorkFolderLock
        {
        public:
            explicit WorkFolderLock (const std::wstring& folder)
                : handle (native::openLockFile (folder + native::pathSeparator + L"CurrentLV1.lock"))
            {
                for (int waitedMs = 0; handle >= 0; waitedMs += pollMs)
                {
                    held = native::tryLockFile (handle);
                    if (held || waitedMs >= longestWaitMs || juce::Thread::currentThreadShouldExit())
                        break;
                    juce::Thread::sleep (pollMs);
                }
            }

            ~WorkFolderLock()
            {
                if (handle >= 0)
                    native::closeLockFile (handle);
            }

            bool isHeld() const noexcept { return held; }

        private:
            static constexpr int pollMs = 5, longestWaitMs = 5000;
            const std::intptr_t handle;
            bool held = false;

            JUCE_DECLARE_NON_COPYABLE (WorkFolderLock)
        };
    }

    std::wstring sessionFilePath()
    {
        const wchar_t s = native::pathSeparator;
        return native::publicFolder()
             + s + L"Waves Audio" + s + L"eMotion" + s + L"Sessions" + s + L"CurrentLV1.dat";
    }

    juce::uint64 fileStamp (const std::wstring& path)
    {
        juce::uint64 size = 0, modified = 0;
        if (! native::fileSizeAndTime (path, size, modified))
            return 0;

        // The multiplier is odd, so different sizes still give different products after wrapping
        // to 64 bits.
        return (size * 0x100000001B3ull) ^ modified;
    }

    juce::uint64 sessionStamp (const std::wstring& path)
    {
        const auto database = fileStamp (path);
        if (database == 0)
            return 0;

        // New commits can sit in the "-wal" file while the database file stays unchanged. Without
        // that file its stamp is 0 and the database's stands alone. The factor keeps two equal
        // stamps from cancelling to 0, which would mean no database.
        return database ^ (fileStamp (path + L"-wal") * 31ull);
    }

    bool copySharedFile (const std::wstring& source, const std::wstring& destination)
    {
        return native::copySharedFile (source, destination);
    }

    std::string toUtf8 (const std::wstring& text)
    {
        std::string out;
        out.reserve (text.size());

        for (size_t i = 0; i < text.size(); ++i)
        {
            auto c = (juce::uint32) text[i];

            // UTF-16 where wchar_t is 16 bits wide: join surrogate pairs.
            if constexpr (sizeof (wchar_t) == 2)
            {
                c &= 0xFFFF;
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size())
                {
                    const auto low = (juce::uint32) text[i + 1] & 0xFFFF;
                    if (low >= 0xDC00 && low <= 0xDFFF)
                    {
                        // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A half
                        // without its partner skips this and ends as U+FFFD in appendUtf8.
                        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                        ++i;
                    }
                }
            }

            appendUtf8 (out, c);
        }

        return out;
    }

    bool readChannelNames (const std::wstring& sessionPath, const std::wstring& workFolder,
                           std::vector<ChannelName>& rows, std::string& error)
    {
        rows.clear();

        const auto copy = workFolder + native::pathSeparator + L"CurrentLV1.dat";

        if (! native::preparePrivateFolder (workFolder))
        {
            error = copyFailed;
            return false;
        }

        const WorkFolderLock lock (workFolder);
        if (! lock.isHeld()
            || ! copySharedFile (sessionPath, copy)
            || ! copySharedFile (sessionPath + L"-wal", copy + L"-wal")
            || ! copySharedFile (sessionPath + L"-shm", copy + L"-shm"))
        {
            error = copyFailed;
            return false;
        }

        sqlite3* db = nullptr;
        if (sqlite3_open_v2 (toUtf8 (copy).c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
        {
            error = openFailed;
            sqlite3_close (db);
            return false;
        }

        // A stop request of the calling thread interrupts the query; the read then fails.
        sqlite3_progress_handler (db, 1000, [] (void*) { return juce::Thread::currentThreadShouldExit() ? 1 : 0; }, nullptr);

        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2 (db, channelQuery, -1, &statement, nullptr) != SQLITE_OK)
        {
            error = std::string (unknownFormat) + sqlite3_errmsg (db);
            sqlite3_finalize (statement);
            sqlite3_close (db);
            return false;
        }

        // A copy that mixes two states may end the stepping early: the rows so far stand.
        int step = SQLITE_ROW;
        while ((step = sqlite3_step (statement)) == SQLITE_ROW)
        {
            const int index = sqlite3_column_int (statement, 0);
            const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement, 1));

            if (text == nullptr || *text == 0 || index < 0 || index > 511)
                continue;

            // The database is another program's file: its text is made well-formed UTF-8 here.
            rows.push_back ({ index + 1, wellFormedUtf8 (text, std::strlen (text)) });
        }

        sqlite3_finalize (statement);
        sqlite3_close (db);

        // Interrupted for a stop: a part of the names is no reading of the session.
        if (step == SQLITE_INTERRUPT)
        {
            rows.clear();
            error = copyFailed;
            return false;
        }

        return true;
    }
}
