// The question about unsaved changes at open, close and exit, through the window: what
// each answer, and each way the save it asks for can end, leaves of the log. A save that
// was asked for and did not happen never loses the log.

#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The wording is the same for open, close and exit, so one constant serves the three commands;
// what differs between them is the box style checked at the end of answers().
const QString kQuestion = QStringLiteral("ログデータが変更されています。変更を保存しますか？");

// The user's part, in the order the dialogs come: Y, N, C answer the question; S saves to
// log.csv, X cancels the save dialog, F saves into a folder that does not exist; O opens
// other.csv.
void Queue(ScriptedDialogs& dialogs, const QString& script, const QString& folder) {
    // Steps are parted by exactly one space. A doubled space or an empty script would yield an
    // empty step, which matches no letter and ends the run in qFatal.
    for (const QString& step : script.split(u' ')) {
        if (step == u"Y")
            dialogs.AnswerMessage(mb::IDYES);
        else if (step == u"N")
            dialogs.AnswerMessage(mb::IDNO);
        else if (step == u"C")
            dialogs.AnswerMessage(mb::IDCANCEL);
        else if (step == u"S")
            dialogs.AnswerFile(folder + QStringLiteral("/log.csv"));
        else if (step == u"X")
            dialogs.CancelFile();
        else if (step == u"F")
            dialogs.AnswerFile(folder + QStringLiteral("/nowhere/log.csv"));
        else if (step == u"O")
            dialogs.AnswerFile(folder + QStringLiteral("/other.csv"));
        else
            qFatal("unknown step");
    }
}

// What the user was shown, in order.
QString Shown(const ScriptedDialogs& dialogs) {
    // Builds one word per dialog so that a whole conversation compares as one string: the script
    // "Y F N" at exit must come out as "question save error question". The script letters alone
    // can't show this, since S, F and O queue the same kind of file answer.
    QStringList shown;
    for (const auto& a : dialogs.asked()) {
        switch (a.kind) {
        case ScriptedDialogs::Kind::Message:
            shown << QStringLiteral("question");
            break;
        case ScriptedDialogs::Kind::Error:
            shown << QStringLiteral("error");
            break;
        case ScriptedDialogs::Kind::File:
            // Open and save dialogs share one kind, so the save flag tells them apart.
            shown << (a.save ? QStringLiteral("save") : QStringLiteral("open"));
            break;
        case ScriptedDialogs::Kind::Modal:
            // No row expects this word, so a modal form turning up during a command fails the
            // comparison.
            shown << QStringLiteral("form");
            break;
        }
    }
    return shown.join(u' ');
}

} // namespace

// Holds no state between rows: each run of answers() makes its own folder, dialogs and window.
class SaveQuestionTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the two slots by the _data suffix and calls answers() once for each row added
    // here.
    void answers_data();
    void answers();
};

void SaveQuestionTest::answers_data() {
    // Each row must stream its values in the order of these columns and with their types; plain
    // literals are taken as QString.
    QTest::addColumn<QString>("command"); // open, close or exit
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("firstDate"); // row 1's Date cell afterwards
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<int>("usedRows");
    QTest::addColumn<int>("changeCount");
    QTest::addColumn<bool>("commandsEnabled");
    QTest::addColumn<bool>("saved"); // log.csv holds the entry; otherwise there is no log.csv

    // Must stay equal to the date in the log.csv bytes that answers() expects.
    const QString kept = QStringLiteral("2001/05/12 9:05:33");
    const QString opened = QStringLiteral("x");
    const QString cleared;
    // clang-format off
    QTest::newRow("open, cancel")
        << "open" << "C" << "question" << kept << 3 << 3 << 2 << true << false;
    // The two new entries are dropped. The single line of other.csv lands in row 1, below row 0,
    // hence 2 rows, 2 used, no changes and x as the first date.
    QTest::newRow("open, no")
        << "open" << "N O" << "question open" << opened << 2 << 2 << 0 << true << false;
    QTest::newRow("open, yes, saved")
        << "open" << "Y S O" << "question save open" << opened << 2 << 2 << 0 << true << true;
    QTest::newRow("open, yes, save dialog cancelled")
        << "open" << "Y X" << "question save" << kept << 3 << 3 << 2 << true << false;
    // A failed save shows its error and drops the open as well: no open dialog follows, and both
    // changes still count as unsaved.
    QTest::newRow("open, yes, save failed")
        << "open" << "Y F" << "question save error" << kept << 3 << 3 << 2 << true << false;
    QTest::newRow("close, cancel")
        << "close" << "C" << "question" << kept << 3 << 3 << 2 << true << false;
    // A closed log keeps 2 rows of which 1 counts as used, and the file commands go off.
    QTest::newRow("close, no")
        << "close" << "N" << "question" << cleared << 2 << 1 << 0 << false << false;
    QTest::newRow("close, yes, saved")
        << "close" << "Y S" << "question save" << cleared << 2 << 1 << 0 << false << true;
    QTest::newRow("close, yes, save dialog cancelled")
        << "close" << "Y X" << "question save" << kept << 3 << 3 << 2 << true << false;
    QTest::newRow("close, yes, save failed")
        << "close" << "Y F" << "question save error" << kept << 3 << 3 << 2 << true << false;
    // Exit doesn't clear the grid, so the entries and the change count of 2 are still there to be
    // read.
    QTest::newRow("exit, no")
        << "exit" << "N" << "question" << kept << 3 << 3 << 2 << true << false;
    QTest::newRow("exit, yes, saved")
        << "exit" << "Y S" << "question save" << kept << 3 << 3 << 0 << true << true;
    // Unlike open and close, which end when the save is cancelled, exit puts the question again,
    // so the script needs a further answer.
    QTest::newRow("exit, yes, save dialog cancelled, then no")
        << "exit" << "Y X N" << "question save question" << kept << 3 << 3 << 2 << true << false;
    QTest::newRow("exit, yes, save dialog cancelled, then saved")
        << "exit" << "Y X Y S" << "question save question save" << kept << 3 << 3 << 0 << true << true;
    QTest::newRow("exit, yes, save failed, then no")
        << "exit" << "Y F N" << "question save error question" << kept << 3 << 3 << 2 << true << false;
    QTest::newRow("exit, yes, save failed, then saved")
        << "exit" << "Y F Y S" << "question save error question save" << kept << 3 << 3 << 0 << true
        << true;
    // clang-format on
}

