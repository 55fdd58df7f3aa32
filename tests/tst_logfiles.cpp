// Opening, saving and closing logs through the window, the question about unsaved
// changes, and the guarantees that no failed open or save loses data.

#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/files/SafeFile.h"
#include "platform/widgets/HeaderControl.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"
#include "storage/LightStr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// A socket's name in the folder; the socket itself is gone, its name stays.
void MakeSocketFile(const QString& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(name);
    // The name must be shorter than sun_path, so that one zero byte of the cleared structure
    // remains behind it as its end.
    QVERIFY(size_t(encoded.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // It is bind that creates the name in the file system.
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A file of size bytes that takes no room on the disk.
void MakeSparseFile(const QString& name, long long size) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}
} // namespace

// The tests queue the answers for the dialogs first and then click, since the dialogs are answered
// during the click. ScriptedDialogs is declared before the window, so the window is destroyed
// first and can still be answered while it closes.
class LogFilesTest : public QObject {
    Q_OBJECT
private slots:
    // Every case starts from an empty folder.
    void init() { QVERIFY(dir.isValid() && EmptyFolder(dir.path())); }
    void openFillsGrid();
    void openEmptyFileOverEntries();
    void openEmptyFileKeepsPlaceholderText();
    void closeWithoutEntriesKeepsPath();
    void saveWritesLinesAndBlanks();
    void emptyLogSavesThirteenBytes();
    void cancelledSaveStillFillsBlanks();
    void saveProposesCsvName_data();
    void saveProposesCsvName();
    void sameFileUnderEveryExtension_data();
    void sameFileUnderEveryExtension();
    void noQuestionAfterOpenAnsweredNo();
    void entryAfterEditsEnablesCommands();
    void failedSaveKeepsOldFileAndCount();
    void failedOpenLeavesLogAsItWas_data();
    void failedOpenLeavesLogAsItWas();
    void longPathIsShortened();
    void symlinkTargetReplaced();

private:
    // Takes relative names. QTemporaryDir gives an empty path for an absolute one, so the rows
    // with /dev names build theirs through QDir.
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Follows one file from the dialog to the grid: quoted fields, doubled quotes, blanks and a line
// with a field too many, then the names, counts and commands that the open sets.
void LogFilesTest::openFillsGrid() {
    ScriptedDialogs dialogs;
    WriteFileBytes(path("three.csv"),
                   SjisBytes(QStringLiteral("\"2001/05/12 9:05:33\",会議,資料を準備\r\n"
                                            "\" \",\"発注, \"\"至急\"\"\",\" \"\r\na,b,c,d\r\n")));
    dialogs.AnswerFile(path("three.csv"));
    auto w = MakeTestWindow();
    w->sbFileOpen->click();
    // Three lines and row 0, which holds no entry, make 4. UsedRows counts row 0 too.
    QCOMPARE(w->SG1->RowCount(), 4);
    QCOMPARE(w->UsedRows(), 4);
    QCOMPARE(w->ChangeCount(), 0);
    QVERIFY(FileCommandsEnabled(*w));
    // CellText takes the column first and then the row.
    QCOMPARE(CellText(*w->SG1, 0, 1), QStringLiteral("2001/05/12 9:05:33"));
    QCOMPARE(CellText(*w->SG1, 1, 1), QStringLiteral("会議"));
    QCOMPARE(CellText(*w->SG1, 2, 1), QStringLiteral("資料を準備"));
    QCOMPARE(CellText(*w->SG1, 0, 2), QStringLiteral(" "));
    // Inside quotes the comma is text, and the doubled quotes come out as single ones.
    QCOMPARE(CellText(*w->SG1, 1, 2), QStringLiteral("発注, \"至急\""));
    // The line has four fields. The third column shows its own field alone, without the surplus d.
    QCOMPARE(CellText(*w->SG1, 2, 3), QStringLiteral("c"));
    QCOMPARE(w->HC1->SectionText(), path("three.csv"));
    // The save dialog takes over the opened path, so a later save starts from the same name.
    QCOMPARE(w->SaveDialog1.FileName, path("three.csv"));
    // The work list is just a stopover between file and grid and must be empty again afterwards.
    QCOMPARE(w->WorkList().FCount(), 0);
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::File);
    QCOMPARE(asked.size(), size_t(1));
    QVERIFY(!asked[0].save);
    QCOMPARE(asked[0].filterIndex, 1);
    QCOMPARE(asked[0].filter,
             QStringLiteral(
                 "ログファイル(*.csv)|*.csv|テキスト(*.txt)|*.txt|旧ログファイル(*.qbk)|*.qbk"));
}

void LogFilesTest::openEmptyFileOverEntries() {
    ScriptedDialogs dialogs;
    WriteFileBytes(path("empty.csv"), QByteArray());
    auto w = MakeTestWindow();
    w->sbNewItem->click();
    w->sbNewItem->click();
    // The two new entries are unsaved, so the open asks first. No drops them and goes on to the
    // file dialog.
    dialogs.AnswerMessage(mb::IDNO);
    dialogs.AnswerFile(path("empty.csv"));
    w->Open1->Click();
    // The grid keeps one empty row below row 0 even without entries. That placeholder is not
    // counted, so UsedRows is 1 while RowCount is 2.
    QCOMPARE(w->SG1->RowCount(), 2);
    QCOMPARE(w->UsedRows(), 1);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(CellText(*w->SG1, c, 1), QString());
    QCOMPARE(w->HC1->SectionText(), path("empty.csv"));
    // An opened file is enough to enable the commands, even though it brought no entries.
    QVERIFY(FileCommandsEnabled(*w));
    QCOMPARE(w->ChangeCount(), 0);
}

// Unlike the case with entries, there is nothing to remove here, so the open leaves the
// placeholder row alone and the text in it stays.
void LogFilesTest::openEmptyFileKeepsPlaceholderText() {
    ScriptedDialogs dialogs;
    WriteFileBytes(path("empty.csv"), QByteArray());
    auto w = MakeTestWindow();
    SetCellText(*w->SG1, 1, 1, QStringLiteral("typed"));
    dialogs.AnswerFile(path("empty.csv"));
    w->Open1->Click();
    QCOMPARE(CellText(*w->SG1, 1, 1), QStringLiteral("typed"));
    QCOMPARE(w->UsedRows(), 1);
}

// Closing a log without entries disables the commands but leaves the path showing. With a change
// count of 0 no question may come up.
void LogFilesTest::closeWithoutEntriesKeepsPath() {
    ScriptedDialogs dialogs;
    WriteFileBytes(path("empty.csv"), QByteArray());
    auto w = MakeTestWindow();
    dialogs.AnswerFile(path("empty.csv"));
    w->Open1->Click();
    w->mnLogClose->Click();
    QCOMPARE(w->HC1->SectionText(), path("empty.csv"));
    QVERIFY(!FileCommandsEnabled(*w));
    QCOMPARE(w->ChangeCount(), 0);
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(0));
}

