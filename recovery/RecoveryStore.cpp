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
    const size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeStateFolder(folder.substr(0, slash)))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

void RemoveRecordFolder(const std::string& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlink((folder + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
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

QString DeadRecord::LogName() const {
    const QString path = FJournal.window.logPath;
    if (path.isEmpty())
        return QStringLiteral("名前のないログ");
    return QFileInfo(path).fileName();
}

bool DeadRecord::Rebuild(GridCells& grid, const std::function<void(int)>& reserve) const {
    if (FJournal.header.base == BaseKind::File) {
        // As the log was opened: its lines into rows 1 on, read as the open read them.
        try {
            const LogReading reading =
                LoadLogFile(QFile::decodeName(QByteArray::fromStdString(FFolder + "/base")),
                            std::nullopt, grid, 1, nullptr);
            if (reserve)
                reserve(reading.rows + 1);
            if (reading.rows > 0)
                grid.SetRowCount(reading.rows + 1);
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

std::vector<std::unique_ptr<DeadRecord>> FindDeadRecords(const QString& stateFolder) {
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
            if (!finished && ::access((path + "/lock").c_str(), F_OK) != 0)
                RemoveRecordFolder(path);
            continue;
        }
        auto record = std::make_unique<DeadRecord>(path, lock);
        if (!finished || !record->Read()) {
            record->Remove();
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
