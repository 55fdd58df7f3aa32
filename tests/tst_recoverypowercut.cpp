// The recovery record and the save through a power cut, on a model of a file system that
// forgets what was not synced: file data lasts once the file was synced (fsync or
// fdatasync), a name (made, renamed, linked or removed) once the folder holding it was.
//
// This program puts its own versions of the file system calls in front of the C
// library's (open, openat, creat, write, pwrite, ftruncate, copy_file_range, fsync,
// fdatasync, mkdir, mkdtemp, rename, link, linkat, unlink, rmdir, and close to follow
// descriptors; a call the library makes inside another, as mkstemp's open, is not seen).
// While a scenario runs, every call on a file under the scenario's folder is noted as a
// point where the power may go, and every sync notes what it made durable: a file's
// bytes as they are then, or a folder's names as they stand then. Then, for every point, the folder is
// rebuilt from what was durable there alone, and the next start's look for records runs
// on it: the table of each scenario says what it must offer and restore, and what the
// log file must hold.

#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/grid/CellTable.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"
#include "recovery/RecoveryJournal.h"
#include "recovery/RecoveryStore.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdarg>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- the model ----

struct Entry {
    std::string name;
    unsigned long long ino = 0;
    int incarnation = 0;
    bool folder = false;
    mode_t mode = 0;
};

// What one sync made durable: a file's bytes or a folder's names. An inode number freed
// and given to a new file is another file: incarnations tell them apart.
struct Snapshot {
    size_t durableFrom; // the first cut point that keeps it
    unsigned long long ino;
    int incarnation;
    bool folder;
    std::string bytes;
    std::vector<Entry> entries;
};

struct Call {
    std::string name;
    std::string path;
};

class Model {
public:
    // Starts noting calls under root; all that is there now counts as durable.
    void Begin(const std::string& root) {
        const std::lock_guard lock(FMutex);
        FRoot = root;
        FCalls.clear();
        FSnapshots.clear();
        FIncarnation.clear();
        FFds.clear();
        struct stat st;
        ::stat(root.c_str(), &st);
        FRootIno = st.st_ino;
        TakeTree(root, st.st_ino);
        FActive = true;
    }
    void End() {
        const std::lock_guard lock(FMutex);
        FActive = false;
    }
    bool Active() const { return FActive.load(); }
    size_t Count() {
        const std::lock_guard lock(FMutex);
        return FCalls.size();
    }
    std::vector<Call> Calls() {
        const std::lock_guard lock(FMutex);
        return FCalls;
    }

    // Rebuilds root as a power cut after the first cut calls leaves it.
    void Replay(size_t cut) {
        std::error_code ignored;
        for (const auto& child : std::filesystem::directory_iterator(FRoot))
            std::filesystem::remove_all(child.path(), ignored);
        Build(FRoot, FRootIno, 0, cut);
    }

