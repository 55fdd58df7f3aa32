// The work list with real files: the line rules of loading, the bytes a save
// writes, the errors raised, and how a save replaces the old file.

#include "platform/Errors.h"
#include "platform/files/SafeFile.h"
#include "storage/FileRead.h"
#include "storage/LightStr.h"
#include "support/FileFacts.h"
#include "support/ListBytes.h"
#include "support/ScratchFolderTest.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The checks end just this helper when they fail: the failure is recorded, but the calling test
// goes on unless it checks for itself. An existing file is cut to nothing first.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// An unreadable file gives a marker text instead of an empty array, so a missing file cannot pass
// for an empty one in the cases that expect no bytes.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return f.readAll();
}

// Reads the text stored in the link itself without following it, so a test can tell an untouched
// link from one that was made anew with another path.
QByteArray LinkText(const QString& path) {
    char buffer[4096];
    // readlink writes no closing NUL, so the array is built from the returned length. A result of
    // -1 means that the path is no link or does not exist.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n < 0 ? QByteArray("<no link>") : QByteArray(buffer, n);
}

// Texts of the input/output error codes, in the code page.
const QByteArray kFileNotFound =
    B("\xcc\xa7\xb2\xd9\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc"
      "\x82\xb9\x82\xf1");
const QByteArray kInvalidFileName =
    B("\x95\x73\x90\xb3\x82\xc8\xcc\xa7\xb2\xd9\x96\xbc\x82\xc5\x82\xb7");
const QByteArray kAccessDenied =
    B("\xcc\xa7\xb2\xd9\x82\xd6\x82\xcc\xb1\xb8\xbe\xbd\x82\xaa\x8b\x91"
      "\x94\xdb\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd");
const QByteArray kDiskFull =
    B("\xc3\xde\xa8\xbd\xb8\x82\xaa\x82\xa2\x82\xc1\x82\xcf\x82\xa2\x82\xc5"
      "\x82\xb7");
// The text carries the same 1117 that the error cases expect from ErrorCode, so number and text
// have to change together.
const QByteArray kDeviceError = B("I/O \xb4\xd7\xb0 (1117)");

} // namespace

class TestLightStringsFiles : public ScratchFolderTest {
    Q_OBJECT

private slots:
    // Runs before each data row, not just once per test. loadErrors and saveErrors call
    // mkdir("folder") on every row, and mkdir fails on a folder that is already there, so each row
    // needs a fresh folder.
    void init() { QVERIFY(MakeScratchFolder()); }

    // The faults are set through free functions and outlive any list, so one left on would break
    // the next row. Qt runs cleanup even after a failed check has left the test early, which a
    // reset at the end of the test would not survive.
    void cleanup() {
        safefile::SetWriteFaultForTesting(-1, 0);
        fileread::SetReadFaultForTesting(-1, 0);
    }

