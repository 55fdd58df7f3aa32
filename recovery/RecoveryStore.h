#pragma once
// Recovery records on disk: a folder of their own in the user's state folder
// ($XDG_STATE_HOME/quillbook, or ~/.local/state/quillbook), made 0700, its files 0600.
// A record is a folder "rec.XXXXXX" holding
//   lock     locked (flock) by the program writing the record for as long as it runs:
//            a record whose lock can be taken belongs to a program that has ended;
//   journal  the changes (RecoveryRecord.h);
//   base     for a journal on a file base, a copy of the log file as it was opened.
// A record is built in a folder "tmp.XXXXXX" and renamed once its first batch is on
// disk, so a "rec." folder always has its base whole.
//
// Through a power cut: file data is on disk once the file is synced, a name (a file or
// folder made, renamed or removed) once the folder holding it is. So every folder made
// here is followed by a sync of the one above it, a record's folder is synced before its
// rename to "rec.", the state folder after that rename and after a record's removal, and
// a record whose log was saved carries a save mark (RecoveryRecord.h) in its lock file
// from before the saved file took its name.

#include "platform/grid/GridCells.h"
#include "recovery/RecoveryRecord.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace recovery {

// The state folder of the running user.
QString DefaultStateFolder();

// Makes the folder and any missing folders above it (0700), each made durable by a sync
// of the folder above it; false with errno set when it can't be made, is not a folder we
// may write, or a sync fails.
bool MakeStateFolder(const std::string& folder);

// Makes the names in folder durable; false with errno set when the sync fails. A file
// system that has no sync for folders (EINVAL) counts as done: nothing more can be had.
bool SyncFolder(const std::string& folder);

// Removes a record's folder with what it holds, its journal first (so a removal cut short
// leaves nothing to offer), and syncs the state folder; false when that sync failed.
bool RemoveRecordFolder(const std::string& folder);

// A journal's bytes mapped into memory, unmapped with this.
class JournalMapping {
public:
    JournalMapping() = default;
    ~JournalMapping();
    JournalMapping(const JournalMapping&) = delete;
    JournalMapping& operator=(const JournalMapping&) = delete;
    void Reset(void* at, size_t size);

private:
    void* FAt = nullptr;
    size_t FSize = 0;
};

// A record left by a program that has ended, locked by us while this lives.
class DeadRecord {
public:
    DeadRecord(std::string folder, int lockFd);
    ~DeadRecord();
    DeadRecord(const DeadRecord&) = delete;
    DeadRecord& operator=(const DeadRecord&) = delete;

    const std::string& Folder() const { return FFolder; }
    const Journal& ReadResult() const { return FJournal; }
    const WindowState& Window() const { return FJournal.window; }
    QDateTime LastChange() const { return FLastChange; }
    // The log's name for the user: the file name, or a name for a log never saved.
    QString LogName() const;

    // Reads the journal; false when it holds nothing to give back (no whole batch).
    bool Read();
    // Whether the record's log was saved after its last change: its lock file holds a
    // save mark, and the file of that name holds exactly the bytes the mark tells.
    bool Saved() const;
    // Rebuilds the log's rows into grid, a fresh grid (the header row and one empty
    // row). False when the base can't be read. A record on a copy of the log's file
    // tells fileRows, when given, how many rows that copy gave, while grid still holds
    // them alone: the rows the file held when the log was last opened or saved.
    bool Rebuild(GridCells& grid, const std::function<void(int fileRows)>& fileRows = {}) const;
    // Deletes the record, on this thread.
    void Remove();
    // Hands the lock over to the caller, who now keeps the record going.
    int TakeLock();

private:
    std::string FFolder;
    int FLockFd;
    JournalMapping FMapping;
    std::string_view FBytes;
    Journal FJournal;
    QDateTime FLastChange;
};

// The records in the state folder whose program has ended, oldest change first, each
// locked for the caller. Records with nothing to give back or whose log was saved are
// handed to discard on the way (without it, removed at once), as are folders of records
// that were never finished.
std::vector<std::unique_ptr<DeadRecord>>
FindDeadRecords(const QString& stateFolder, const std::function<void(DeadRecord&)>& discard = {});

} // namespace recovery
