#include "recovery/RecoveryStore.h"

#include "platform/files/PosixFile.h"
#include "storage/LogFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace recovery {

namespace {

// A record folder still being built is left alone this long: its program may be
// between making it and locking it.
constexpr long long kUnfinishedGraceNs = 60LL * 1000000000LL;
// A save mark is a few hundred bytes; a lock file longer than this holds none.
constexpr size_t kMarkMaxSize = 64 << 10;
constexpr size_t kReadChunk = size_t{8} << 20;

std::string FolderAbove(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether the file named holds exactly size bytes with checksum crc.
bool HoldsBytes(const QString& fileName, long long size, uint32_t crc) {
    const int fd =
        ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    posixfile::Descriptor file(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size)
        return false;
    std::string buffer(static_cast<size_t>(std::min<long long>(size, kReadChunk)), '\0');
    uint32_t sum = 0;
    long long left = size;
    while (left > 0) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sum = Crc32c(std::string_view(buffer.data(), static_cast<size_t>(n)), sum);
        left -= n;
    }
    return sum == crc;
}

// The journal mapped rather than read: a journal on a rows base is as large as the log,
// and reading it into fresh memory costs a copy and a zeroed page for every 4 KB of it,
// where the mapping shares the pages the file system already holds. The record is locked
// by us while it is mapped, so no program of ours shortens the file under the mapping.
bool MapWhole(const std::string& path, JournalMapping& mapping, std::string_view& bytes,
              struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    posixfile::Descriptor file(fd);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const size_t size = static_cast<size_t>(st.st_size);
    bytes = {};
    if (size == 0)
        return true;
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (at == MAP_FAILED)
        return false;
    mapping.Reset(at, size);
    bytes = std::string_view(static_cast<const char*>(at), size);
    return true;
}

// The record's lock, taken; -1 when its program still runs or there is no lock.
int TakeLockOf(const std::string& folder) {
    const int fd = ::open((folder + "/lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString DefaultStateFolder() {
    // Only an absolute path counts, as the base directory rules say.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state))
        return state + QStringLiteral("/quillbook");
    return QDir::homePath() + QStringLiteral("/.local/state/quillbook");
}

bool SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const posixfile::Descriptor dir(fd);
    return ::fsync(fd) == 0 || errno == EINVAL;
}

bool MakeStateFolder(const std::string& folder) {
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        // Our own folder: nobody else gets to look at the user's unsaved work.
        if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid())
            ::chmod(folder.c_str(), 0700);
        return ::access(folder.c_str(), W_OK | X_OK) == 0;
    }
    if (errno != ENOENT)
        return false;
    const std::string above = FolderAbove(folder);
    if (above != "/" && !MakeStateFolder(above))
        return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // The new name is on disk only once the folder holding it is: until then a power cut
    // takes the folder away, with every record in it.
    return SyncFolder(above);
}

bool RemoveRecordFolder(const std::string& folder) {
    // The journal first: whatever of the removal a power cut keeps, a record without its
    // journal is never offered, only removed again.
    ::unlink((folder + "/journal").c_str());
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlink((folder + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
    return SyncFolder(FolderAbove(folder));
}

DeadRecord::DeadRecord(std::string folder, int lockFd)
    : FFolder(std::move(folder)), FLockFd(lockFd) {}

DeadRecord::~DeadRecord() {
    if (FLockFd >= 0)
        ::close(FLockFd);
}

int DeadRecord::TakeLock() {
    return std::exchange(FLockFd, -1);
}

bool DeadRecord::Read() {
    struct stat st;
    if (!MapWhole(FFolder + "/journal", FMapping, FBytes, st))
        return false;
    FJournal = ReadJournal(FBytes);
    FLastChange =
        QDateTime::fromMSecsSinceEpoch(st.st_mtim.tv_sec * 1000LL + st.st_mtim.tv_nsec / 1000000);
    if (!FJournal.valid || !FJournal.hasWindow)
        return false;
    if (FJournal.header.base == BaseKind::File && ::access((FFolder + "/base").c_str(), R_OK) != 0)
        return false;
    return true;
}

bool DeadRecord::Saved() const {
    if (FLockFd < 0)
        return false;
    std::string bytes(kMarkMaxSize, '\0');
    const ssize_t n = ::pread(FLockFd, bytes.data(), bytes.size(), 0);
    if (n <= 0)
        return false;
    bytes.resize(static_cast<size_t>(n));
    SaveMark mark;
    return ReadSaveMark(bytes, mark) && HoldsBytes(mark.fileName, mark.size, mark.crc);
}

QString DeadRecord::LogName() const {
    const QString path = FJournal.window.logPath;
    if (path.isEmpty())
        return QStringLiteral("名前のないログ");
    return QFileInfo(path).fileName();
}

bool DeadRecord::Rebuild(GridCells& grid, const std::function<void(int fileRows)>& fileRows) const {
    if (FJournal.header.base == BaseKind::File) {
        // As the log was opened: its lines into rows 1 on, read as the open read them, in
        // the encoding it was read in then.
        try {
            const LogReading reading =
                LoadLogFile(QFile::decodeName(QByteArray::fromStdString(FFolder + "/base")),
                            FJournal.window.logForm.encoding, grid, 1, nullptr);
            if (reading.rows > 0)
                grid.SetRowCount(reading.rows + 1);
            if (fileRows)
                fileRows(reading.rows);
        } catch (...) {
            return false;
        }
    }
    ReplayJournal(FBytes, FJournal, grid);
    return true;
}

JournalMapping::~JournalMapping() {
    Reset(nullptr, 0);
}

void JournalMapping::Reset(void* at, size_t size) {
    if (FAt)
        ::munmap(FAt, FSize);
    FAt = at;
    FSize = size;
}

void DeadRecord::Remove() {
    RemoveRecordFolder(FFolder);
}

std::vector<std::unique_ptr<DeadRecord>>
FindDeadRecords(const QString& stateFolder, const std::function<void(DeadRecord&)>& discard) {
    const auto drop = [&discard](DeadRecord& record) {
        if (discard)
            discard(record);
        else
            record.Remove();
    };
    std::vector<std::unique_ptr<DeadRecord>> found;
    const std::string folder = QFile::encodeName(stateFolder).toStdString();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long nowNs = now.tv_sec * 1000000000LL + now.tv_nsec;
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        const bool finished = name.rfind("rec.", 0) == 0;
        if (!finished && name.rfind("tmp.", 0) != 0)
            continue;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (!finished &&
            nowNs - (st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec) < kUnfinishedGraceNs)
            continue;
        const int lock = TakeLockOf(path);
        if (lock < 0) {
            // No lock at all: a record whose making was cut off before its lock.
            if (!finished && ::access((path + "/lock").c_str(), F_OK) != 0) {
                DeadRecord unlocked(path, -1);
                drop(unlocked);
            }
            continue;
        }
        auto record = std::make_unique<DeadRecord>(path, lock);
        // Saved: the file holds every change the record does, and more.
        if (!finished || record->Saved() || !record->Read()) {
            drop(*record);
            continue;
        }
        found.push_back(std::move(record));
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a->LastChange() < b->LastChange();
    });
    return found;
}

} // namespace recovery
