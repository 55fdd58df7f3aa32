#include "recovery/RecoveryJournal.h"

#include "recovery/RecoveryStore.h"

#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

// Changes reach the disk at most about this long after they were made.
constexpr int kFlushIntervalMs = 500;
constexpr size_t kCopyChunk = size_t{8} << 20;

// A failed system call on the writing thread: the record can't be kept.
struct DiskError {
    int error;
};

void Check(bool ok) {
    if (!ok)
        throw DiskError{errno};
}

void WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t n = bytes.size();
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        Check(w > 0);
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Copies the whole of from into to: the kernel's copy, which may share the blocks, and
// plain reads and writes where it has none between these two files.
void CopyContents(int from, int to) {
    for (;;) {
        const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, kCopyChunk, 0);
        if (n == 0)
            return;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            throw DiskError{errno};
        break;
    }
    std::string buffer(kCopyChunk, '\0');
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        Check(n >= 0);
        if (n == 0)
            return;
        WriteAll(to, std::string_view(buffer.data(), static_cast<size_t>(n)));
    }
}

} // namespace

LiveRecord::LiveRecord(const QString& stateFolder, const GridCells& grid,
                       std::function<WindowState()> window)
    : FStateFolder(QFile::encodeName(stateFolder).toStdString()), FGrid(grid),
      FWindow(std::move(window)) {
    FTimer.setInterval(kFlushIntervalMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    FThread = std::thread([this] { Run(); });
}

LiveRecord::~LiveRecord() {
    Tick();
    {
        const std::lock_guard lock(FMutex);
        FQuit = true;
    }
    FWake.notify_all();
    FThread.join();
}

// ---- the window's thread ----

bool LiveRecord::Begin() {
    if (FState == State::Recording)
        return true;
    if (FState == State::Failed)
        return false;
    ++FGeneration;
    FState = State::Recording;
    Header header;
    header.cols = FGrid.ColCount();
    header.createdMs = QDateTime::currentMSecsSinceEpoch();
    FPending.clear();
    if (FBase.kind == Base::Kind::File) {
        header.base = BaseKind::File;
        FPending.append(kSignature);
        PutHeader(FPending, header);
        FPending.append(FBase.rowsNotInFile);
        Queue(Job(Job::Type::Start, FGeneration, FBase));
    } else {
        Queue(Job(Job::Type::Start, FGeneration));
        StartRows(header);
    }
    FWindowDue = true;
    FTimer.start();
    return true;
}

// The journal from the start: the rows as the grid holds them now, before the change
// being told.
void LiveRecord::StartRows(Header& header) {
    header.base = BaseKind::Rows;
    FPending.clear();
    FPending.append(kSignature);
    PutHeader(FPending, header);
    PutAllRows(FPending, FGrid);
}

void LiveRecord::CellChanging(int col, int row, std::string_view text) {
    if (Begin())
        PutCell(FPending, col, row, FGrid.Cell(col, row), text);
}

void LiveRecord::RowCellsChanging(int row, const std::string_view* cells, int count) {
    if (Begin())
        PutRowCells(FPending, row, cells, count);
}

void LiveRecord::RowMoving(int from, int to) {
    if (Begin())
        PutMoveRow(FPending, from, to);
}

void LiveRecord::RowCountChanging(int rows) {
    if (Begin())
        PutRowCount(FPending, rows);
}

void LiveRecord::RowRunsReplacing() {
    if (Begin())
        FRowsDue = true;
}

void LiveRecord::Tick() {
    if (FState != State::Recording)
        return;
    if (FRowsDue) {
        FRowsDue = false;
        RestartFromRows();
    }
    // What of the window goes with the changes is read here rather than at each change,
    // so the window need not say when it changes it.
    const WindowState window = FWindow();
    if (FWindowDue || !(window == FLastWindow)) {
        // Only the part that moved: the counts at nearly every change, the names seldom.
        PutWindow(FPending, window, FWindowDue ? nullptr : &FLastWindow);
        FLastWindow = window;
        FWindowDue = false;
    }
    if (FPending.empty())
        return;
    PutCommit(FPending);
    Job job(Job::Type::Append, FGeneration);
    job.bytes.swap(FPending);
    Queue(std::move(job));
}

void LiveRecord::MarkClean(const Base& base) {
    if (FState != State::Idle)
        Queue(Job(Job::Type::End, FGeneration));
    FState = State::Idle;
    FPending.clear();
    FRowsDue = false;
    FTimer.stop();
    FBase = base;
    if (base.kind == Base::Kind::Written)
        TakeWrittenFile();
}

// The file just written stands for the rows, so that the first change after a save
// costs no more than after an open; its few rows whose lines read back otherwise go
// into the record's first batch. Done here, at the save, to keep it off the typing.
void LiveRecord::TakeWrittenFile() {
    // Renaming the written file into place moved its status change time: the identity
    // the copy is checked against is the file's now, if it is still the one written.
    const posixfile::FileIdentity now = posixfile::IdentityAt(FBase.fileName);
    std::string rows;
    if (now.SameFile(FBase.identity) &&
        PutRowsNotReadBack(rows, FGrid, FWindow().logForm.encoding)) {
        FBase = Base::File(FBase.fileName, now);
        FBase.rowsNotInFile = std::move(rows);
    } else {
        FBase = Base::Memory();
    }
}

void LiveRecord::Adopt(DeadRecord& record) {
    MarkClean(Base::Memory());
    ++FGeneration;
    Job job(Job::Type::Adopt, FGeneration);
    job.folder = record.Folder();
    job.length = record.ReadResult().committedLength;
    job.lockFd = record.TakeLock();
    {
        // The record is on disk already, under the name the next start looks for: a save
        // from now on marks it at once, not when the writing thread comes to it. A mark
        // of the ended run's save goes first: that save never got its name.
        const std::lock_guard lock(FMarkMutex);
        if (job.lockFd >= 0) [[maybe_unused]]
            const int kept = ::ftruncate(job.lockFd, 0);
        FMarkFd = job.lockFd;
        FMarkFdGeneration = FGeneration;
    }
    Queue(std::move(job));
    FState = State::Recording;
    FLastWindow = record.Window();
    FWindowDue = false;
    FTimer.start();
}

void LiveRecord::Discard(DeadRecord& record) {
    Job job(Job::Type::Discard, 0);
    job.folder = record.Folder();
    job.lockFd = record.TakeLock();
    Queue(std::move(job));
}

void LiveRecord::MarkSaving(const SaveMark& mark) {
    if (FState != State::Recording)
        return;
    bool written = true;
    {
        const std::lock_guard lock(FMarkMutex);
        FMark = PutSaveMark(mark);
        FMarkGeneration = FGeneration;
        // Not made yet: the writing thread puts the mark in the lock file as it makes it,
        // before the record can get the name the next start looks for.
        if (FMarkFd >= 0 && FMarkFdGeneration == FGeneration)
            written = WriteMark();
    }
    if (!written)
        CannotKeep(FGeneration);
}

// With FMarkMutex held.
bool LiveRecord::WriteMark() {
    const char* p = FMark.data();
    size_t n = FMark.size();
    off_t at = 0;
    while (n > 0) {
        const ssize_t w = ::pwrite(FMarkFd, p, n, at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        at += w;
        n -= static_cast<size_t>(w);
    }
    return ::fdatasync(FMarkFd) == 0;
}

void LiveRecord::SetMarkFile(const Disk& disk, bool clear) {
    const std::lock_guard lock(FMarkMutex);
    if (clear) {
        if (FMarkFd == disk.lockFd)
            FMarkFd = -1;
        return;
    }
    FMarkFd = disk.lockFd;
    FMarkFdGeneration = disk.generation;
    if (FMarkGeneration == disk.generation && !WriteMark())
        throw DiskError{errno};
}

void LiveRecord::WaitForDisk() {
    Tick();
    std::unique_lock lock(FMutex);
    FIdle.wait(lock, [this] { return FJobs.empty() && !FBusy; });
}

void LiveRecord::BaseWasStale(unsigned generation) {
    if (generation != FGeneration || FState != State::Recording)
        return;
    RestartFromRows();
}

void LiveRecord::RestartFromRows() {
    // The rows as they are now hold every change made since: what was pending goes.
    Header header;
    header.cols = FGrid.ColCount();
    header.createdMs = QDateTime::currentMSecsSinceEpoch();
    StartRows(header);
    FWindowDue = true;
    Queue(Job(Job::Type::Restart, FGeneration));
}

void LiveRecord::CannotKeep(unsigned generation) {
    if (generation != FGeneration || FState != State::Recording)
        return;
    FState = State::Failed;
    FPending.clear();
    FTimer.stop();
    if (!FSaidCannotKeep) {
        FSaidCannotKeep = true;
        if (OnCannotKeep)
            OnCannotKeep();
    }
}

void LiveRecord::Queue(Job job) {
    {
        const std::lock_guard lock(FMutex);
        FJobs.push_back(std::move(job));
    }
    FWake.notify_one();
}

// ---- the writing thread ----

void LiveRecord::Run() {
    Disk disk;
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FQuit || !FJobs.empty(); });
        if (FJobs.empty()) {
            // Ending the program leaves a record that was not ended where it is.
            Close(disk, false);
            return;
        }
        Job job = std::move(FJobs.front());
        FJobs.pop_front();
        FBusy = true;
        lock.unlock();
        Do(job, disk);
        lock.lock();
        FBusy = false;
        if (FJobs.empty())
            FIdle.notify_all();
    }
}

