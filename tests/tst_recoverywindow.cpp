// The recovery record through the real window: a program killed with SIGKILL after
// changes, and a new window on the same state folder that offers the log back; nothing
// left after a save, a No or a close; and a save that asks before writing over a file
// another program changed.

#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/grid/CellTable.h"
#include "platform/widgets/HeaderControl.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"
#include "recovery/RecoveryJournal.h"
#include "recovery/RecoveryStore.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QByteArray kLog = "2001/01/01,a,x\r\n2001/01/02,b,y\r\n2001/01/03,c,z\r\n";
const QString kChanged = QStringLiteral(
    "このログは開いた後で他のプログラムによって変更されています。\n"
    "「統合」はその変更とこのログの変更を合わせて保存し、「上書き」はその変更を消して保存します。");

// Every row of the grid, decoded, as "Date|Log|Memo".
QStringList Rows(const TStringGrid& grid) {
    QStringList rows;
    for (int r = 0; r < grid.RowCount(); ++r)
        rows << CellText(grid, 0, r) + u'|' + CellText(grid, 1, r) + u'|' + CellText(grid, 2, r);
    return rows;
}

// Rows 1 on, as bytes "Date|Log|Memo".
QList<QByteArray> RawRows(const TStringGrid& grid) {
    QList<QByteArray> rows;
    for (int r = 1; r < grid.RowCount(); ++r) {
        QByteArray row;
        for (int c = 0; c < 3; ++c) {
            const std::string_view cell = grid.Cell(c, r);
            row += (c > 0 ? "|" : "") + QByteArray(cell.data(), qsizetype(cell.size()));
        }
        rows << row;
    }
    return rows;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// ---- the child: a program killed after its changes reached the record ----

// The changes of each scenario, made through the window's commands and typing.
void Scenario(TFmMein& w, const QByteArray& name, const QString& log) {
    ScriptedDialogs dialogs;
    if (name == "unnamed") {
        w.sbNewItem->click();
        QTest::keyClicks(w.SG1, QStringLiteral("hello")); // left open in the editor
    } else if (name == "million") {
        // A row deleted, a cell edited, a new entry with its text still in the editor.
        dialogs.AnswerFile(log);
        w.Open1->Click();
        w.SG1->SetRow(500000);
        w.pmRowDel->Click();
        w.SG1->SetCurrent(2, 10);
        TypeKeys(*w.SG1, QStringLiteral("!>X."));
        w.sbNewItem->click();
        QTest::keyClicks(w.SG1, QStringLiteral("typed"));
    } else if (name == "opened") {
        dialogs.AnswerFile(log);
        w.Open1->Click();
        w.SG1->SetRow(2);
        w.pmRowAdd->Click();
        w.SG1->SetRow(4);
        w.pmRowDel->Click();
        w.sbNewItem->click();
        SetCellText(*w.SG1, 1, 2, QStringLiteral("挿入"));
        QTest::keyClicks(w.SG1, QStringLiteral("typed"));
    } else if (name.startsWith("saved-")) {
        // Entries whose Log cells hold the case's bytes, saved, then changed.
        const QList<QByteArray> logs = qgetenv("RECOVERY_CELLS").split('|');
        for (const QByteArray& text : logs) {
            w.sbNewItem->click();
            w.SG1->SetCell(1, w.UsedRows() - 1,
                           QByteArray::fromPercentEncoding(text).toStdString());
        }
        dialogs.AnswerFile(log);
        dialogs.AnswerMessage(mb::IDYES); // replace the log file the test left there
        w.mnFileSave->Click();
        SetCellText(*w.SG1, 2, 1, QStringLiteral("after"));
        w.sbNewItem->click();
    }
}

int RunChild() {
    const QByteArray name = qgetenv("RECOVERY_CHILD");
    auto w = MakeTestWindow();
    w->StartRecovery(qEnvironmentVariable("RECOVERY_STATE"));
    if (name == "readonly-home") {
        // An ordinary user whose home can't be written: told once, works on.
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDOK);
        w->StartRecovery(recovery::DefaultStateFolder());
        w->OfferRecoveredLogs();
        w->sbNewItem->click();
        w->Recovery()->WaitForDisk();
        dialogs.AnswerMessage(mb::IDNO);
        w->DestroyForm();
        const bool told = dialogs.askedOf(ScriptedDialogs::Kind::Message).size() == 2 &&
                          dialogs.asked()[0].text.contains(QStringLiteral("記録を残せません"));
        return told ? 0 : 1;
    }
    Scenario(*w, name, qEnvironmentVariable("RECOVERY_LOG"));
    w->Recovery()->WaitForDisk();
    QCoreApplication::processEvents(); // a base found stale is told to this thread
    w->Recovery()->WaitForDisk();
    ::raise(SIGKILL);
    return 3;
}