void SaveQuestionTest::answers() {
    QFETCH(QString, command);
    QFETCH(QString, script);
    QFETCH(QString, shown);
    QFETCH(QString, firstDate);
    QFETCH(int, rowCount);
    QFETCH(int, usedRows);
    QFETCH(int, changeCount);
    QFETCH(bool, commandsEnabled);
    QFETCH(bool, saved);
    // Declared before the window, so the folder is destroyed, and its files removed, after the
    // window is gone.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFileBytes(dir.filePath(QStringLiteral("other.csv")), QByteArray("x,y,z\r\n"));
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    // Makes the unsaved log that the rows start from: a dated entry and one with a blank date,
    // which gives 3 rows with row 0 and 2 changes.
    w->sbNewItem->click();
    w->sbNewItemND->click();
    // The answers have to be queued before the command, because its dialogs come up while the
    // click is still running.
    Queue(dialogs, script, dir.path());

    if (command == u"open") {
        w->sbFileOpen->click();
    } else if (command == u"close") {
        w->sbLogClose->click();
    } else {
        w->mnPRGEND->Click();
        // The checks below still read the grid and counts through w, so the window object has to
        // outlive this call.
        w->DestroyForm();
    }

    // Compared first, so that a wrong turn in the dialogs is reported before the state it led to.
    QCOMPARE(Shown(dialogs), shown);
    QCOMPARE(dialogs.pendingAnswers(), 0);
    QCOMPARE(dialogs.unanswered(), 0);
    // Exit can ask twice, and both questions must have the same text, caption and style.
    for (const auto& q : dialogs.askedOf(ScriptedDialogs::Kind::Message)) {
        QCOMPARE(q.text, kQuestion);
        QCOMPARE(q.caption, QStringLiteral("保存の確認"));
        // Exit offers Yes and No without Cancel, and no exit row has a C step.
        QCOMPARE(q.style, command == u"exit" ? 0x34 : 0x33);
    }
    QCOMPARE(CellText(*w->SG1, 0, 1), firstDate);
    QCOMPARE(w->SG1->RowCount(), rowCount);
    QCOMPARE(w->UsedRows(), usedRows);
    QCOMPARE(w->ChangeCount(), changeCount);
    QCOMPARE(FileCommandsEnabled(*w), commandsEnabled);
    const QString log = dir.filePath(QStringLiteral("log.csv"));
    // Both entries are expected, blank cells written as a quoted space. In the failed-save rows
    // the target was in the nowhere folder, so log.csv must not exist.
    if (saved)
        QCOMPARE(ReadFileBytes(log),
                 QByteArray("\"2001/05/12 9:05:33\",\" \",\" \"\r\n\" \",\" \",\" \"\r\n"));
    else
        QVERIFY(!QFile::exists(log));
}

QTEST_MAIN(SaveQuestionTest)
#include "tst_savequestion.moc"