    // ---- for the calls in front of the C library's ----
    std::recursive_mutex& Mutex() { return FMutex; }
    bool Under(const char* path) const {
        if (!path)
            return false;
        const std::string_view p(path);
        return p.substr(0, FRoot.size()) == FRoot &&
               (p.size() == FRoot.size() || p[FRoot.size()] == '/');
    }
    bool Tracked(int fd) const { return FFds.count(fd) != 0; }
    void Note(const char* name, const std::string& path) { FCalls.push_back({name, path}); }
    // Under the name it has now, which a rename may have changed since it was opened.
    void NoteFd(const char* name, int fd) {
        char path[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const long n = ::syscall(SYS_readlinkat, AT_FDCWD, link.c_str(), path, sizeof path);
        Note(name, n > 0 ? std::string(path, static_cast<size_t>(n)) : FFds[fd]);
    }
    void Opened(int fd, const std::string& path, bool made) {
        FFds[fd] = path;
        if (made) {
            struct stat st;
            if (::fstat(fd, &st) == 0)
                ++FIncarnation[st.st_ino];
        }
    }
    void Made(const char* path) {
        struct stat st;
        if (::lstat(path, &st) == 0)
            ++FIncarnation[st.st_ino];
    }
    void Closed(int fd) { FFds.erase(fd); }
    // After a successful sync of fd, noted as the call just before.
    void Synced(int fd) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return;
        if (S_ISDIR(st.st_mode))
            FSnapshots.push_back(
                {FCalls.size(), st.st_ino, FIncarnation[st.st_ino], true, {}, ListFolder(fd)});
        else
            FSnapshots.push_back({FCalls.size(),
                                  st.st_ino,
                                  FIncarnation[st.st_ino],
                                  false,
                                  ReadAll(("/proc/self/fd/" + std::to_string(fd)).c_str()),
                                  {}});
    }

private:
    static std::string ReadAll(const char* path) {
        const int fd =
            static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC));
        std::string bytes;
        if (fd < 0)
            return bytes;
        char buffer[65536];
        for (;;) {
            const long n = ::syscall(SYS_read, fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        ::syscall(SYS_close, fd);
        return bytes;
    }

    std::vector<Entry> ListFolder(int fd) {
        std::vector<Entry> entries;
        const int dirFd =
            static_cast<int>(::syscall(SYS_openat, fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        DIR* dir = ::fdopendir(dirFd);
        if (!dir)
            return entries;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            struct stat st;
            if (name == "." || name == ".." ||
                ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            entries.push_back({name, st.st_ino, FIncarnation[st.st_ino], S_ISDIR(st.st_mode),
                               st.st_mode & 07777});
        }
        ::closedir(dir);
        return entries;
    }

    void TakeTree(const std::string& path, unsigned long long ino) {
        const int fd =
            static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY));
        std::vector<Entry> entries = ListFolder(fd);
        ::syscall(SYS_close, fd);
        for (const Entry& e : entries) {
            if (e.folder)
                TakeTree(path + "/" + e.name, e.ino);
            else
                FSnapshots.push_back(
                    {0, e.ino, 0, false, ReadAll((path + "/" + e.name).c_str()), {}});
        }
        FSnapshots.push_back({0, ino, 0, true, {}, std::move(entries)});
    }

    const Snapshot* Latest(unsigned long long ino, int incarnation, bool folder, size_t cut) const {
        for (auto s = FSnapshots.rbegin(); s != FSnapshots.rend(); ++s) {
            if (s->durableFrom <= cut && s->ino == ino && s->incarnation == incarnation &&
                s->folder == folder)
                return &*s;
        }
        return nullptr;
    }

    void Build(const std::string& path, unsigned long long ino, int incarnation, size_t cut) {
        const Snapshot* folder = Latest(ino, incarnation, true, cut);
        if (!folder)
            return;
        for (const Entry& e : folder->entries) {
            const std::string child = path + "/" + e.name;
            if (e.folder) {
                ::mkdir(child.c_str(), e.mode);
                Build(child, e.ino, e.incarnation, cut);
                continue;
            }
            // A name whose data was never synced is an empty file.
            const Snapshot* file = Latest(e.ino, e.incarnation, false, cut);
            QFile out(QFile::decodeName(child.c_str()));
            if (out.open(QIODevice::WriteOnly) && file)
                out.write(file->bytes.data(), static_cast<qint64>(file->bytes.size()));
            out.close();
            ::chmod(child.c_str(), e.mode);
        }
    }

    std::recursive_mutex FMutex;
    std::atomic<bool> FActive{false};
    std::string FRoot;
    unsigned long long FRootIno = 0;
    std::vector<Call> FCalls;
    std::vector<Snapshot> FSnapshots;
    std::map<unsigned long long, int> FIncarnation;
    std::map<int, std::string> FFds;
};

Model gModel;
// While not 0, every sync of a folder fails with this error number.
std::atomic<int> gFolderSyncError{0};

