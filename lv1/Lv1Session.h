#pragma once

#include <juce_core/juce_core.h>
#include <string>
#include <vector>

// Channel names of the open LV1 session. LV1 keeps the session in an SQLite database that it
// holds open and writes while it runs, so its files are never opened with SQLite: they are
// stamped to notice changes, copied into a work folder of the caller's, and the copy is queried.
// Stateless; every function may run on any thread (the watcher thread, a diagnostic thread).
namespace lv1session
{
    struct ChannelName
    {
        int channel = 0;        // the row's object index + 1, so 1-512
        std::string name;       // well-formed UTF-8, never empty
    };

    // LV1's session database "CurrentLV1.dat" under the PUBLIC folder (or the system's default).
    std::wstring sessionFilePath();

    // Changes when the file's size or modification time changes; 0 when it cannot be looked at.
    juce::uint64 fileStamp (const std::wstring& path);

    // The stamp of the database together with its "-wal" companion; 0 when the database is
    // missing. The "-shm" index is not stamped: it changes without the data changing.
    juce::uint64 sessionStamp (const std::wstring& path);

    // Copies a file that another process keeps open for writing, without ever blocking it.
    // True when the destination now holds a copy, or when the source does not exist (then any
    // earlier copy is deleted, so no stale state stays behind).
    bool copySharedFile (const std::wstring& source, const std::wstring& destination);

    std::string toUtf8 (const std::wstring& text);

    // Copies the database and its companions into workFolder and reads the session's channel
    // names, in ascending index. False with a Spanish text in error when the query did not run;
    // rows are then empty. workFolder must be a folder of this user's alone: it is made private
    // when missing and refused when anyone else could write into it. A stop request of the
    // calling juce::Thread ends the copy or the query, and the read fails.
    bool readChannelNames (const std::wstring& sessionPath, const std::wstring& workFolder,
                           std::vector<ChannelName>& rows, std::string& error);
}
