#pragma once
// The recovery record of the log a window holds, kept while the log has unsaved
// changes. The grid tells it every change as it is made; the change is encoded at once
// (in proportion to the change) into a batch in memory, and every half second the
// batch, with what of the window belongs to the log, goes to a thread of its own that
// appends it to the journal and flushes it to disk. The window's thread never waits on
// the disk.
//
// A record starts at the first change after the log was opened, saved or closed, from
// a base: after an open or a save, a copy of the file as it was read or written (a
// reflink clone where the file system has one, else a copy, made by the writing thread),
// with the few rows that its lines do not give back exactly; otherwise, or when the file
// is no longer the one read or written, the rows as they are, from memory.

#include "platform/files/PosixFile.h"
#include "platform/files/SafeFile.h"
#include "platform/grid/GridCells.h"
#include "platform/grid/GridChangeObserver.h"
#include "recovery/RecoveryRecord.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace recovery {

class DeadRecord;

// What the rows were at the moment the log had no unsaved changes.
struct Base {
    enum class Kind { Memory, File, Written };
    Kind kind = Kind::Memory;
    QString fileName;                 // for File and Written: the log file
    posixfile::FileIdentity identity; // for File: the file as it was read; Written: as written
    // For File: records that set the rows whose lines in the file do not read back as
    // they are in the grid (none after an open: the rows are what the file reads as).
    std::string rowsNotInFile;
    static Base Memory() { return {}; }
    // The rows were read from the file just now.
    static Base File(const QString& name, const posixfile::FileIdentity& id) {
        return {Kind::File, name, id, {}};
    }
    // The rows were written to the file just now; the record finds out which of them read
    // back otherwise (or that the file can't stand for them at all).
    static Base Written(const QString& name, const posixfile::FileIdentity& id) {
        return {Kind::Written, name, id, {}};
    }
};

class LiveRecord : public QObject, public GridChangeObserver {
    Q_OBJECT
public:
    // grid is the log's grid, window tells what of the window belongs to the log.
    LiveRecord(const QString& stateFolder, const GridCells& grid,
               std::function<WindowState()> window);
    // Writes what is pending; a record not ended stays on disk for the next start.
    ~LiveRecord() override;

    // The log has no unsaved changes (saved, opened, closed, or a change dropped): the
    // record, if any, is deleted, and the next change starts one on base.
    void MarkClean(const Base& base);
    // Goes on with a record restored into the window, as it now holds it.
    void Adopt(DeadRecord& record);
    // Deletes a record of an ended run on the writing thread, which makes its removal
    // durable: the window does not wait for the disk.
    void Discard(DeadRecord& record);
    // A save of the log has its bytes on disk and is about to give them their name: the
    // record being kept, if any, is marked as saved to them, durably, before this returns.
    // A mark that can't be written is told as a record that can't be kept.
    void MarkSaving(const SaveMark& mark);

    // Called once, on the window's thread, the first time a record can't be kept.
    std::function<void()> OnCannotKeep;

    // Sends the pending changes to disk now and waits until they are there (tests,
    // benchmarks, the program's end).
    void WaitForDisk();
    // Whether a record is being kept.
    bool Recording() const { return FState == State::Recording; }
    // Bytes written to the state folder so far (benchmarks).
    long long BytesWritten() const { return FBytesWritten.load(); }

    // Grid changes.
    void CellChanging(int col, int row, std::string_view text) override;
    void RowCellsChanging(int row, const std::string_view* cells, int count) override;
    void RowMoving(int from, int to) override;
    void RowCountChanging(int rows) override;
    // Runs of rows replaced at once: the journal starts again from the rows as the grid
    // holds them at the next flush, which then holds this change and any after it.
    void RowRunsReplacing() override;

private:
    enum class State { Idle, Recording, Failed };
    struct Job {
        enum class Type { Start, Append, Restart, Adopt, End, Discard };
        Job(Type t, unsigned g, Base b = {}) : type(t), generation(g), base(std::move(b)) {}
        Type type;
        unsigned generation = 0;
        Base base;
        std::string bytes;
        std::string folder; // Adopt, Discard: the record's folder
        int lockFd = -1;    // Adopt, Discard: its lock, now ours
        size_t length = 0;  // Adopt: the journal's whole part
    };
    // Per record, on the writing thread.
    struct Disk {
        unsigned generation = 0;
        bool failed = false;
        bool awaitingRows = false; // the base turned out stale: rows from memory coming
        bool published = false;
        std::string folder;
        int lockFd = -1;
        int journalFd = -1;
    };

    // Starts a record at the first change; false when none can be kept now.
    bool Begin();
    void StartRows(Header& header);
    void TakeWrittenFile();
    void Tick();
    void Queue(Job job);
    void Run();
    void Do(Job& job, Disk& disk);
    void Close(Disk& disk, bool remove);
    void CopyBase(const Base& base, Disk& disk);
    void Publish(Disk& disk);
    void WriteJournal(Disk& disk, std::string_view bytes);
    // The lock file of the record on disk, where a save mark goes; -1 when it has none.
    void SetMarkFile(const Disk& disk, bool clear);
    bool WriteMark();
    // On the window's thread.
    void BaseWasStale(unsigned generation);
    // The journal written again from the rows as the grid holds them now.
    void RestartFromRows();
    void CannotKeep(unsigned generation);

    const std::string FStateFolder;
    const GridCells& FGrid;
    std::function<WindowState()> FWindow;
    QTimer FTimer;

    State FState = State::Idle;
    Base FBase;
    unsigned FGeneration = 0;
    std::string FPending;
    bool FWindowDue = false;
    bool FRowsDue = false;
    WindowState FLastWindow;
    bool FSaidCannotKeep = false;

    // The save mark, shared by the window's thread (which marks) and the writing thread
    // (which makes the lock file it goes in).
    std::mutex FMarkMutex;
    int FMarkFd = -1;
    unsigned FMarkFdGeneration = 0;
    std::string FMark;            // the mark's bytes, for the generation below
    unsigned FMarkGeneration = 0; // 0: no mark

    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<Job> FJobs;
    bool FBusy = false;
    bool FQuit = false;
    std::atomic<long long> FBytesWritten{0};
    std::thread FThread;
};

// Watches the save of a log for its record (if any): the checksum of the bytes the saved
// file holds, and the mark put beside the record before that file takes its name.
class SaveWatch : public safefile::Witness {
public:
    SaveWatch(LiveRecord* record, const QString& fileName);
    void Bytes(std::string_view bytes) override;
    void OnDisk() override;

private:
    LiveRecord* FRecord;
    SaveMark FMark;
    // Only a record being kept needs the mark; otherwise no byte is looked at.
    safefile::WitnessScope FScope{FRecord && FRecord->Recording() ? this : nullptr};
};

} // namespace recovery