bool Exists(const char* path) {
    struct stat st;
    return ::syscall(SYS_newfstatat, AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The path an openat names, for noting.
std::string PathAt(int dirFd, const char* path) {
    if (dirFd == AT_FDCWD || (path && path[0] == '/'))
        return path ? path : "";
    return "";
}

int ModelOpen(int dirFd, const char* path, int flags, mode_t mode) {
    const std::string full = PathAt(dirFd, path);
    if (!gModel.Active() || !gModel.Under(full.c_str()))
        return static_cast<int>(::syscall(SYS_openat, dirFd, path, flags, mode));
    const std::lock_guard lock(gModel.Mutex());
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    const bool made = unnamed || ((flags & O_CREAT) && !Exists(path));
    const int fd = static_cast<int>(::syscall(SYS_openat, dirFd, path, flags, mode));
    if (fd >= 0) {
        gModel.Note(unnamed ? "open(O_TMPFILE)" : made ? "creat" : "open", full);
        gModel.Opened(fd, unnamed ? full + "/(unnamed)" : full, made);
    }
    return fd;
}

// A call on a file descriptor: noted when the descriptor is one of the scenario's.
template <typename F> auto OnFd(const char* name, int fd, F call) {
    if (!gModel.Active())
        return call();
    const std::lock_guard lock(gModel.Mutex());
    const bool tracked = gModel.Tracked(fd);
    auto result = call();
    if (tracked && result >= 0)
        gModel.NoteFd(name, fd);
    return result;
}

// A call on a path: noted when it is under the scenario's folder.
template <typename F> int OnPath(const char* name, const char* path, F call) {
    if (!gModel.Active() || !gModel.Under(path))
        return call();
    const std::lock_guard lock(gModel.Mutex());
    const int result = call();
    if (result == 0)
        gModel.Note(name, path);
    return result;
}

int Sync(const char* name, int fd, long number) {
    struct stat st;
    if (gFolderSyncError != 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = gFolderSyncError;
        return -1;
    }
    if (!gModel.Active())
        return static_cast<int>(::syscall(number, fd));
    const std::lock_guard lock(gModel.Mutex());
    const int result = static_cast<int>(::syscall(number, fd));
    if (result == 0 && gModel.Tracked(fd)) {
        gModel.NoteFd(name, fd);
        gModel.Synced(fd);
    }
    return result;
}

} // namespace

// ---- in front of the C library ----

extern "C" {

int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return ModelOpen(AT_FDCWD, path, flags, mode);
}

int openat(int dirFd, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    return ModelOpen(dirFd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
    return ModelOpen(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int close(int fd) {
    if (gModel.Active()) {
        const std::lock_guard lock(gModel.Mutex());
        gModel.Closed(fd);
    }
    return static_cast<int>(::syscall(SYS_close, fd));
}

ssize_t write(int fd, const void* data, size_t count) {
    return OnFd("write", fd, [&] { return ::syscall(SYS_write, fd, data, count); });
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t at) {
    return OnFd("pwrite", fd, [&] { return ::syscall(SYS_pwrite64, fd, data, count, at); });
}

int ftruncate(int fd, off_t length) noexcept {
    return OnFd("ftruncate", fd,
                [&] { return static_cast<int>(::syscall(SYS_ftruncate, fd, length)); });
}

ssize_t copy_file_range(int from, off64_t* fromAt, int to, off64_t* toAt, size_t count,
                        unsigned int flags) {
    return OnFd("copy_file_range", to, [&] {
        return ::syscall(SYS_copy_file_range, from, fromAt, to, toAt, count, flags);
    });
}

int fsync(int fd) {
    return Sync("fsync", fd, SYS_fsync);
}

int fdatasync(int fd) {
    return Sync("fdatasync", fd, SYS_fdatasync);
}

int mkdir(const char* path, mode_t mode) noexcept {
    return OnPath("mkdir", path, [&] {
        const int result = static_cast<int>(::syscall(SYS_mkdirat, AT_FDCWD, path, mode));
        if (result == 0 && gModel.Active())
            gModel.Made(path);
        return result;
    });
}

char* mkdtemp(char* pattern) noexcept {
    using Real = char* (*)(char*);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "mkdtemp"));
    if (!gModel.Active() || !gModel.Under(pattern))
        return real(pattern);
    const std::lock_guard lock(gModel.Mutex());
    char* made = real(pattern);
    if (made) {
        gModel.Note("mkdir", made);
        gModel.Made(made);
    }
    return made;
}

int rename(const char* from, const char* to) noexcept {
    return OnPath("rename", to, [&] {
        return static_cast<int>(::syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
    });
}

int link(const char* from, const char* to) noexcept {
    return OnPath("link", to, [&] {
        return static_cast<int>(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
    });
}

int linkat(int fromFd, const char* from, int toFd, const char* to, int flags) noexcept {
    return OnPath("linkat", to, [&] {
        return static_cast<int>(::syscall(SYS_linkat, fromFd, from, toFd, to, flags));
    });
}

int unlink(const char* path) noexcept {
    return OnPath("unlink", path,
                  [&] { return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0)); });
}

int rmdir(const char* path) noexcept {
    return OnPath("rmdir", path, [&] {
        return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR));
    });
}

} // extern "C"