// The first entry has a time and the second, from the other button, has none. The expected bytes
// hold a set time, so the test relies on the window's clock standing at that moment.
void LogFilesTest::saveWritesLinesAndBlanks() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItem->click();
    SetCellText(*w->SG1, 1, 1, QStringLiteral("会議"));
    SetCellText(*w->SG1, 2, 1, QStringLiteral("資料を準備"));
    w->sbNewItemND->click();
    SetCellText(*w->SG1, 1, 2, QStringLiteral("発注, \"至急\""));
    // Given without an extension. The file read back below is log.csv, so the default extension
    // has been added.
    dialogs.AnswerFile(path("log"));
    w->sbFileSave->click();
    // Fields with a blank, a comma or a quote are put in quotes, and quotes inside them are
    // doubled; the others are written bare. The empty cell of the second entry is saved as one
    // blank.
    QCOMPARE(ReadFileBytes(path("log.csv")),
             SjisBytes(QStringLiteral("\"2001/05/12 9:05:33\",会議,資料を準備\r\n"
                                      "\" \",\"発注, \"\"至急\"\"\",\" \"\r\n")));
    QCOMPARE(w->ChangeCount(), 0);
    QCOMPARE(w->HC1->SectionText(), path("log.csv"));
    // The blank is written into the grid as well, not just into the file.
    QCOMPARE(CellText(*w->SG1, 2, 2), QStringLiteral(" "));
    QVERIFY(FileCommandsEnabled(*w));
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::File);
    QVERIFY(asked[0].save);
    QCOMPARE(asked[0].filterIndex, 1);
    // No file was open, so the dialog starts without a name.
    QCOMPARE(asked[0].fileName, QString());
    QCOMPARE(w->SaveDialog1.DefaultExt, QStringLiteral("csv"));
    QCOMPARE(w->WorkList().FCount(), 0);
}