void LiveRecord::Do(Job& job, Disk& disk) {
    if (job.type == Job::Type::Discard) {
        // Unlocked only once it is gone, as a record of our own.
        RemoveRecordFolder(job.folder);
        if (job.lockFd >= 0)
            ::close(job.lockFd);
        return;
    }
    if (job.type == Job::Type::End) {
        if (job.generation == disk.generation)
            Close(disk, true);
        return;
    }
    if (job.type == Job::Type::Start || job.type == Job::Type::Adopt) {
        Close(disk, false);
        disk = Disk{};
        disk.generation = job.generation;
    }
    if (job.generation != disk.generation || disk.failed)
        return;
    try {
        switch (job.type) {
        case Job::Type::Start: {
            if (!MakeStateFolder(FStateFolder))
                throw DiskError{errno};
            std::string folder = FStateFolder + "/tmp.XXXXXX";
            Check(::mkdtemp(folder.data()) != nullptr);
            disk.folder = folder;
            disk.lockFd =
                ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            Check(disk.lockFd >= 0);
            Check(::flock(disk.lockFd, LOCK_EX | LOCK_NB) == 0);
            SetMarkFile(disk, false);
            if (job.base.kind == Base::Kind::File)
                CopyBase(job.base, disk);
            disk.journalFd = ::open((folder + "/journal").c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            Check(disk.journalFd >= 0);
            break;
        }
        case Job::Type::Append:
            if (!disk.awaitingRows)
                WriteJournal(disk, job.bytes);
            break;
        case Job::Type::Restart:
            ::unlink((disk.folder + "/base").c_str());
            Check(::ftruncate(disk.journalFd, 0) == 0);
            Check(::lseek(disk.journalFd, 0, SEEK_SET) == 0);
            disk.awaitingRows = false;
            break;
        case Job::Type::Adopt:
            disk.folder = job.folder;
            disk.lockFd = job.lockFd;
            disk.published = true;
            disk.journalFd =
                ::open((job.folder + "/journal").c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
            Check(disk.journalFd >= 0);
            // A tail cut short by the end of the last program goes: it was never whole.
            Check(::ftruncate(disk.journalFd, static_cast<off_t>(job.length)) == 0);
            Check(::lseek(disk.journalFd, 0, SEEK_END) >= 0);
            break;
        case Job::Type::End:
        case Job::Type::Discard:
            break;
        }
    } catch (const DiskError&) {
        disk.failed = true;
        Close(disk, true);
        const unsigned generation = job.generation;
        QMetaObject::invokeMethod(
            this, [this, generation] { CannotKeep(generation); }, Qt::QueuedConnection);
    }
}

// A copy of the log file as it was read; when it is no longer that file, the rows come
// from memory instead (the window is told, and the journal's changes wait for them).
void LiveRecord::CopyBase(const Base& base, Disk& disk) {
    const QByteArray name = QFile::encodeName(base.fileName);
    const int from = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    bool same = from >= 0 && ::fstat(from, &st) == 0 && S_ISREG(st.st_mode) &&
                posixfile::FileIdentity::Of(st).Untouched(base.identity);
    if (same) {
        const int to =
            ::open((disk.folder + "/base").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (to < 0) {
            const int err = errno;
            ::close(from);
            throw DiskError{err};
        }
        try {
            if (::ioctl(to, FICLONE, from) != 0)
                CopyContents(from, to);
            Check(::fdatasync(to) == 0);
        } catch (...) {
            ::close(to);
            ::close(from);
            throw;
        }
        ::close(to);
        struct stat after;
        // Written to while being copied: the copy may hold parts of both.
        same = ::fstat(from, &after) == 0 &&
               posixfile::FileIdentity::Of(after).Untouched(base.identity);
        FBytesWritten += st.st_size;
    }
    if (from >= 0)
        ::close(from);
    if (!same) {
        disk.awaitingRows = true;
        const unsigned generation = disk.generation;
        QMetaObject::invokeMethod(
            this, [this, generation] { BaseWasStale(generation); }, Qt::QueuedConnection);
    }
}

void LiveRecord::WriteJournal(Disk& disk, std::string_view bytes) {
    WriteAll(disk.journalFd, bytes);
    Check(::fdatasync(disk.journalFd) == 0);
    FBytesWritten += static_cast<long long>(bytes.size());
    if (!disk.published)
        Publish(disk);
}

// The record gets the name the next start looks for, once its base and first changes
// are on disk.
void LiveRecord::Publish(Disk& disk) {
    // Its files' names first, then its own: the next start never finds a "rec." folder
    // without them.
    Check(SyncFolder(disk.folder));
    const size_t slash = disk.folder.rfind('/');
    std::string name = disk.folder;
    name.replace(slash + 1, 3, "rec");
    Check(::rename(disk.folder.c_str(), name.c_str()) == 0);
    disk.folder = std::move(name);
    disk.published = true;
    Check(SyncFolder(FStateFolder));
}

void LiveRecord::Close(Disk& disk, bool remove) {
    if (disk.journalFd >= 0)
        ::close(disk.journalFd);
    disk.journalFd = -1;
    // A removal whose sync fails may come back after a power cut; a record whose log was
    // saved comes back with its save mark, and is then removed at the start.
    if (remove && !disk.folder.empty())
        RemoveRecordFolder(disk.folder);
    disk.folder.clear();
    SetMarkFile(disk, true);
    // The lock goes last: until the folder is gone, no other program takes it for dead.
    if (disk.lockFd >= 0)
        ::close(disk.lockFd);
    disk.lockFd = -1;
}

SaveWatch::SaveWatch(LiveRecord* record, const QString& fileName) : FRecord(record) {
    FMark.fileName = fileName;
}

void SaveWatch::Bytes(std::string_view bytes) {
    FMark.size += static_cast<long long>(bytes.size());
    FMark.crc = Crc32c(bytes, FMark.crc);
}

void SaveWatch::OnDisk() {
    FRecord->MarkSaving(FMark);
}

} // namespace recovery