namespace {

const QByteArray kLog = "2001/01/01,a,x\r\n2001/01/02,b,y\r\n";
const QByteArray kStamp = "2001/05/12 9:05:33";

// What a start after a cut finds.
struct Outcome {
    int offered = 0;
    QList<QByteArray> rows; // the offered record's rows 1 on, "Date|Log|Memo"
    QByteArray log;         // the log file's bytes; null: no log file looked at
};

// From which cut point on an outcome holds.
struct Phase {
    size_t from;
    Outcome outcome;
};

QList<QByteArray> RowsOf(const GridCells& grid) {
    QList<QByteArray> rows;
    for (int r = 1; r < grid.RowCount(); ++r) {
        QByteArray row;
        for (int c = 0; c < grid.ColCount(); ++c) {
            const std::string_view cell = grid.Cell(c, r);
            row += (c > 0 ? "|" : "") + QByteArray(cell.data(), qsizetype(cell.size()));
        }
        rows << row;
    }
    return rows;
}

// The index of the first call named name on path at or after from; calls.size() if none.
size_t Find(const std::vector<Call>& calls, size_t from, const char* name, const QString& path) {
    const std::string p = QFile::encodeName(path).toStdString();
    for (size_t i = from; i < calls.size(); ++i) {
        if (calls[i].name == name && (path.isEmpty() || calls[i].path == p))
            return i;
    }
    return calls.size();
}

QString Describe(const std::vector<Call>& calls, size_t cut) {
    return cut == 0 ? QStringLiteral("before any call")
                    : QStringLiteral("after call %1: %2 %3")
                          .arg(cut)
                          .arg(QString::fromStdString(calls[cut - 1].name),
                               QString::fromStdString(calls[cut - 1].path));
}

} // namespace

class RecoveryPowerCutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    QString Root() const { return FDir->filePath(QStringLiteral("root")); }
    QString Log() const { return Root() + QStringLiteral("/log.csv"); }

    // The log opened and its first row's memo typed over with v1, on disk.
    std::unique_ptr<TFmMein> OpenAndChange(const QString& state, ScriptedDialogs& dialogs) {
        auto w = MakeTestWindow();
        w->StartRecovery(state);
        dialogs.AnswerFile(Log());
        w->Open1->Click();
        w->SG1->SetCurrent(2, 1);
        TypeKeys(*w->SG1, QStringLiteral("!><v1."));
        w->Recovery()->WaitForDisk();
        return w;
    }

    // Every cut point from 0 to the last call: the folder as the cut leaves it, and what
    // the next start finds in it.
    void CheckEveryCut(const QString& state, const std::vector<Phase>& phases,
                       const QStringList& rootHolds = {}) {
        const std::vector<Call> calls = gModel.Calls();
        QVERIFY(!calls.empty());
        for (size_t cut = 0; cut <= calls.size(); ++cut) {
            const Phase* phase = &phases.front();
            for (const Phase& p : phases) {
                if (p.from <= cut)
                    phase = &p;
            }
            const Outcome& want = phase->outcome;
            const QByteArray where = Describe(calls, cut).toUtf8();
            gModel.Replay(cut);
            if (!want.log.isNull())
                QVERIFY2(ReadFileBytes(Log()) == want.log, where.constData());
            if (!rootHolds.isEmpty())
                QVERIFY2(QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                QDir::Hidden) == rootHolds,
                         where.constData());
            const auto records = recovery::FindDeadRecords(state);
            QVERIFY2(int(records.size()) == want.offered, where.constData());
            if (records.empty())
                continue;
            CellTable grid(3, 2);
            QVERIFY2(records[0]->Rebuild(grid), where.constData());
            QVERIFY2(RowsOf(grid) == want.rows, where.constData());
            QVERIFY2(records[0]->Window().usedRows == want.rows.size() + 1, where.constData());
        }
    }