    // Each row pairs the raw bytes of a file with the strings loading must give. A CR ends a line
    // and takes one directly following LF with it, an LF without such a CR is data, and byte 26
    // stops the reading.
    void loadLineRules_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::newRow("last line without an end") << B("a\r\nb") << QByteArrayList{"a", "b"};
        QTest::newRow("lone LF stays in the line") << B("a\nb\r\n") << QByteArrayList{"a\nb"};
        // The line before byte 26 is already closed, so the stop adds no empty string, and the y
        // behind it is dropped.
        QTest::newRow("byte 26 ends the file") << B("x\r\n\x1ay\r\n") << QByteArrayList{"x"};
        QTest::newRow("empty file") << B("") << QByteArrayList{};
        QTest::newRow("lone CR ends a line") << B("a\rb") << QByteArrayList{"a", "b"};
        // The first CR closes "a". The second closes an empty line and takes the LF with it, so
        // "b" starts clean: three strings, not two or four.
        QTest::newRow("CR CR LF") << B("a\r\r\nb") << QByteArrayList{"a", "", "b"};
        // A CR takes one LF at most. The second LF has no CR before it and so becomes the first
        // byte of the next string.
        QTest::newRow("LF after CR LF starts a line")
            << B("a\r\n\nb") << QByteArrayList{"a", "\nb"};
        // The expected strings hold NUL bytes too, so neither the list nor the comparison may
        // treat a string as ending at its first NUL.
        QTest::newRow("NUL is an ordinary byte")
            << B("a\0b\r\n\0\r\n") << QByteArrayList{B("a\0b"), B("\0")};
        // Two line ends make two empty strings. Nothing follows the last CR LF, so there is no
        // third.
        QTest::newRow("empty lines") << B("\r\n\r\n") << QByteArrayList{"", ""};
        // Here byte 26 cuts an open line: "cd" has bytes and is kept, while the line end and "ef"
        // behind the mark are lost.
        QTest::newRow("bytes before 26 form the last line")
            << B("ab\r\ncd\x1a\r\nef") << QByteArrayList{"ab", "cd"};
        // The literal is split because a hex escape takes as many hex digits as follow: written in
        // one piece, a, b and c would be read as part of the number.
        QTest::newRow("26 first") << B("\x1a"
                                       "abc")
                                  << QByteArrayList{};
        QTest::newRow("final lone CR") << B("a\r") << QByteArrayList{"a"};
        QTest::newRow("double-byte text")
            << B("\x93\xfa\x8b\x4c\r\n\x83\x81\x83\x82")
            << QByteArrayList{B("\x93\xfa\x8b\x4c"), B("\x83\x81\x83\x82")};
    }
    // Checks the strings and also the room kept for them: after a complete load the capacity
    // equals the number of lines, down to 0 for an empty file.
    void loadLineRules() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArrayList, lines);
        WriteBytes(Path("in.txt"), bytes);
        TLightStrings list;
        // The string put in beforehand must be gone after the load, which shows that loading
        // replaces the contents and does not append.
        Fill(list, {"old"});
        list.LoadFromFile(Path("in.txt"));
        QCOMPARE(Contents(list), lines);
        QCOMPARE(list.FCapacity(), int(lines.size()));
    }

    // These rows put line ends and byte 26 around the 1 MiB mark, where a reader working in pieces
    // has to carry its state from one piece to the next.
    void loadLongLines_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArrayList>("lines");
        // One byte short of 1 MiB (1048576), so the byte appended next is the last of the first
        // MiB. In the first row the CR sits at offset 1048575 and its LF at 1048576.
        const QByteArray mib(1048575, 'x');
        QTest::newRow("CR LF across the first MiB")
            << mib + "\r\nnext" << QByteArrayList{mib, "next"};
        QTest::newRow("lone CR at the first MiB") << mib + "\ra" << QByteArrayList{mib, "a"};
        QTest::newRow("final CR at the first MiB") << mib + "\r" << QByteArrayList{mib};
        // The x fills the last place of the first MiB and the LF opens the second. No CR came
        // before it, so it must stay in the line.
        QTest::newRow("LF opening the second MiB") << mib + "x\nz" << QByteArrayList{mib + "x\nz"};
        const QByteArray long1(1500000, 'y');
        // Byte 26 lies at offset 3 + 1500000 = 1500003, inside the second MiB. The long line
        // before it has no line end and is still kept whole.
        QTest::newRow("26 in the second MiB")
            << B("a\r\n") + long1 + B("\x1azzz\r\n") << QByteArrayList{"a", long1};
        // The middle line has 4500000 bytes, so it covers several whole MiB without a line end and
        // has to be gathered from many pieces.
        QTest::newRow("line of three MiB and more")
            << B("b\r\n") + long1 + long1 + long1 + B("\r\nc")
            << QByteArrayList{"b", long1 + long1 + long1, "c"};
    }
    void loadLongLines() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArrayList, lines);
        WriteBytes(Path("long.txt"), bytes);
        TLightStrings list;
        list.LoadFromFile(Path("long.txt"));
        QCOMPARE(list.FCount(), int(lines.size()));
        // Compares string by string and reports just the index, since a failure could otherwise
        // print a line of megabytes.
        for (int i = 0; i < list.FCount(); ++i)
            QVERIFY2(Q(list.Get(i)) == lines.at(i), qPrintable(QString::number(i)));
    }

    void loadOneLineOf100MB() {
        const QString path = Path("huge.txt");
        {
            // The inner block closes the file before the load starts. QFile buffers its writes, so
            // without the close the last bytes might not be on the disk yet.
            QByteArray chunk(1 << 20, 'h');
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 100 times 1048576 bytes give the 104857600 checked below; the two bytes of the line
            // end are not part of the string.
            for (int i = 0; i < 100; ++i)
                QCOMPARE(f.write(chunk), qint64(1 << 20));
            QCOMPARE(f.write("\r\n"), qint64(2));
        }
        TLightStrings list;
        list.LoadFromFile(path);
        QCOMPARE(list.FCount(), 1);
        QCOMPARE(list.FCapacity(), 1);
        QCOMPARE(list.At(0).size(), size_t{104857600});
        // A right length could still hide a piece read twice or a gap, so the search also proves
        // that there is no byte other than h.
        QCOMPARE(list.At(0).find_first_not_of('h'), std::string::npos);
    }

    // Each string gets its own CR LF, the last and the empty ones too. An empty list therefore
    // gives a file of 0 bytes, while a list with one empty string would give 2.
    void saveWritesCrLfAfterEveryString_data() {
        QTest::addColumn<QByteArrayList>("strings");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("x and empty") << QByteArrayList{"x", ""} << B("x\r\n\r\n");
        QTest::newRow("empty list") << QByteArrayList{} << B("");
        // Saving changes and escapes nothing. Such strings need not survive a round trip: by the
        // loading rules, byte 26 would end the file there.
        QTest::newRow("bytes as they are") << QByteArrayList{B("a\nb\0"), B("\x1a"), B("\x83\x81")}
                                           << B("a\nb\0\r\n\x1a\r\n\x83\x81\r\n");
    }
    void saveWritesCrLfAfterEveryString() {
        QFETCH(QByteArrayList, strings);
        QFETCH(QByteArray, bytes);
        const QString path = Path("out.csv");
        WriteBytes(path, QByteArray(5000, 'o')); // a longer old file leaves nothing behind
        TLightStrings list;
        Fill(list, strings);
        list.SaveToFile(path);
        QCOMPARE(ReadBytes(path), bytes);
        // Saving must leave the list itself as it was.
        QCOMPARE(Contents(list), strings);
        // The old file being replaced, this also shows that no helper file stays beside the
        // result.
        QCOMPARE(FolderEntries(Folder()), QStringList{"out.csv"});
    }

    // The empty last string is the delicate one. It comes back because the file ends in two line
    // ends; without the second, loading would give just "x".
    void saveThenLoadGivesTheSameStrings() {
        const QString path = Path("round.csv");
        TLightStrings list;
        Fill(list, {"x", ""});
        list.SaveToFile(path);
        QCOMPARE(ReadBytes(path), B("x\r\n\r\n"));
        TLightStrings back;
        back.LoadFromFile(path);
        QCOMPARE(Contents(back), (QByteArrayList{"x", ""}));
    }

    void saveAndLoadManyLines() {
        const QString path = Path("many.csv");
        TLightStrings list;
        for (int i = 0; i < 200000; ++i)
            list.Add("2024/01/02 03:04:05,line " + std::to_string(i) + ",memo");
        list.SaveToFile(path);
        // Without the number a line has 25 + 5 bytes plus 2 for CR LF, so 32 * 200000 = 6400000.
        // The numbers 0 to 199999 have 1088890 digits together, which makes 7488890.
        QCOMPARE(QFileInfo(path).size(), qint64(7488890));
        TLightStrings back;
        back.LoadFromFile(path);
        QCOMPARE(back.FCount(), 200000);
        QCOMPARE(back.FCapacity(), 200000);
        QCOMPARE(back.At(0), std::string("2024/01/02 03:04:05,line 0,memo"));
        QCOMPARE(back.At(199999), std::string("2024/01/02 03:04:05,line 199999,memo"));
    }

    // Covers both the folder and the file name. The folder name ends in a character that takes two
    // UTF-16 units in a QString, so a conversion working unit by unit would spoil it.
    void unicodeFileNames() {
        QVERIFY(QDir(Folder()).mkdir(QStringLiteral("日記🗒")));
        const QString path = Path(QStringLiteral("日記🗒/Müller.csv"));
        TLightStrings list;
        Fill(list, {"a", "b"});
        list.SaveToFile(path);
        QCOMPARE(ReadBytes(path), B("a\r\nb\r\n"));
        TLightStrings back;
        back.LoadFromFile(path);
        QCOMPARE(Contents(back), (QByteArrayList{"a", "b"}));
    }

    // Each row names a path that cannot be loaded, with the code and text expected. A missing
    // folder counts as a missing file, code 2, since the system reports both alike.
    void loadErrors_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing file") << "missing.csv" << 2 << kFileNotFound;
        QTest::newRow("missing folder") << "nofolder/x.csv" << 2 << kFileNotFound;
        QTest::newRow("a folder") << "folder" << 5 << kAccessDenied;
        // A plain file in the place of a folder is a different system error (ENOTDIR, not ENOENT)
        // and has its own code, 3.
        QTest::newRow("a file taken for a folder") << "plain.txt/x.csv" << 3 << kInvalidFileName;
    }
    // Builds the same folder and plain file for every row, then checks the code, the text and the
    // state of the list after the failure.
    void loadErrors() {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(QByteArray, message);
        QVERIFY(QDir(Folder()).mkdir("folder"));
        WriteBytes(Path("plain.txt"), "p\r\n");
        TLightStrings list;
        Fill(list, {"old"});
        try {
            list.LoadFromFile(Path(name));
            QFAIL("no error raised");
        } catch (const EInOutError& e) {
            QCOMPARE(e.ErrorCode(), code);
            QCOMPARE(Q(e.Message()), message);
        }
        // The old string is gone although nothing was loaded. Whoever needs the old contents after
        // a failure has to load into a separate list.
        QCOMPARE(list.FCount(), 0);
        QCOMPARE(list.FCapacity(), 0);
    }

    void readErrorKeepsTheLinesReadSoFar() {
        // 90 bytes reserve 90 div 28 = 3 slots; the shrink to fit is skipped.
        const QString path = Path("broken.txt");
        // 3 + 3 + 84 = 90 bytes, the size that the reserve is worked out from.
        WriteBytes(path, B("a\r\nb\r\n") + QByteArray(84, 'c'));
        // The read fails after 6 bytes, exactly behind "b" and its line end, so both finished
        // lines must be kept and no c may appear.
        fileread::SetReadFaultForTesting(6, EIO);
        TLightStrings list;
        try {
            list.LoadFromFile(path);
            QFAIL("no error raised");
        } catch (const EInOutError& e) {
            QCOMPARE(e.ErrorCode(), 1117);
            QCOMPARE(Q(e.Message()), kDeviceError);
        }
        QCOMPARE(Contents(list), (QByteArrayList{"a", "b"}));
        QCOMPARE(list.FCapacity(), 3);
    }

    // The rows move the fault from the first byte to the last few. A full disk and an exceeded
    // quota give the same code 101; a device error gives 1117.
    void failedSaveLeavesTheOldFile_data() {
        QTest::addColumn<long long>("afterBytes");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("disk full at once") << 0LL << ENOSPC << 101 << kDiskFull;
        QTest::newRow("disk full after a few bytes") << 10LL << ENOSPC << 101 << kDiskFull;
        QTest::newRow("quota after more than a MiB") << 1500000LL << EDQUOT << 101 << kDiskFull;
        // Fails 10 bytes before the end of 3600000, when nearly all has been written. The old file
        // must not have been touched even then.
        QTest::newRow("device error near the end") << 3599990LL << EIO << 1117 << kDeviceError;
    }
    void failedSaveLeavesTheOldFile() {
        QFETCH(long long, afterBytes);
        QFETCH(int, error);
        QFETCH(int, code);
        QFETCH(QByteArray, message);
        const QString path = Path("log.csv");
        const QByteArray old = B("old,\"contents\"\r\n\x83\x81\r\n");
        WriteBytes(path, old);
        TLightStrings list;
        for (int i = 0; i < 200000; ++i)
            list.Add("0123456789abcdef"); // 3600000 bytes with the line ends
        // Set after the old file and the list are ready, so the fault meets the save under test.
        safefile::SetWriteFaultForTesting(afterBytes, error);
        try {
            list.SaveToFile(path);
            QFAIL("no error raised");
        } catch (const EInOutError& e) {
            QCOMPARE(e.ErrorCode(), code);
            QCOMPARE(Q(e.Message()), message);
        }
        // The old bytes are intact and no half-written file is left beside them, so the new text
        // cannot have gone straight into the old file.
        QCOMPARE(ReadBytes(path), old);
        QCOMPARE(FolderEntries(Folder()), QStringList{"log.csv"});
        // The strings survive the failed save, so the caller can try again or choose another
        // place.
        QCOMPARE(list.FCount(), 200000);
    }

    void failingProducerLeavesTheOldFile() {
        const QString path = Path("log.csv");
        WriteBytes(path, "old\r\n");
        // The callback fails after it has handed over some bytes. Its own exception must reach the
        // caller unchanged, and what it wrote must disappear.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, WriteFileSafely(path, [](SafeFileWriter& w) {
                                     w.Write("partial");
                                     throw std::runtime_error("stopped");
                                 }));
        QCOMPARE(ReadBytes(path), B("old\r\n"));
        QCOMPARE(FolderEntries(Folder()), QStringList{"log.csv"});
    }

    // The save replaces the old file, so its mode has to be carried over. 0755 and 0604 are modes
    // that a newly created file would not get under a usual umask such as 022, which gives 0644.
    void saveKeepsPermissions_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("0640") << 0640;
        QTest::newRow("0600") << 0600;
        QTest::newRow("0755") << 0755;
        QTest::newRow("0604") << 0604;
    }
    void saveKeepsPermissions() {
        QFETCH(int, mode);
        const QString path = Path("kept.csv");
        WriteBytes(path, "old\r\n");
        // chmod sets the mode exactly, while the mode given at creation would be cut by the umask.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
        TLightStrings list;
        Fill(list, {"new"});
        list.SaveToFile(path);
        QCOMPARE(ReadBytes(path), B("new\r\n"));
        QCOMPARE(FileMode(path), mode);
    }

    // The expected mode is 0666 without the bits of the mask. For 027 the group loses write and
    // others lose everything, which leaves 0640.
    void newFileFollowsTheUmask_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("027") << 027 << 0640;
        QTest::newRow("077") << 077 << 0600;
    }
    void newFileFollowsTheUmask() {
        QFETCH(int, mask);
        QFETCH(int, mode);
        // The umask belongs to the whole process, so it is put back on both ways out, after a
        // normal save and after an exception.
        const mode_t before = ::umask(static_cast<mode_t>(mask));
        TLightStrings list;
        Fill(list, {"n"});
        const QString path = Path("fresh.csv");
        // A file already there would keep its own mode, as saveKeepsPermissions shows, and the
        // umask would not be tested.
        QFile::remove(path);
        try {
            list.SaveToFile(path);
        } catch (...) {
            ::umask(before);
            throw;
        }
        ::umask(before);
        // Compared after the umask is back, because a failed check leaves the function at once.
        QCOMPARE(FileMode(path), mode);
    }

    void saveThroughLinksReplacesTheTarget() {
        // link -> sub/mid -> real.csv, relative each time.
        QVERIFY(QDir(Folder()).mkdir("sub"));
        WriteBytes(Path("sub/real.csv"), "old\r\n");
        QVERIFY(::chmod(QFile::encodeName(Path("sub/real.csv")).constData(), 0640) == 0);
        // A relative link is resolved from the folder that holds it, so this one means
        // sub/real.csv and not a file beside "link".
        QVERIFY(::symlink("real.csv", QFile::encodeName(Path("sub/mid")).constData()) == 0);
        QVERIFY(::symlink("sub/mid", QFile::encodeName(Path("link")).constData()) == 0);
        TLightStrings list;
        Fill(list, {"new"});
        list.SaveToFile(Path("link"));
        QCOMPARE(ReadBytes(Path("sub/real.csv")), B("new\r\n"));
        QCOMPARE(FileMode(Path("sub/real.csv")), 0640);
        QCOMPARE(QFileInfo(Path("link")).isSymLink(), true);
        // Not just still a link but with the same relative text, so the save has not rewritten it
        // as a full path.
        QCOMPARE(LinkText(Path("link")), QByteArray("sub/mid"));
        QCOMPARE(QFileInfo(Path("sub/mid")).isSymLink(), true);
        // Neither the folder of the first link nor that of the real file may keep a helper file.
        QCOMPARE(FolderEntries(Folder()), (QStringList{"link", "sub"}));
        QCOMPARE(FolderEntries(Path("sub")), (QStringList{"mid", "real.csv"}));

        TLightStrings back;
        back.LoadFromFile(Path("link"));
        QCOMPARE(Contents(back), QByteArrayList{"new"});
    }

    // Link and target lie in different folders. The new bytes must arrive in b, the link in a must
    // stay, and both folders must be free of leftovers.
    void saveThroughAbsoluteLinkIntoAnotherFolder() {
        QVERIFY(QDir(Folder()).mkdir("a"));
        QVERIFY(QDir(Folder()).mkdir("b"));
        WriteBytes(Path("b/real.csv"), "old\r\n");
        QVERIFY(::symlink(QFile::encodeName(Path("b/real.csv")).constData(),
                          QFile::encodeName(Path("a/link.csv")).constData()) == 0);
        TLightStrings list;
        Fill(list, {"new"});
        list.SaveToFile(Path("a/link.csv"));
        QCOMPARE(ReadBytes(Path("b/real.csv")), B("new\r\n"));
        QCOMPARE(QFileInfo(Path("a/link.csv")).isSymLink(), true);
        QCOMPARE(FolderEntries(Path("a")), QStringList{"link.csv"});
        QCOMPARE(FolderEntries(Path("b")), QStringList{"real.csv"});
    }

    // The link's target does not exist yet. The save must create it under the name the link gives,
    // not put a plain file in the link's place.
    void saveThroughDanglingLinkCreatesItsTarget() {
        QVERIFY(::symlink("later.csv", QFile::encodeName(Path("link.csv")).constData()) == 0);
        TLightStrings list;
        Fill(list, {"first"});
        list.SaveToFile(Path("link.csv"));
        QCOMPARE(ReadBytes(Path("later.csv")), B("first\r\n"));
        QCOMPARE(QFileInfo(Path("link.csv")).isSymLink(), true);
        QCOMPARE(FolderEntries(Folder()), (QStringList{"later.csv", "link.csv"}));
    }

    // The codes match those of loading for the same paths, with a pipe added.
    void saveErrors_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing folder") << "nofolder/x.csv" << 2 << kFileNotFound;
        QTest::newRow("a folder") << "folder" << 5 << kAccessDenied;
        // Opening a pipe for writing normally waits for a reader, so it has to be refused and not
        // waited on.
        QTest::newRow("a pipe") << "pipe" << 5 << kAccessDenied;
        QTest::newRow("a file taken for a folder") << "plain.txt/x.csv" << 3 << kInvalidFileName;
    }
    void saveErrors() {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(QByteArray, message);
        QVERIFY(QDir(Folder()).mkdir("folder"));
        WriteBytes(Path("plain.txt"), "p\r\n");
        QCOMPARE(::mkfifo(QFile::encodeName(Path("pipe")).constData(), 0644), 0);
        TLightStrings list;
        Fill(list, {"x"});
        try {
            list.SaveToFile(Path(name));
            QFAIL("no error raised");
        } catch (const EInOutError& e) {
            QCOMPARE(e.ErrorCode(), code);
            QCOMPARE(Q(e.Message()), message);
        }
        // A failed save may neither create nor remove anything: the three entries made above are
        // all there is.
        QCOMPARE(FolderEntries(Folder()), (QStringList{"folder", "pipe", "plain.txt"}));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(Path("pipe")).constData(), &st), 0);
        // The name alone would not show it if the pipe had been replaced by a plain file, so its
        // type is checked as well.
        QVERIFY(S_ISFIFO(st.st_mode));
        QCOMPARE(FolderEntries(Path("folder")), QStringList{});
        QCOMPARE(ReadBytes(Path("plain.txt")), B("p\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestLightStringsFiles)
#include "tst_lightstr_files.moc"