void LogFilesTest::emptyLogSavesThirteenBytes() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    dialogs.AnswerFile(path("empty.csv"));
    // The command is disabled with no entries; the handler itself still saves.
    w->mnFileSaveClick(w->mnFileSave);
    // Three quoted blanks are 9 bytes, two commas 2 and the line end 2, together 13. The
    // placeholder row is written as if it were an entry.
    QCOMPARE(ReadFileBytes(path("empty.csv")), QByteArray("\" \",\" \",\" \"\r\n"));
    dialogs.AnswerFile(path("empty.csv"));
    w->Open1Click(w->Open1);
    // Read back, the line of blanks is a real entry, so the log now has one more used row than
    // when it was saved.
    QCOMPARE(w->UsedRows(), 2);
    for (int c = 0; c < 3; ++c)
        QCOMPARE(CellText(*w->SG1, c, 1), QStringLiteral(" "));
}

// The empty cells are filled before the file dialog appears, so cancelling comes too late to
// prevent it. The rest must be as before: change count, path and an empty work list.
void LogFilesTest::cancelledSaveStillFillsBlanks() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    const int count = w->ChangeCount();
    dialogs.CancelFile();
    w->sbFileSave->click();
    QCOMPARE(CellText(*w->SG1, 1, 1), QStringLiteral(" "));
    QCOMPARE(CellText(*w->SG1, 2, 1), QStringLiteral(" "));
    QCOMPARE(w->ChangeCount(), count);
    QCOMPARE(w->HC1->SectionText(), QString());
    QCOMPARE(w->WorkList().FCount(), 0);
}

// Just the last extension gives way to csv, so old.log.qbk keeps its ".log". A name without an
// extension gets one added.
void LogFilesTest::saveProposesCsvName_data() {
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("txt") << "diary.txt"
                         << "diary.csv";
    QTest::newRow("no extension") << "diary"
                                  << "diary.csv";
    QTest::newRow("qbk") << "old.log.qbk"
                         << "old.log.csv";
}

void LogFilesTest::saveProposesCsvName() {
    QFETCH(QString, opened);
    QFETCH(QString, proposed);
    ScriptedDialogs dialogs;
    WriteFileBytes(path(opened), QByteArray("a,b,c\r\n"));
    auto w = MakeTestWindow();
    dialogs.AnswerFile(path(opened));
    w->Open1->Click();
    dialogs.CancelFile();
    w->mnFileSave->Click();
    const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::File);
    // The open dialog was the first question and the save dialog the second, hence index 1 below.
    QCOMPARE(asked.size(), size_t(2));
    QCOMPARE(asked[1].fileName, path(proposed));
    // The proposal stays in the dialog object even though the save was cancelled.
    QCOMPARE(w->SaveDialog1.FileName, path(proposed));
}

void LogFilesTest::sameFileUnderEveryExtension_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("csv") << "same.csv";
    QTest::newRow("txt") << "same.txt";
    QTest::newRow("qbk") << "same.qbk";
}

// The same bytes must give the same cells whatever the extension, so the name does not choose how
// a file is read.
void LogFilesTest::sameFileUnderEveryExtension() {
    QFETCH(QString, name);
    ScriptedDialogs dialogs;
    WriteFileBytes(path(name), QByteArray("\"2001/05/12 9:05:33\",x y,\"  abc\"\r\n"));
    auto w = MakeTestWindow();
    dialogs.AnswerFile(path(name));
    w->Open1->Click();
    QCOMPARE(w->SG1->RowCount(), 2);
    QCOMPARE(CellText(*w->SG1, 0, 1), QStringLiteral("2001/05/12 9:05:33"));
    // Outside quotes a blank parts fields just as a comma does, so "x y" fills two columns and the
    // quoted third field finds no place. The blank in the quoted time does not part it.
    QCOMPARE(CellText(*w->SG1, 1, 1), QStringLiteral("x"));
    QCOMPARE(CellText(*w->SG1, 2, 1), QStringLiteral("y"));
}