private slots:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        QVERIFY(QDir().mkdir(Root()));
    }
    void cleanup() {
        gModel.End();
        gFolderSyncError = 0;
    }

    // The first run: not even ~/.local is there. Once a change is on disk, a cut keeps
    // the folders and the record; before that, nothing is offered.
    void firstRun() {
        const QString home = Root() + QStringLiteral("/home");
        QVERIFY(QDir().mkdir(home));
        const QString state = home + QStringLiteral("/.local/state/quillbook");
        gModel.Begin(QFile::encodeName(Root()).toStdString());
        auto w = MakeTestWindow();
        w->StartRecovery(state);
        w->OfferRecoveredLogs();
        w->sbNewItem->click();
        SetCellText(*w->SG1, 1, 1, QStringLiteral("one"));
        w->Recovery()->WaitForDisk();
        const size_t first = gModel.Count();
        SetCellText(*w->SG1, 2, 1, QStringLiteral("two"));
        w->Recovery()->WaitForDisk();
        const size_t second = gModel.Count();
        gModel.End();
        w.reset(); // gone without its end, as at a cut

        const std::vector<Call> calls = gModel.Calls();
        // The three folders were made, and each made durable by its parent's sync.
        QVERIFY(Find(calls, 0, "mkdir", home + "/.local") < Find(calls, 0, "fsync", home));
        QVERIFY(Find(calls, 0, "mkdir", home + "/.local/state") <
                Find(calls, 0, "fsync", home + "/.local"));
        QVERIFY(Find(calls, 0, "mkdir", state) < Find(calls, 0, "fsync", home + "/.local/state"));
        CheckEveryCut(state, {
                                 {0, {0, {}, {}}},
                                 {first, {1, {kStamp + "|one|"}, {}}},
                                 {second, {1, {kStamp + "|one|two"}, {}}},
                             });
    }

    // A folder sync that fails is a record that can't be kept: said once (at the start,
    // where the state folder is made then; else at the first change), and the window
    // works on without a record.
    void folderSyncFails_data() {
        QTest::addColumn<bool>("stateThere");
        QTest::newRow("first run: the state folder's own folders") << false;
        QTest::newRow("the record's folder") << true;
    }
    void folderSyncFails() {
        QFETCH(bool, stateThere);
        const QString home = Root() + QStringLiteral("/home");
        const QString state = home + QStringLiteral("/.local/state/quillbook");
        QVERIFY(QDir().mkpath(stateThere ? state : home));
        gFolderSyncError = EIO;
        auto w = MakeTestWindow();
        w->StartRecovery(state);
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDOK);
        w->OfferRecoveredLogs();
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(!stateThere));
        for (int i = 0; i < 2; ++i) {
            w->sbNewItem->click();
            w->Recovery()->WaitForDisk();
            QCoreApplication::processEvents();
        }
        const auto said = dialogs.askedOf(ScriptedDialogs::Kind::Message);
        QCOMPARE(said.size(), size_t{1});
        QCOMPARE(said[0].text,
                 QStringLiteral("保存されていない変更の記録を残せません。"
                                "保存せずにプログラムが終了すると、変更は失われます。"));
        QCOMPARE(w->UsedRows(), 3);
        QVERIFY(!w->Recovery()->Recording());
        QCOMPARE(QDir(state).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    // A save over the log's file: cut at each call of the save (temporary made, written,
    // synced, linked, renamed, folder synced) and of the record's removal after it. The
    // file is the old or the new one, whole; the record comes back only while the old
    // one is there, and never after the save's last sync, though its removal is not on
    // disk until later. The save follows a change the record has not yet written, or
    // the restore of an ended run's record at once (the record carried on is marked).
    void save_data() {
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("opened, changed, saved")
            << false << QByteArray("2001/01/01,a,v1\r\n2001/01/02,b,v2\r\n");
        QTest::newRow("restored, saved at once")
            << true << QByteArray("2001/01/01,a,v1\r\n2001/01/02,b,y\r\n");
    }
    void save() {
        QFETCH(bool, restored);
        QFETCH(QByteArray, saved);
        WriteFileBytes(Log(), kLog);
        const QString state = Root() + QStringLiteral("/state");
        QVERIFY(QDir().mkdir(state));
        ScriptedDialogs dialogs;
        std::unique_ptr<TFmMein> w;
        size_t recorded = 0;
        if (restored) {
            OpenAndChange(state, dialogs); // ended without its end: its record stays
            gModel.Begin(QFile::encodeName(Root()).toStdString());
            w = MakeTestWindow();
            w->StartRecovery(state);
            dialogs.AnswerMessage(mb::IDYES);
            w->OfferRecoveredLogs();
        } else {
            gModel.Begin(QFile::encodeName(Root()).toStdString());
            w = OpenAndChange(state, dialogs);
            recorded = gModel.Count();
            SetCellText(*w->SG1, 2, 2, QStringLiteral("v2")); // not on disk before the save
        }
        dialogs.AnswerFile(Log());
        w->mnFileSave->Click();
        QCOMPARE(w->ChangeCount(), 0);
        w->Recovery()->WaitForDisk();
        gModel.End();
        w.reset();

        QCOMPARE(dialogs.pendingAnswers(), 0);
        const std::vector<Call> calls = gModel.Calls();
        const size_t renamed = Find(calls, recorded, "rename", Log());
        const size_t done = Find(calls, renamed, "fsync", Root()) + 1;
        const size_t removed = Find(calls, done, "rmdir", QString());
        QVERIFY(done < calls.size());
        QVERIFY(Find(calls, done, "fsync", state) > removed); // the removal comes later
        // The mark went into the record's lock file and was synced before the rename.
        const size_t marked = Find(calls, recorded, "pwrite", QString());
        const size_t linked = Find(calls, recorded, "linkat", QString());
        QVERIFY(marked < linked);
        QVERIFY(Find(calls, marked, "fdatasync", QFile::decodeName(calls[marked].path.c_str())) <
                linked);

        std::vector<Phase> phases;
        if (!restored)
            phases.push_back({0, {0, {}, kLog}});
        phases.push_back({recorded, {1, {"2001/01/01|a|v1", "2001/01/02|b|y"}, kLog}});
        phases.push_back({done, {0, {}, saved}});
        CheckEveryCut(state, phases, {QStringLiteral("log.csv"), QStringLiteral("state")});
    }

    // A record removed: by a No at the close, and at the start by a No to the offer of an
    // ended run's record (on the record's own thread). Until the state folder's sync
    // after the removal the record is offered whole; from it on, nothing.
    void removal_data() {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("close, No") << false;
        QTest::newRow("offered at start, No") << true;
    }
    void removal() {
        QFETCH(bool, atStart);
        WriteFileBytes(Log(), kLog);
        const QString state = Root() + QStringLiteral("/state");
        QVERIFY(QDir().mkdir(state));
        ScriptedDialogs dialogs;
        std::unique_ptr<TFmMein> w;
        size_t recorded = 0; // from here the record is on disk
        if (atStart) {
            OpenAndChange(state, dialogs); // ended without its end: its record stays
            gModel.Begin(QFile::encodeName(Root()).toStdString());
            w = MakeTestWindow();
            w->StartRecovery(state);
            dialogs.AnswerMessage(mb::IDNO);
            w->OfferRecoveredLogs();
        } else {
            gModel.Begin(QFile::encodeName(Root()).toStdString());
            w = OpenAndChange(state, dialogs);
            recorded = gModel.Count();
            dialogs.AnswerMessage(mb::IDNO);
            w->mnLogClose->Click();
        }
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->Recovery()->WaitForDisk();
        gModel.End();
        w.reset();

        const std::vector<Call> calls = gModel.Calls();
        const size_t gone =
            Find(calls, Find(calls, recorded, "rmdir", QString()), "fsync", state) + 1;
        QVERIFY(gone <= calls.size());
        const QList<QByteArray> rows{"2001/01/01|a|v1", "2001/01/02|b|y"};
        std::vector<Phase> phases;
        if (!atStart)
            phases.push_back({0, {0, {}, kLog}});
        phases.push_back({recorded, {1, rows, kLog}});
        phases.push_back({gone, {0, {}, kLog}});
        CheckEveryCut(state, phases);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    RecoveryPowerCutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recoverypowercut.moc"
