#pragma once

#include <juce_core/juce_core.h>
#include <string>
#include <vector>

struct sqlite3;

namespace testsupport
{
    // One channel row of an LV1-like session database: an "object" and its "snapshot_chainer"
    // name. A null name is stored as NULL.
    struct SessionRow
    {
        int index = 0;
        const char* name = nullptr;
        int type = 0;
        int snapshot = -1;
    };

    // Writes a complete session database (rollback journal, so no companions) with the tables
    // and columns the session query reads.
    void writeSessionDatabase (const juce::File& file, const std::vector<SessionRow>& rows);

    // A session kept open the way LV1 keeps it: WAL journal, no automatic checkpoint, so rows
    // added after construction live only in the "-wal" file until the session is closed.
    class OpenWalSession
    {
    public:
        OpenWalSession (const juce::File& file, const std::vector<SessionRow>& checkpointedRows);
        ~OpenWalSession();

        void add (const std::vector<SessionRow>& rows);

    private:
        sqlite3* db = nullptr;
        int nextId = 1;
    };

    // How many channel rows a database file holds when opened alone (no companions), through a
    // private copy so the file itself is not touched.
    int countRowsWithoutCompanions (const juce::File& file);
}