// Runs this program as the child for scenario, optionally through a command in front
// (setpriv); returns its wait status.
int Child(const QByteArray& scenario, const QString& state, const QString& log,
          const QStringList& front = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("RECOVERY_CHILD", scenario.constData(), 1);
        ::setenv("RECOVERY_STATE", QFile::encodeName(state).constData(), 1);
        ::setenv("RECOVERY_LOG", QFile::encodeName(log).constData(), 1);
        std::vector<QByteArray> args;
        for (const QString& a : front)
            args.push_back(a.toLocal8Bit());
        args.push_back(QFile::encodeName(QCoreApplication::applicationFilePath()));
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

bool Killed(int status) {
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

const QStringList kOpenedRows{
    QStringLiteral("デート|ログ|メモ"),
    QStringLiteral("2001/01/01|a|x"),
    QStringLiteral("|挿入|"),
    QStringLiteral("2001/01/02|b|y"),
    QStringLiteral("2001/05/12 9:05:33|typed|"),
};
const QByteArray kOpenedSaved =
    SjisBytes(QStringLiteral("2001/01/01,a,x\r\n\" \",挿入,\" \"\r\n2001/01/02,b,y\r\n\"2001/05/12 "
                             "9:05:33\",typed,\" \"\r\n"));

} // namespace

class RecoveryWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    QString State() const { return FDir->filePath(QStringLiteral("state")); }
    QString Log() const { return FDir->filePath(QStringLiteral("log.csv")); }

    // A new window on the state folder, as the program starts.
    std::unique_ptr<TFmMein> Start() {
        auto w = MakeTestWindow();
        w->StartRecovery(State());
        return w;
    }

    // A dead window's record made by hand: one row, 2001/01/01|logText|x, and window as
    // the test set it, that of an opened log with one change. Returns the record's folder.
    QString RecordByHand(recovery::WindowState& window, std::string_view logText) {
        const QString folder = State() + QStringLiteral("/rec.byhand");
        QDir().mkpath(folder);
        WriteFileBytes(folder + QStringLiteral("/lock"), {});
        CellTable rows(3, 2);
        const std::string_view row[] = {"2001/01/01", logText, "x"};
        rows.SetRowCells(1, row, 3);
        window.usedRows = 2;
        window.changeCount = 1;
        window.fileCommands = true;
        window.logPath = Log();
        std::string journal(recovery::kSignature);
        recovery::PutHeader(journal, recovery::Header{});
        recovery::PutAllRows(journal, rows);
        recovery::PutWindow(journal, window);
        recovery::PutCommit(journal);
        WriteFileBytes(folder + QStringLiteral("/journal"), QByteArray::fromStdString(journal));
        return folder;
    }

private slots:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        WriteFileBytes(Log(), kLog);
    }

    // Killed after changes to an opened log; the log file then kept, deleted or rewritten
    // by another program: Yes gives back the log exactly as the window had it, its path
    // and unsaved; saving writes those bytes (asking first over a rewritten file).
    void killedThenRestored_data() {
        QTest::addColumn<QString>("afterKill");
        QTest::addColumn<bool>("asksAtSave");
        QTest::newRow("log file kept") << "kept" << false;
        QTest::newRow("log file deleted") << "deleted" << false;
        QTest::newRow("log file rewritten") << "rewritten" << true;
    }
    void killedThenRestored() {
        QFETCH(QString, afterKill);
        QFETCH(bool, asksAtSave);
        QVERIFY(Killed(Child("opened", State(), Log())));
        if (afterKill == u"deleted")
            QVERIFY(QFile::remove(Log()));
        else if (afterKill == u"rewritten")
            WriteFileBytes(Log(), "someone else's,bytes\r\n");

        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDYES);
        w->OfferRecoveredLogs();
        QCOMPARE(dialogs.asked().size(), size_t{1});
        const auto& q = dialogs.asked()[0];
        QVERIFY2(
            QRegularExpression(QStringLiteral("^保存されずに終了したログがあります（log\\.csv、"
                                              "\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}）。"
                                              "復元しますか？$"))
                .match(q.text)
                .hasMatch(),
            qPrintable(q.text));
        QCOMPARE(q.style, mb::ICONEXCLAMATION | mb::YESNO);
        QCOMPARE(Rows(*w->SG1), kOpenedRows);
        QCOMPARE(w->UsedRows(), 5);
        QVERIFY(w->ChangeCount() > 0);
        QVERIFY(FileCommandsEnabled(*w));
        QCOMPARE(w->HC1->SectionText(), Log());
        QCOMPARE(w->SaveDialog1.FileName, Log());

        // The restored log goes on being recorded in the same record.
        w->Recovery()->WaitForDisk();
        QCOMPARE(QDir(State()).entryList(QStringList{"rec.*"}, QDir::Dirs).size(), 1);

        dialogs.clear();
        dialogs.AnswerFile(Log());
        // 上書き: the window's rows go over the other program's.
        if (asksAtSave)
            dialogs.AnswerMessage(mb::IDNO);
        w->mnFileSave->Click();
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t(asksAtSave));
        QCOMPARE(ReadFileBytes(Log()), kOpenedSaved);
        QCOMPARE(w->ChangeCount(), 0);
        w->Recovery()->WaitForDisk();
        QCOMPARE(Entries(State()), QStringList{});
    }

    // Killed with unsaved changes, the log's file then appended to by another program:
    // the restored log merges the file against the copy the record kept of it, so the
    // row the window had deleted stays deleted and the new row comes in.
    void restoredLogMergesItsFile() {
        QVERIFY(Killed(Child("opened", State(), Log())));
        QFile file(Log());
        QVERIFY(file.open(QIODevice::Append));
        file.write("2001/06/01,d,w\r\n");
        file.close();
        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDYES);
        w->OfferRecoveredLogs();
        QCOMPARE(Rows(*w->SG1), kOpenedRows);
        w->FollowLogFile();
        QCOMPARE(Rows(*w->SG1), kOpenedRows + QStringList{QStringLiteral("2001/06/01|d|w")});
        QVERIFY(w->ChangeCount() > 0);
        QVERIFY(!w->RowMarked(5));
    }

    // Saved, then changed, then killed: the record starts from the file just written
    // (from the rows in memory where that file can't stand for them) and holds the rows
    // whose lines read back otherwise; Yes gives back the window's rows byte for byte,
    // also when the saved file was deleted after the kill.
    void savedThenKilled_data() {
        QTest::addColumn<QByteArray>("cells"); // Log cells, percent-encoded, '|' between
        QTest::addColumn<bool>("fileBase");
        QTest::addColumn<QList<QByteArray>>("rows");
        const QByteArray stamp = "2001/05/12 9:05:33";
        QTest::newRow("plain") << QByteArray("one|%93%F1") << true
                               << QList<QByteArray>{stamp + "|one|after", stamp + "|\x93\xf1| ",
                                                    stamp + "||"};
        QTest::newRow("NUL, a lone lead byte at the end")
            << QByteArray("a%00b|x%82") << true
            << QList<QByteArray>{stamp + QByteArray("|a\0b|after", 10), stamp + "|x\x82| ",
                                 stamp + "||"};
        QTest::newRow("CR") << QByteArray("a%0Db|y") << false
                            << QList<QByteArray>{stamp + "|a\rb|after", stamp + "|y| ",
                                                 stamp + "||"};
    }
    void savedThenKilled() {
        QFETCH(QByteArray, cells);
        QFETCH(bool, fileBase);
        QFETCH(QList<QByteArray>, rows);
        qputenv("RECOVERY_CELLS", cells);
        QVERIFY(Killed(Child("saved-" + cells, State(), Log())));
        qunsetenv("RECOVERY_CELLS");
        const QStringList recs = QDir(State()).entryList(QStringList{"rec.*"}, QDir::Dirs);
        QCOMPARE(recs.size(), 1);
        QCOMPARE(QFileInfo::exists(State() + "/" + recs[0] + "/base"), fileBase);
        QVERIFY(QFile::remove(Log()));

        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDYES);
        w->OfferRecoveredLogs();
        QCOMPARE(dialogs.asked().size(), size_t{1});
        QCOMPARE(RawRows(*w->SG1), rows);
        QCOMPARE(w->UsedRows(), 4);
        QVERIFY(w->ChangeCount() > 0);
        QCOMPARE(w->HC1->SectionText(), Log());
    }

    // The same at 1,000,000 entries, the log file deleted after the kill: the save of
    // the restored log gives the bytes the window held.
    void millionEntries() {
        QByteArray file;
        file.reserve(40 << 20);
        for (int i = 1; i <= 1000000; ++i)
            file += "\"2001/05/12 9:05:33\",e" + QByteArray::number(i) + ",m\r\n";
        WriteFileBytes(Log(), file);
        QVERIFY(Killed(Child("million", State(), Log())));
        QVERIFY(QFile::remove(Log()));

        QByteArray expected;
        expected.reserve(40 << 20);
        for (int i = 1; i <= 1000000; ++i) {
            if (i == 500000)
                continue;
            expected += "\"2001/05/12 9:05:33\",e" + QByteArray::number(i) +
                        (i == 10 ? ",mX\r\n" : ",m\r\n");
        }
        expected += "\"2001/05/12 9:05:33\",typed,\" \"\r\n";

        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDYES);
        w->OfferRecoveredLogs();
        QCOMPARE(w->UsedRows(), 1000001);
        QVERIFY(w->ChangeCount() > 0);
        const QString saved = FDir->filePath(QStringLiteral("saved.csv"));
        dialogs.AnswerFile(saved);
        w->mnFileSave->Click();
        QVERIFY(ReadFileBytes(saved) == expected);
    }

    // Text typed into a cell and not yet committed, in a log never saved.
    void typedTextOfUnnamedLog() {
        QVERIFY(Killed(Child("unnamed", State(), Log())));
        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDYES);
        w->OfferRecoveredLogs();
        QVERIFY(dialogs.asked()[0].text.startsWith(
            QStringLiteral("保存されずに終了したログがあります（名前のないログ、")));
        QCOMPARE(Rows(*w->SG1), (QStringList{QStringLiteral("デート|ログ|メモ"),
                                             QStringLiteral("2001/05/12 9:05:33|hello|")}));
        QCOMPARE(w->UsedRows(), 2);
        QVERIFY(w->ChangeCount() > 0);
        QCOMPARE(w->HC1->SectionText(), QString());
        // A change and its undo leave the restored log as unsaved as it came back.
        w->sbNewItemND->click();
        QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->UsedRows(), 2);
        QVERIFY(w->ChangeCount() > 0);
        // Unsaved: the question comes at the end; No leaves nothing behind.
        dialogs.clear();
        dialogs.AnswerMessage(mb::IDNO);
        w->DestroyForm();
        QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t{1});
        QCOMPARE(Entries(State()), QStringList{});
    }

    // No deletes the record; the window stays as a start leaves it.
    void declined() {
        QVERIFY(Killed(Child("unnamed", State(), Log())));
        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDNO);
        w->OfferRecoveredLogs();
        QCOMPARE(dialogs.asked().size(), size_t{1});
        QCOMPARE(w->UsedRows(), 1);
        QCOMPARE(w->ChangeCount(), 0);
        QCOMPARE(Rows(*w->SG1),
                 (QStringList{QStringLiteral("デート|ログ|メモ"), QStringLiteral("||")}));
        // The record's own thread deletes it.
        w->Recovery()->WaitForDisk();
        QCOMPARE(Entries(State()), QStringList{});
    }

    // The log file's form and what its open left out come back with the log, and the
    // record kept from then on carries them on.
    void fileFormRestored() {
        recovery::WindowState window;
        window.logForm = {TextEncoding::Utf8, true, LineEnds::Lf};
        window.leftOut.fields = 2;
        window.leftOut.bytes = 10;
        window.leftOut.lineCount = 1;
        window.leftOut.firstLines = {3};
        window.leftOut.lastLine = 3;
        const QString folder = RecordByHand(window, "a");

        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDYES);
        w->OfferRecoveredLogs();
        QCOMPARE(Rows(*w->SG1)[1], QStringLiteral("2001/01/01|a|x"));
        QVERIFY(w->LogForm() == window.logForm);
        QVERIFY(w->LeftOutOfLog() == window.leftOut);
        SetCellText(*w->SG1, 2, 1, QStringLiteral("y"));
        w->Recovery()->WaitForDisk();
        const QByteArray kept = ReadFileBytes(folder + QStringLiteral("/journal"));
        const recovery::Journal read =
            recovery::ReadJournal(std::string_view(kept.constData(), size_t(kept.size())));
        QCOMPARE(read.batches, 2);
        QVERIFY(read.window.logForm == window.logForm);
        QVERIFY(read.window.leftOut == window.leftOut);
    }

    // A log whose open found bytes not valid in its encoding comes back still marked so:
    // a save over its file asks first, and No writes nothing.
    void invalidPlacesRestored() {
        recovery::WindowState window;
        window.saveName = Log();
        window.logIdentity = posixfile::IdentityAt(Log());
        window.logForm = {TextEncoding::Utf8, false, LineEnds::CrLf};
        InvalidBytes& invalid = window.leftOut.invalid;
        invalid.readAs = TextEncoding::Utf8;
        invalid.places = 1;
        invalid.validInOther = true;
        invalid.NoteLine(1);
        RecordByHand(window, "a\x89");

        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDYES);
        w->OfferRecoveredLogs();
        QVERIFY(w->LeftOutOfLog() == window.leftOut);
        dialogs.clear();
        dialogs.AnswerFile(Log());
        dialogs.AnswerMessage(mb::IDNO);
        w->sbFileSave->click();
        QCOMPARE(dialogs.pendingAnswers(), 0);
        const auto asked = dialogs.askedOf(ScriptedDialogs::Kind::Message);
        QCOMPARE(asked.size(), size_t{1});
        QCOMPARE(asked[0].text,
                 QStringLiteral("このファイルには、開いたときに UTF-8 として正しくないバイトが 1 "
                                "か所ありました（1 行目）。編集したセルにあったものは、上書きする"
                                "と失われます。上書きしますか？"));
        QCOMPARE(ReadFileBytes(Log()), kLog);
        QVERIFY(w->ChangeCount() > 0);
    }

    // Two dead records: offered oldest first; after a No the next is offered; after a
    // Yes the rest wait for the next start.
    void several_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("usedRows");
        QTest::addColumn<int>("deadAfter");
        QTest::newRow("Yes to the first") << QList<int>{mb::IDYES} << 1 << 2 << 1;
        QTest::newRow("No, then Yes") << QList<int>{mb::IDNO, mb::IDYES} << 2 << 5 << 0;
        QTest::newRow("No to both") << QList<int>{mb::IDNO, mb::IDNO} << 2 << 1 << 0;
    }
    void several() {
        QFETCH(QList<int>, answers);
        QFETCH(int, asked);
        QFETCH(int, usedRows);
        QFETCH(int, deadAfter);
        QVERIFY(Killed(Child("unnamed", State(), Log())));
        QTest::qWait(20); // the second record's last change comes later
        QVERIFY(Killed(Child("opened", State(), Log())));
        auto w = Start();
        ScriptedDialogs dialogs;
        for (int a : answers)
            dialogs.AnswerMessage(a);
        w->OfferRecoveredLogs();
        QCOMPARE(int(dialogs.asked().size()), asked);
        QVERIFY(dialogs.asked()[0].text.contains(QStringLiteral("名前のないログ")));
        QCOMPARE(w->UsedRows(), usedRows);
        QCOMPARE(int(recovery::FindDeadRecords(State()).size()), deadAfter);
    }

    // A save, a No at the question of a close, an open or the end, and a close with
    // nothing unsaved: no record is left.
    void nothingLeft_data() {
        QTest::addColumn<QString>("ending");
        QTest::newRow("save") << "save";
        QTest::newRow("close, No") << "close";
        QTest::newRow("open another, No") << "open";
        QTest::newRow("end, No") << "end";
    }
    void nothingLeft() {
        QFETCH(QString, ending);
        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerFile(Log());
        w->Open1->Click();
        w->sbNewItem->click();
        SetCellText(*w->SG1, 2, 1, QStringLiteral("メモ"));
        w->Recovery()->WaitForDisk();
        QCOMPARE(QDir(State()).entryList(QStringList{"rec.*"}, QDir::Dirs).size(), 1);
        if (ending == u"save") {
            dialogs.AnswerFile(Log());
            w->mnFileSave->Click();
        } else if (ending == u"close") {
            dialogs.AnswerMessage(mb::IDNO);
            w->mnLogClose->Click();
        } else if (ending == u"open") {
            dialogs.AnswerMessage(mb::IDNO);
            dialogs.AnswerFile(Log());
            w->Open1->Click();
        } else {
            dialogs.AnswerMessage(mb::IDNO);
            w->DestroyForm();
        }
        QCOMPARE(dialogs.pendingAnswers(), 0);
        w->Recovery()->WaitForDisk();
        QCOMPARE(Entries(State()), QStringList{});
        w->DestroyForm();
        QCOMPARE(Entries(State()), QStringList{});
    }

    // Undo back to the log as opened leaves nothing unsaved, and so no record; a redo
    // starts one again.
    void undoneToOpened() {
        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerFile(Log());
        w->Open1->Click();
        w->sbNewItem->click();
        w->Recovery()->WaitForDisk();
        QCOMPARE(QDir(State()).entryList(QStringList{"rec.*"}, QDir::Dirs).size(), 1);
        QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w->ChangeCount(), 0);
        w->Recovery()->WaitForDisk();
        QCOMPARE(Entries(State()), QStringList{});
        QTest::keyClick(w->SG1, Qt::Key_Y, Qt::ControlModifier);
        w->Recovery()->WaitForDisk();
        QCOMPARE(QDir(State()).entryList(QStringList{"rec.*"}, QDir::Dirs).size(), 1);
        dialogs.AnswerMessage(mb::IDNO);
        w->DestroyForm();
        QCOMPARE(Entries(State()), QStringList{});
    }

    // Yes, but the record can't be read now (its base copy is not a file): the user is
    // told, the window stays empty, and the record waits for a later start.
    void restoreFails() {
        QVERIFY(Killed(Child("opened", State(), Log())));
        const QStringList records = QDir(State()).entryList(QStringList{"rec.*"}, QDir::Dirs);
        QCOMPARE(records.size(), 1);
        const QString base = State() + u'/' + records[0] + QStringLiteral("/base");
        QVERIFY(QFile::remove(base));
        QVERIFY(QDir().mkdir(base));
        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDYES);
        dialogs.AnswerMessage(mb::IDOK);
        w->OfferRecoveredLogs();
        QCOMPARE(dialogs.asked().size(), size_t{2});
        QCOMPARE(dialogs.asked()[1].text,
                 QStringLiteral("このログを復元できませんでした。記録は消さずに残し、次の起動時"
                                "にもう一度たずねます。"));
        QCOMPARE(w->UsedRows(), 1);
        QCOMPARE(w->ChangeCount(), 0);
        QCOMPARE(Rows(*w->SG1),
                 (QStringList{QStringLiteral("デート|ログ|メモ"), QStringLiteral("||")}));
        QCOMPARE(int(recovery::FindDeadRecords(State()).size()), 1);
    }

    // Another program changed the file after the open: replaced, rewritten in place or
    // deleted. A save to the same name asks first where the file is not the one read;
    // Cancel writes nothing and leaves the log unsaved, 上書き (No) writes the log over the
    // file; another name asks nothing. (統合 is the merge's own test.)
    void changedOnDisk_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("saveAs");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");
        QTest::newRow("replaced, cancelled") << "replaced"
                                             << "log.csv" << mb::IDCANCEL << true << false;
        QTest::newRow("replaced, overwritten") << "replaced"
                                               << "log.csv" << mb::IDNO << true << true;
        QTest::newRow("rewritten in place, cancelled")
            << "inplace"
            << "log.csv" << mb::IDCANCEL << true << false;
        QTest::newRow("deleted") << "deleted"
                                 << "log.csv" << 0 << false << true;
        QTest::newRow("unchanged") << "none"
                                   << "log.csv" << 0 << false << true;
        QTest::newRow("replaced, saved under another name") << "replaced"
                                                            << "other.csv" << 0 << false << true;
    }
    void changedOnDisk() {
        QFETCH(QString, change);
        QFETCH(QString, saveAs);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, written);
        auto w = MakeTestWindow();
        ScriptedDialogs dialogs;
        dialogs.AnswerFile(Log());
        w->Open1->Click();
        SetCellText(*w->SG1, 2, 1, QStringLiteral("z"));
        w->SG1->SetRow(2);
        w->pmRowDel->Click();
        const QByteArray theirs = "their,own,bytes\r\n";
        if (change == u"replaced") {
            WriteFileBytes(FDir->filePath("new"), theirs);
            QVERIFY(::rename(QFile::encodeName(FDir->filePath("new")), QFile::encodeName(Log())) ==
                    0);
        } else if (change == u"inplace") {
            WriteFileBytes(Log(), theirs);
        } else if (change == u"deleted") {
            QVERIFY(QFile::remove(Log()));
        }
        const QByteArray before = ReadFileBytes(Log());
        dialogs.AnswerFile(FDir->filePath(saveAs));
        if (asked)
            dialogs.AnswerMessage(answer);
        w->mnFileSave->Click();
        const auto questions = dialogs.askedOf(ScriptedDialogs::Kind::Message);
        QCOMPARE(questions.size(), size_t(asked));
        if (asked) {
            QCOMPARE(questions[0].text, kChanged);
            QCOMPARE(questions[0].style,
                     mb::ICONEXCLAMATION | mb::YESNOCANCEL | mb::MERGEOVERWRITE);
        }
        const QByteArray saved = "2001/01/01,a,z\r\n2001/01/03,c,z\r\n";
        QCOMPARE(ReadFileBytes(FDir->filePath(saveAs)), written ? saved : before);
        QCOMPARE(w->ChangeCount() > 0, !written);
        // Saved: the file as written is the one remembered, and the next save asks nothing.
        if (written) {
            dialogs.clear();
            dialogs.AnswerFile(FDir->filePath(saveAs));
            w->mnFileSave->Click();
            QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Message).size(), size_t{0});
        }
    }

    // The log file rewritten by another program between the open and the first change:
    // the record's base is then the rows in memory, not the file as it is now.
    void fileChangedBeforeFirstChange() {
        {
            auto w = Start();
            ScriptedDialogs dialogs;
            dialogs.AnswerFile(Log());
            w->Open1->Click();
            WriteFileBytes(Log(), "someone else's,bytes,here\r\n");
            SetCellText(*w->SG1, 1, 3, QStringLiteral("mine"));
            w->Recovery()->WaitForDisk();
            QCoreApplication::processEvents(); // the copy found the file changed
            w->Recovery()->WaitForDisk();
        } // gone without its end, as in a crash
        auto w = Start();
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDYES);
        w->OfferRecoveredLogs();
        QCOMPARE(
            Rows(*w->SG1),
            (QStringList{QStringLiteral("デート|ログ|メモ"), QStringLiteral("2001/01/01|a|x"),
                         QStringLiteral("2001/01/02|b|y"), QStringLiteral("2001/01/03|mine|z")}));
        QCOMPARE(w->UsedRows(), 4);
    }

    // A state folder that can't be made: said once at start, and the window works on.
    void stateFolderUnusable() {
        WriteFileBytes(FDir->filePath("file"), "x");
        auto w = MakeTestWindow();
        w->StartRecovery(FDir->filePath("file/quillbook"));
        ScriptedDialogs dialogs;
        dialogs.AnswerMessage(mb::IDOK);
        w->OfferRecoveredLogs();
        w->sbNewItem->click();
        w->Recovery()->WaitForDisk();
        QCoreApplication::processEvents();
        dialogs.AnswerFile(Log());
        dialogs.AnswerMessage(mb::IDYES); // replace the log file the test left there
        w->mnFileSave->Click();
        w->sbNewItem->click();
        w->Recovery()->WaitForDisk();
        QCoreApplication::processEvents();
        // Said once; the other question is the one before log.csv is replaced.
        const auto said = dialogs.askedOf(ScriptedDialogs::Kind::Message);
        QCOMPARE(said.size(), size_t{2});
        QCOMPARE(said[1].caption, QStringLiteral("保存の確認"));
        QCOMPARE(said[0].text,
                 QStringLiteral("保存されていない変更の記録を残せません。"
                                "保存せずにプログラムが終了すると、変更は失われます。"));
        QCOMPARE(ReadFileBytes(Log()), QByteArray("\"2001/05/12 9:05:33\",\" \",\" \"\r\n"));
    }

    // An ordinary user (an unused uid) whose home folder can't be written.
    void readOnlyHomeAsUser() {
        if (::geteuid() != 0)
            QSKIP("needs root to change to another user");
        const QString home = FDir->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(::chmod(QFile::encodeName(FDir->path()), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(home), 0555) == 0);
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_STATE_HOME");
        const int status =
            Child("readonly-home", State(), Log(),
                  {QStringLiteral("/usr/bin/setpriv"), QStringLiteral("--reuid=48151"),
                   QStringLiteral("--regid=48151"), QStringLiteral("--clear-groups")});
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                 qPrintable(QString::number(status)));
        QCOMPARE(Entries(home), QStringList{});
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("RECOVERY_CHILD"))
        return RunChild();
    RecoveryWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recoverywindow.moc"
