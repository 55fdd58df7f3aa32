// How a save replaces a file: the temporary stays unnamed while it is written, a
// failure or a crash at any step leaves the folder as it was, file systems without
// unnamed files get a named temporary, a file size limit is a full disk, and a folder
// that refuses new files has its writable files rewritten in place.

#include "FileFacts.h"
#include "ScratchFolderTest.h"
#include "TestWindow.h"

#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/files/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(safefile::Step)

namespace {

// The uid and gid the permission cases run as when the tests run as root, who
// ignores permissions.
constexpr int kOrdinaryUser = 4242;
const char* const kAsUserFlag = "--save-as-user";

struct stat StatOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Saves bytes to path; returns 0 or the code of the error raised.
int Save(const QString& path, const QByteArray& bytes) {
    try {
        WriteFileSafely(path,
                        [&](SafeFileWriter& out) { out.Write(bytes.constData(), bytes.size()); });
        return 0;
    } catch (const EInOutError& e) {
        return e.ErrorCode();
    }
}

// Whether a save in folder can keep its temporary unnamed: the file system makes
// unnamed files (overlayfs before Linux 6.6 and NFS do not), and /proc is there to
// name one at the end.
bool MakesUnnamedFiles(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return ::access("/proc/self/fd", X_OK) == 0;
}

const QByteArray kOld("old,\"contents\"\r\n");
const QByteArray kNew("new\r\nlines\r\n");

} // namespace

// The cases of an unnamed temporary need a file system that makes unnamed files.
#define SKIP_UNLESS_UNNAMED_FILES(unnamedRefusal)                                                  \
    if ((unnamedRefusal) == 0 && !FUnnamedFiles)                                                   \
    QSKIP("neither the temporary folder nor /dev/shm makes unnamed files (O_TMPFILE); "            \
          "the saves here take the named temporary")

class TestSafeFile : public ScratchFolderTest {
    Q_OBJECT

    // Where the scratch folders are made (empty: the system's temporary folder), and
    // whether the file system there makes unnamed files.
    QString FParent;
    bool FUnnamedFiles = false;

private slots:
    // The system's temporary folder where it makes unnamed files, else /dev/shm where
    // that does, so that their cases run on as many machines as possible.
    void initTestCase() {
        for (const QString& parent : {QString(), QStringLiteral("/dev/shm")}) {
            if (MakeScratchFolder(parent) && MakesUnnamedFiles(Folder())) {
                FParent = parent;
                FUnnamedFiles = true;
                return;
            }
        }
    }

    void init() { QVERIFY(MakeScratchFolder(FParent)); }

    void cleanup() {
        safefile::SetWriteFaultForTesting(-1, 0);
        safefile::SetStepFaultForTesting(safefile::Step::Name, 0);
        safefile::SetUnnamedRefusedForTesting(0);
    }

    // What the folder holds while the new bytes are being written.
    void temporaryWhileWriting_data() {
        QTest::addColumn<int>("unnamedRefusal");
        QTest::addColumn<QStringList>("whileWriting");
        QTest::newRow("unnamed") << 0 << QStringList{"log.csv"};
        QTest::newRow("file system without unnamed files")
            << int(EOPNOTSUPP) << QStringList{".log.csv.######", "log.csv"};
        QTest::newRow("kernel without unnamed files")
            << int(EISDIR) << QStringList{".log.csv.######", "log.csv"};
    }
    void temporaryWhileWriting() {
        QFETCH(int, unnamedRefusal);
        QFETCH(QStringList, whileWriting);
        SKIP_UNLESS_UNNAMED_FILES(unnamedRefusal);
        WriteFileBytes(Path("log.csv"), kOld);
        QCOMPARE(::chmod(QFile::encodeName(Path("log.csv")).constData(), 0640), 0);
        safefile::SetUnnamedRefusedForTesting(unnamedRefusal);
        QStringList seen;
        WriteFileSafely(Path("log.csv"), [&](SafeFileWriter& out) {
            out.Write("new\r\n");
            seen = FolderEntries(Folder());
            out.Write("lines\r\n");
        });
        QCOMPARE(seen, whileWriting);
        QCOMPARE(ReadFileBytes(Path("log.csv")), kNew);
        QCOMPARE(FileMode(Path("log.csv")), 0640);
        QCOMPARE(FolderEntries(Folder()), QStringList{"log.csv"});
    }

    // A failure after every byte is written and on disk: naming the temporary, or
    // renaming it over the old file.
    void faultAfterWriting_data() {
        QTest::addColumn<int>("unnamedRefusal");
        QTest::addColumn<safefile::Step>("step");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("code");
        QTest::newRow("unnamed, naming fails") << 0 << safefile::Step::Name << int(ENOSPC) << 101;
        QTest::newRow("unnamed, rename fails") << 0 << safefile::Step::Replace << int(EIO) << 1117;
        QTest::newRow("named, rename fails")
            << int(EOPNOTSUPP) << safefile::Step::Replace << int(EACCES) << 5;
    }
    void faultAfterWriting() {
        QFETCH(int, unnamedRefusal);
        QFETCH(safefile::Step, step);
        QFETCH(int, error);
        QFETCH(int, code);
        SKIP_UNLESS_UNNAMED_FILES(unnamedRefusal);
        WriteFileBytes(Path("log.csv"), kOld);
        safefile::SetUnnamedRefusedForTesting(unnamedRefusal);
        safefile::SetStepFaultForTesting(step, error);
        QCOMPARE(Save(Path("log.csv"), kNew), code);
        QCOMPARE(ReadFileBytes(Path("log.csv")), kOld);
        QCOMPARE(FolderEntries(Folder()), QStringList{"log.csv"});
        // A new file that failed leaves nothing at all.
        safefile::SetStepFaultForTesting(step, error);
        QCOMPARE(Save(Path("new.csv"), kNew), code);
        QCOMPARE(FolderEntries(Folder()), QStringList{"log.csv"});
    }

