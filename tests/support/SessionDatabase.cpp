/*
 * Builds small SQLite session files for tests and counts the rows they hold. Both ways of writing
 * share openNew(), the schema and insert(); one closes the file when done, the other keeps it open
 * in WAL mode so that later rows stay out of the main file. countRowsWithoutCompanions() shows the
 * difference: after a session opened with three rows and add() of two more, it finds three.
 */
#include "SessionDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport
{
    namespace
    {
        // A failed ASSERT returns from this function only, so the caller carries on with its next
        // statement while the test is marked as failed.
        void exec (sqlite3* db, const char* sql)
        {
            char* message = nullptr;
            const int rc = sqlite3_exec (db, sql, nullptr, nullptr, &message);
            ASSERT_EQ (rc, SQLITE_OK) << (message != nullptr ? message : "") << " in " << sql;
        }

        const char* const schema =
            "CREATE TABLE object (id INTEGER PRIMARY KEY, obj_index INTEGER, obj_type INTEGER);"
            "CREATE TABLE snapshot_chainer (snapshot_id INTEGER, chainer_id INTEGER, name TEXT);";

        // Writes each row to both tables under one id, in a single transaction. nextId belongs to
        // the caller and moves on: two rows starting from 1 take ids 1 and 2, and the next call
        // starts at 3, which keeps the primary key unique.
        void insert (sqlite3* db, const std::vector<SessionRow>& rows, int& nextId)
        {
            sqlite3_stmt* object = nullptr;
            sqlite3_stmt* chainer = nullptr;
            ASSERT_EQ (sqlite3_prepare_v2 (db, "INSERT INTO object VALUES (?, ?, ?)", -1, &object, nullptr), SQLITE_OK);
            ASSERT_EQ (sqlite3_prepare_v2 (db, "INSERT INTO snapshot_chainer VALUES (?, ?, ?)", -1, &chainer, nullptr), SQLITE_OK);

            exec (db, "BEGIN");
            for (const auto& row : rows)
            {
                const int id = nextId++;
                sqlite3_bind_int (object, 1, id);
                sqlite3_bind_int (object, 2, row.index);
                sqlite3_bind_int (object, 3, row.type);
                EXPECT_EQ (sqlite3_step (object), SQLITE_DONE);
                // A statement must be reset before it can take new values for the next row.
                sqlite3_reset (object);

                sqlite3_bind_int (chainer, 1, row.snapshot);
                sqlite3_bind_int (chainer, 2, id);
                // Bound values survive a reset, so a null name has to be bound explicitly or the
                // row would repeat the previous row's name.
                if (row.name != nullptr)
                    sqlite3_bind_text (chainer, 3, row.name, -1, SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null (chainer, 3);
                EXPECT_EQ (sqlite3_step (chainer), SQLITE_DONE);
                sqlite3_reset (chainer);
            }
            exec (db, "COMMIT");

            // Statements are finalized before the caller closes the database, since sqlite3_close
            // refuses while any remain.
            sqlite3_finalize (object);
            sqlite3_finalize (chainer);
        }

        sqlite3* openNew (const juce::File& file)
        {
            // The schema uses plain CREATE TABLE, which fails on a file that already has these
            // tables.
            file.deleteFile();
            sqlite3* db = nullptr;
            EXPECT_EQ (sqlite3_open_v2 (file.getFullPathName().toRawUTF8(), &db,
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
            return db;
        }
    }

    void writeSessionDatabase (const juce::File& file, const std::vector<SessionRow>& rows)
    {
        auto* db = openNew (file);
        exec (db, schema);
        int nextId = 1;
        insert (db, rows, nextId);
        sqlite3_close (db);
    }

    OpenWalSession::OpenWalSession (const juce::File& file, const std::vector<SessionRow>& checkpointedRows)
    {
        db = openNew (file);
        exec (db, "PRAGMA journal_mode=WAL");
        exec (db, "PRAGMA wal_autocheckpoint=0");
        exec (db, schema);
        insert (db, checkpointedRows, nextId);
        // Moves the schema and first rows into the main file and empties the log. With automatic
        // checkpoints off, rows from add() then stay in the log.
        exec (db, "PRAGMA wal_checkpoint(TRUNCATE)");
    }

    OpenWalSession::~OpenWalSession()
    {
        // Closing the last connection to a WAL database normally checkpoints it, so the added rows
        // reach the main file here.
        sqlite3_close (db);
    }

    void OpenWalSession::add (const std::vector<SessionRow>& rows)
    {
        insert (db, rows, nextId);
    }

    int countRowsWithoutCompanions (const juce::File& file)
    {
        // SQLite finds a log by the database's name: a copy of "s.db" called "s.db.alone" does not
        // pick up "s.db-wal".
        const auto copy = file.getSiblingFile (file.getFileName() + ".alone");
        if (! file.copyFileTo (copy))
            return -1;

        sqlite3* db = nullptr;
        // Stays -1 when opening, preparing or stepping fails, so 0 means a readable but empty
        // table.
        int count = -1;
        if (sqlite3_open_v2 (copy.getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2 (db, "SELECT COUNT(*) FROM snapshot_chainer", -1, &statement, nullptr) == SQLITE_OK
                && sqlite3_step (statement) == SQLITE_ROW)
                count = sqlite3_column_int (statement, 0);
            sqlite3_finalize (statement);
        }
        // A handle is closed even after a failed open, because SQLite may still have allocated
        // one.
        sqlite3_close (db);
        copy.deleteFile();
        return count;
    }
}