void LogFilesTest::noQuestionAfterOpenAnsweredNo() {
    ScriptedDialogs dialogs;
    WriteFileBytes(path("other.csv"), QByteArray("x,y,z\r\n"));
    auto w = MakeTestWindow();
    w->sbNewItem->click();
    dialogs.AnswerMessage(mb::IDNO);
    dialogs.AnswerFile(path("other.csv"));
    w->Open1->Click();
    // Forgets the question asked by the open, so the count at the end covers the closing alone.
    dialogs.clear();
    w->mnPRGEND->Click();
    w->DestroyForm();
    // The answer No has given up the changes and the open has started a new count, so leaving must
    // not ask again.
    QCOMPARE(dialogs.asked().size(), size_t(0));
}

void LogFilesTest::entryAfterEditsEnablesCommands() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    // A character typed into the placeholder row, then an entry: the log can be saved.
    w->SG1->setFocus();
    QTest::keyClick(w->SG1, Qt::Key_A);
    // The typed character counts as a change, but there is still no entry, so there is nothing to
    // save yet.
    QCOMPARE(w->ChangeCount(), 1);
    QVERIFY(!FileCommandsEnabled(*w));
    w->sbNewItem->click();
    // The count was already 1 before the entry came, so enabling the commands must not depend on
    // it just leaving 0.
    QVERIFY(FileCommandsEnabled(*w));
    // Leaving asks about the changes. Yes leads on to the file dialog, so both answers have to be
    // waiting.
    dialogs.AnswerMessage(mb::IDYES);
    dialogs.AnswerFile(path("late.csv"));
    w->mnPRGEND->Click();
    w->DestroyForm();
    QVERIFY(QFile::exists(path("late.csv")));
}

void LogFilesTest::failedSaveKeepsOldFileAndCount() {
    ScriptedDialogs dialogs;
    const QByteArray old("\"old\",\"contents\",\"here\"\r\n");
    WriteFileBytes(path("keep.csv"), old);
    auto w = MakeTestWindow();
    for (int i = 0; i < 3; ++i)
        w->sbNewItem->click();
    dialogs.AnswerFile(path("keep.csv"));
    dialogs.AnswerMessage(mb::IDYES); // replace keep.csv
    // Lets 10 bytes through and then reports a full disk, so the failure falls in the middle of
    // the new text.
    safefile::SetWriteFaultForTesting(10, ENOSPC);
    w->sbFileSave->click();
    // Switched off before the first check, because a failing check returns at once and this class
    // has no cleanup that would reset it.
    safefile::SetWriteFaultForTesting(-1, 0);
    QCOMPARE(ReadFileBytes(path("keep.csv")), old);
    // One change for each of the three entries. The count must not go back to 0, or the window
    // could later close without asking about unsaved work.
    QCOMPARE(w->ChangeCount(), 3);
    QCOMPARE(w->HC1->SectionText(), QString());
    const auto errors = dialogs.askedOf(ScriptedDialogs::Kind::Error);
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].text, QStringLiteral("ﾃﾞｨｽｸがいっぱいです."));
    // The old file is the one file left, so the broken attempt has been cleared away.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("keep.csv")}));
}

void LogFilesTest::failedOpenLeavesLogAsItWas_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << "missing.csv" << QStringLiteral("ﾌｧｲﾙが見つかりません.");
    QTest::newRow("folder") << "folder" << QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました.");
    // None of these may block the window: a pipe nobody writes to, a device without end.
    const QString denied = QStringLiteral("ﾌｧｲﾙへのｱｸｾｽが拒否されました.");
    QTest::newRow("pipe") << "pipe" << denied;
    // The link itself is no pipe, so the refusal has to look at what it leads to.
    QTest::newRow("link to a pipe") << "pipe-link" << denied;
    QTest::newRow("socket") << "socket" << denied;
    QTest::newRow("/dev/null") << "/dev/null" << denied;
    QTest::newRow("/dev/zero") << "/dev/zero" << denied;
    QTest::newRow("larger than memory")
        << "huge.csv" << QStringLiteral("ﾌｧｲﾙが大きすぎて開けません.");
}