    // A process killed in the middle of a save, as by a crash or a power cut: an unnamed
    // temporary goes with it, a named one is left beside the old file.
    void killedMidSave_data() {
        QTest::addColumn<int>("unnamedRefusal");
        QTest::addColumn<QStringList>("afterwards");
        QTest::newRow("unnamed") << 0 << QStringList{"log.csv"};
        QTest::newRow("file system without unnamed files")
            << int(EOPNOTSUPP) << QStringList{".log.csv.######", "log.csv"};
    }
    void killedMidSave() {
        QFETCH(int, unnamedRefusal);
        QFETCH(QStringList, afterwards);
        SKIP_UNLESS_UNNAMED_FILES(unnamedRefusal);
        WriteFileBytes(Path("log.csv"), kOld);
        safefile::SetUnnamedRefusedForTesting(unnamedRefusal);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            WriteFileSafely(Path("log.csv"), [](SafeFileWriter& out) {
                out.Write(std::string(3 << 20, 'x'));
                ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QCOMPARE(ReadFileBytes(Path("log.csv")), kOld);
        QCOMPARE(FolderEntries(Folder()), afterwards);
    }

    // With a file size limit below the new file's size, the write fails with EFBIG
    // (a full disk), once the program ignores the signal such a limit sends.
    void fileSizeLimit_data() {
        QTest::addColumn<bool>("ignoreSignal");
        QTest::newRow("signal ignored at start") << true;
        QTest::newRow("signal left as it is") << false;
    }
    void fileSizeLimit() {
        QFETCH(bool, ignoreSignal);
        WriteFileBytes(Path("log.csv"), kOld);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (ignoreSignal)
                application::IgnoreFileSizeLimitSignal();
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(Save(Path("log.csv"), QByteArray(100000, 'x')));
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (ignoreSignal) {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 101);
        } else {
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), SIGXFSZ);
        }
        QCOMPARE(ReadFileBytes(Path("log.csv")), kOld);
        QCOMPARE(FolderEntries(Folder()), QStringList{"log.csv"});
    }

    // Run as an ordinary user: a folder that refuses new files (0555), and in it a file
    // the user may or may not write.
    void folderRefusingNewFiles_data() {
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<bool>("userOwnsFile");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("bytesAfter");
        QTest::newRow("own file, written in place") << true << 0640 << true << 0555 << 0 << kNew;
        QTest::newRow("someone's file open to all, written in place")
            << true << 0666 << false << 0555 << 0 << kNew;
        QTest::newRow("read-only file") << true << 0444 << true << 0555 << 5 << kOld;
        QTest::newRow("no file yet") << false << 0 << false << 0555 << 5 << QByteArray();
        QTest::newRow("folder open to all, replaced") << true << 0604 << true << 0777 << 0 << kNew;
    }
    void folderRefusingNewFiles() {
        QFETCH(bool, fileThere);
        QFETCH(int, fileMode);
        QFETCH(bool, userOwnsFile);
        QFETCH(int, folderMode);
        QFETCH(int, code);
        QFETCH(QByteArray, bytesAfter);
        const bool root = ::geteuid() == 0;
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (root && setpriv.isEmpty())
            QSKIP("running as root needs setpriv to try permissions as an ordinary user");
        const uid_t user = root ? kOrdinaryUser : ::geteuid();
        const gid_t group = root ? kOrdinaryUser : ::getegid();

        const QString folder = Path(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(folder));
        const QString file = folder + QStringLiteral("/log.csv");
        if (fileThere) {
            WriteFileBytes(file, kOld);
            if (userOwnsFile)
                QCOMPARE(::chown(QFile::encodeName(file).constData(), user, group), 0);
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), fileMode), 0);
        }
        // The ordinary user may pass through the scratch folder, not add to it.
        QCOMPARE(::chmod(QFile::encodeName(Folder()).constData(), 0755), 0);
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), folderMode), 0);
        const ino_t inode = StatOf(file).st_ino;

        QStringList args{QString::fromLatin1(kAsUserFlag), file, QString::fromLatin1(kNew)};
        QString program = QCoreApplication::applicationFilePath();
        if (root) {
            args = QStringList{QStringLiteral("--reuid=%1").arg(user),
                               QStringLiteral("--regid=%1").arg(group),
                               QStringLiteral("--clear-groups"), program} +
                   args;
            program = setpriv;
        }
        QProcess worker;
        worker.start(program, args);
        QVERIFY(worker.waitForFinished());
        QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
        QCOMPARE(worker.exitCode(), code);

        ::chmod(QFile::encodeName(folder).constData(), 0755);
        QCOMPARE(FolderEntries(folder), fileThere ? QStringList{"log.csv"} : QStringList{});
        if (fileThere) {
            QCOMPARE(ReadFileBytes(file), bytesAfter);
            QCOMPARE(FileMode(file), fileMode);
            // Rewritten in place unless the folder let a new file take its place.
            QCOMPARE(StatOf(file).st_ino == inode, folderMode == 0555);
        }
    }
};

// The permission cases run this program again as the ordinary user, to save
// argv[3] to argv[2]; the exit code is the error code, 0 for none.
int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[1], kAsUserFlag) == 0)
        return Save(QFile::decodeName(argv[2]), QByteArray(argv[3]));
    QCoreApplication app(argc, argv);
    TestSafeFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safefile.moc"