// Puts every kind of target in the folder for each row, opens a good log, adds an entry and then
// tries the bad name. Everything the window shows must be as it was before the try.
void LogFilesTest::failedOpenLeavesLogAsItWas() {
    QFETCH(QString, name);
    QFETCH(QString, error);
    ScriptedDialogs dialogs;
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0644), 0);
    QVERIFY(QFile::link(path("pipe"), path("pipe-link")));
    MakeSocketFile(path("socket"));
    // 1 TiB, set as a length without writing data, so the size has to be noticed before the
    // contents are read into memory.
    MakeSparseFile(path("huge.csv"), 1LL << 40);
    WriteFileBytes(path("first.csv"), QByteArray("a,b,c\r\nd,e,f\r\n"));
    auto w = MakeTestWindow();
    dialogs.AnswerFile(path("first.csv"));
    w->Open1->Click();
    w->sbNewItemND->click();
    // The user agrees to lose the unsaved entry, but the open then fails. The entry may be dropped
    // just when the new file has really been loaded.
    dialogs.AnswerMessage(mb::IDNO);
    dialogs.AnswerFile(QDir(dir.path()).filePath(name)); // absolute names stay
    w->sbFileOpen->click();
    const auto errors = dialogs.askedOf(ScriptedDialogs::Kind::Error);
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].text, error);
    // Row 0, two lines from first.csv and the added entry make 4, so the unsaved entry is still
    // there, and the change count of 1 below goes with it.
    QCOMPARE(w->SG1->RowCount(), 4);
    QCOMPARE(w->UsedRows(), 4);
    QCOMPARE(CellText(*w->SG1, 0, 2), QStringLiteral("d"));
    QCOMPARE(w->ChangeCount(), 1);
    QCOMPARE(w->HC1->SectionText(), path("first.csv"));
    // The failed name must not slip into the save dialog, or the next save would propose the wrong
    // file.
    QCOMPARE(w->SaveDialog1.FileName, path("first.csv"));
    QVERIFY(FileCommandsEnabled(*w));
}

void LogFilesTest::longPathIsShortened() {
    ScriptedDialogs dialogs;
    const QString deep =
        dir.path() +
        QStringLiteral("/a-rather-long-folder-name/another-long-folder-name/yet-another-folder");
    QDir().mkpath(deep);
    const QString file = deep + QStringLiteral("/diary.csv");
    WriteFileBytes(file, QByteArray("a,b,c\r\n"));
    auto w = MakeTestWindow();
    dialogs.AnswerFile(file);
    w->Open1->Click();
    const QString shown = w->HC1->SectionText();
    QVERIFY2(shown.contains(QStringLiteral("...")), qPrintable(shown));
    QVERIFY(shown.endsWith(QStringLiteral("/diary.csv")));
    // The limit is 270 pixels in the header's own font, not a number of characters, so the place
    // of the cut can vary with the font while the file name at the end stays whole.
    QVERIFY(w->HC1->fontMetrics().horizontalAdvance(shown) <= 270);
}

void LogFilesTest::symlinkTargetReplaced() {
    ScriptedDialogs dialogs;
    WriteFileBytes(path("real.csv"), QByteArray("old\r\n"));
    QVERIFY(QFile::link(path("real.csv"), path("link.csv")));
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    dialogs.AnswerFile(path("link.csv"));
    // The file behind the link exists, so the save asks before replacing it and needs this second
    // answer.
    dialogs.AnswerMessage(mb::IDYES); // replace the file it links to
    w->sbFileSave->click();
    QVERIFY(QFileInfo(path("link.csv")).isSymLink());
    // The new entry has no time and no text, so the target gets a single line of three blanks, and
    // the link stays a link.
    QCOMPARE(ReadFileBytes(path("real.csv")), QByteArray("\" \",\" \",\" \"\r\n"));
}

QTEST_MAIN(LogFilesTest)
#include "tst_logfiles.moc"
