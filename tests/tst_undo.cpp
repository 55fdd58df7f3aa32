// Undo and redo through the main window: every change to the log taken back and done
// again with the keys and the grid's menu, the rows it leaves byte for byte, where the
// current cell goes, and whether opening, closing or exit then asks about saving.

#include "AccessibilityEvents.h"
#include "ScratchFolderTest.h"
#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// The log opened by most cases, and its rows as the grid holds them.
const QByteArray kLogFile("\"2001/05/12 9:05:33\",a,\x89\xEF\x8B\x63\r\n"
                          "\" \",b,\" \"\r\n"
                          "\" \",c,\" \"\r\n");
const QByteArray kRowA("2001/05/12 9:05:33|a|\x89\xEF\x8B\x63");
const QByteArray kRowB(" |b| ");
const QByteArray kRowC(" |c| ");
const QByteArray kOpened = kRowA + ';' + kRowB + ';' + kRowC;
const QByteArray kStamp("2001/05/12 9:05:33");

// The log's rows: each row's cells joined by '|', rows by ';'.
QByteArray Rows(const TStringGrid& grid) {
    QByteArrayList rows;
    for (int r = 1; r < grid.RowCount(); ++r) {
        QByteArrayList cells;
        for (int c = 0; c < grid.ColCount(); ++c) {
            const std::string_view cell = grid.Cell(c, r);
            cells << QByteArray(cell.data(), static_cast<qsizetype>(cell.size()));
        }
        rows << cells.join('|');
    }
    return rows.join(';');
}

void Open(TFmMein& w, ScriptedDialogs& dialogs, const QString& path) {
    dialogs.AnswerFile(path);
    w.sbFileOpen->click();
}

// Keys typed into the grid, or into its editor once open (see TypeKeys), then Enter.
void TypeInto(TStringGrid& grid, const QString& keys) {
    TypeKeys(grid, keys + u'.');
}

// The user's part, step by step (separated by blanks):
//   N, n  stamped, unstamped new entry     I, D  insert, delete row (menu)
//   R<r>  current row r                     M<f><t>  drag row f onto row t
//   T<r><keys>  type keys into row r's Log cell (see TypeInto), then Enter
//   S  date editor on the current row: 1999/12/31 23:59:59, OK
//   W  save to saved.csv
//   Z  Ctrl+Z   Y  Ctrl+Y   X  Ctrl+Shift+Z   u  「元に戻す」   r  「やり直し」
void Play(TFmMein& w, ScriptedDialogs& dialogs, const QString& script, const QString& folder) {
    TStringGrid& grid = *w.SG1;
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        const QString rest = step.mid(1);
        switch (step.at(0).unicode()) {
        case 'N':
            w.sbNewItem->click();
            break;
        case 'n':
            w.sbNewItemND->click();
            break;
        case 'I':
            w.pmRowAdd->Click();
            break;
        case 'D':
            w.pmRowDel->Click();
            break;
        case 'R':
            grid.SetRow(rest.toInt());
            break;
        case 'M':
            DragRow(grid, rest.left(1).toInt(), rest.mid(1).toInt());
            break;
        case 'T':
            grid.SetCol(1);
            grid.SetRow(rest.left(1).toInt());
            grid.setFocus();
            TypeInto(grid, rest.mid(1));
            break;
        case 'S':
            AnswerDateEdit(dialogs, QStringLiteral("1999/12/31"), QStringLiteral("23:59:59"));
            w.pmDateEdit->Click();
            break;
        case 'W':
            dialogs.AnswerFile(folder + QStringLiteral("/saved.csv"));
            w.mnFileSave->Click();
            break;
        case 'Z':
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_Z, Qt::ControlModifier);
            break;
        case 'Y':
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_Y, Qt::ControlModifier);
            break;
        case 'X':
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case 'u':
            w.pmUndo->Click();
            break;
        case 'r':
            w.pmRedo->Click();
            break;
        default:
            qFatal("unknown step");
        }
    }
}

int QuestionsAtExit(TFmMein& w, ScriptedDialogs& dialogs) {
    dialogs.clear();
    w.mnPRGEND->Click();
    w.DestroyForm();
    return static_cast<int>(dialogs.askedOf(ScriptedDialogs::Kind::Message).size());
}

} // namespace

// Each function works in a folder of its own that holds the log above as log.csv.
class UndoTest : public ScratchFolderTest {
    Q_OBJECT
    QString Log() const { return Path(QStringLiteral("log.csv")); }
private slots:
    void init() {
        QVERIFY(MakeScratchFolder());
        WriteFileBytes(Log(), kLogFile);
    }
    void changesUndoneAndRedone_data();
    void changesUndoneAndRedone();
    void menuItemsFollowHistory();
    void keysBelongToEditorWhileOpen();
    void rightClickMenuUndoes();
    void readerHearsUndoneDelete();
    void boundOfSteps();
    void boundOfBytes();
    void millionEntriesDeleteUndone();
    void saveWhileEditingThenUndo();
};

void UndoTest::changesUndoneAndRedone_data() {
    QTest::addColumn<bool>("opened"); // the log above, or the empty start
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<int>("usedRows");
    QTest::addColumn<QString>("current"); // "col,row"
    QTest::addColumn<bool>("commands");   // the file commands enabled
    QTest::addColumn<bool>("asks");       // exit asks about saving

    const QByteArray a = kRowA, b = kRowB, c = kRowC;
    const QByteArray entry = kStamp + "||";
    // clang-format off
    QTest::newRow("delete, Ctrl+Z")
        << true << "R2 D Z" << kOpened << 4 << "1,2" << true << false;
    QTest::newRow("delete, Ctrl+Z, Ctrl+Y")
        << true << "R2 D Z Y" << a + ';' + c << 3 << "1,2" << true << true;
    QTest::newRow("delete, Ctrl+Z, Ctrl+Shift+Z")
        << true << "R2 D Z X" << a + ';' + c << 3 << "1,2" << true << true;
    QTest::newRow("delete last row, undone, redone")
        << true << "R3 D Z Y" << a + ';' + b << 3 << "1,2" << true << true;
    QTest::newRow("delete, menu undo")
        << true << "R2 D u" << kOpened << 4 << "1,2" << true << false;
    QTest::newRow("delete, menu undo, menu redo")
        << true << "R2 D u r" << a + ';' + c << 3 << "1,2" << true << true;
    QTest::newRow("insert, undone")
        << true << "R2 I Z" << kOpened << 4 << "1,2" << true << false;
    QTest::newRow("insert, undone, redone")
        << true << "R2 I Z Y" << a + ";||;" + b + ';' + c << 5 << "1,2" << true << true;
    QTest::newRow("new entry, undone")
        << true << "R1 N Z" << kOpened << 4 << "1,3" << true << false;
    QTest::newRow("unstamped entry, undone, redone")
        << true << "R1 n Z Y" << kOpened + "; ||" << 5 << "1,4" << true << true;
    QTest::newRow("edit, undone")
        << true << "T2x Z" << kOpened << 4 << "1,2" << true << false;
    QTest::newRow("edit, undone, redone")
        << true << "T2x Z Y" << a + "; |x| ;" + c << 4 << "1,2" << true << true;
    QTest::newRow("edit of three keys is one step")
        << true << "T2xyz Z" << kOpened << 4 << "1,2" << true << false;
    QTest::newRow("drag, undone")
        << true << "M13 Z" << kOpened << 4 << "1,1" << true << false;
    QTest::newRow("drag, undone, redone")
        << true << "M13 Z Y" << b + ';' + c + ';' + a << 4 << "1,3" << true << true;
    QTest::newRow("date edit, undone")
        << true << "R2 S Z" << kOpened << 4 << "1,2" << true << false;
    QTest::newRow("date edit, undone, redone")
        << true << "R2 S Z Y" << a + ";1999/12/31 23:59:59|b| ;" + c << 4 << "1,2" << true << true;
    QTest::newRow("four changes undone")
        << true << "R2 D N T1x M13 Z Z Z Z" << kOpened << 4 << "1,2" << true << false;
    QTest::newRow("four changes undone and redone")
        << true << "R2 D N T1x M13 Z Z Z Z Y Y Y Y"
        << c + ';' + entry + ";2001/05/12 9:05:33|x|\x89\xEF\x8B\x63" << 4 << "1,3" << true << true;
    QTest::newRow("new change drops redo")
        << true << "R2 D Z I Y" << a + ";||;" + b + ';' + c << 5 << "1,2" << true << true;
    QTest::newRow("undo past a save")
        << true << "R2 D W Z" << kOpened << 4 << "1,2" << true << true;
    QTest::newRow("undo past a save, redo back to it")
        << true << "R2 D W Z Y" << a + ';' + c << 3 << "1,2" << true << false;
    QTest::newRow("saved state dropped with the redo steps")
        << true << "R2 D W Z I Z" << kOpened << 4 << "1,2" << true << true;
    QTest::newRow("undo beyond the first step does nothing")
        << true << "R2 D Z Z u" << kOpened << 4 << "1,2" << true << false;
    QTest::newRow("typed and taken back in the editor: no step, still asks")
        << true << "T2!>x< Z" << kOpened << 4 << "1,2" << true << true;
    QTest::newRow("empty start: entry and its text undone")
        << false << "N T1x Z u" << QByteArray("||") << 1 << "1,1" << false << false;
    QTest::newRow("empty start: entry undone, redone")
        << false << "N Z Y" << entry << 2 << "1,1" << true << true;
    QTest::newRow("empty start: placeholder text kept by the entry, entry undone")
        << false << "T1x N Z" << QByteArray("|x|") << 1 << "1,1" << false << true;
    QTest::newRow("empty start: placeholder text and entry undone")
        << false << "T1x N Z Z" << QByteArray("||") << 1 << "1,1" << false << false;
    QTest::newRow("empty start: placeholder text and entry redone")
        << false << "T1x N Z Z Y Y" << QByteArray(kStamp + "|x|") << 2 << "1,1" << true << true;
    QTest::newRow("empty start: stamp on the placeholder undone")
        << false << "S Z" << QByteArray("||") << 1 << "1,1" << false << false;
    // clang-format on
}

void UndoTest::changesUndoneAndRedone() {
    QFETCH(bool, opened);
    QFETCH(QString, script);
    QFETCH(QByteArray, rows);
    QFETCH(int, usedRows);
    QFETCH(QString, current);
    QFETCH(bool, commands);
    QFETCH(bool, asks);
    ScriptedDialogs dialogs;
    auto w = FocusedWindow();
    if (opened)
        Open(*w, dialogs, Log());

    Play(*w, dialogs, script, Folder());

    QCOMPARE(Rows(*w->SG1), rows);
    QCOMPARE(w->UsedRows(), usedRows);
    QCOMPARE(w->SG1->RowCount(), std::max(2, usedRows));
    QCOMPARE(QStringLiteral("%1,%2").arg(w->SG1->Col()).arg(w->SG1->Row()), current);
    QVERIFY(!w->SG1->CellRect(w->SG1->Col(), w->SG1->Row()).isEmpty());
    QCOMPARE(FileCommandsEnabled(*w), commands);
    QCOMPARE(dialogs.pendingAnswers(), 0);
    QCOMPARE(QuestionsAtExit(*w, dialogs), asks ? 1 : 0);
}

void UndoTest::menuItemsFollowHistory() {
    ScriptedDialogs dialogs;
    auto w = FocusedWindow();

    QStringList captions;
    for (QAction* action : w->PopupMenu1->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(captions, (QStringList{"行挿入", "行削除", "デート編集", "-", "元に戻す", "やり直し",
                                    "-", "検索", "次の競合"}));
    auto state = [&] {
        return QStringLiteral("%1%2")
            .arg(w->pmUndo->Enabled() ? 'U' : '-')
            .arg(w->pmRedo->Enabled() ? 'R' : '-');
    };
    QCOMPARE(state(), QStringLiteral("--"));
    w->sbNewItem->click();
    QCOMPARE(state(), QStringLiteral("U-"));
    QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(state(), QStringLiteral("-R"));
    QTest::keyClick(w->SG1, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(state(), QStringLiteral("U-"));
    // Opening starts a new history.
    dialogs.AnswerMessage(mb::IDNO);
    Open(*w, dialogs, Log());
    QCOMPARE(state(), QStringLiteral("--"));
    w->SG1->SetRow(2);
    w->pmRowDel->Click();
    w->pmRowDel->Click();
    QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(state(), QStringLiteral("UR"));
    // A new change leaves nothing to redo.
    w->pmRowAdd->Click();
    QCOMPARE(state(), QStringLiteral("U-"));
    // Saving keeps the history; closing starts a new one.
    dialogs.AnswerFile(Path(QStringLiteral("saved.csv")));
    w->mnFileSave->Click();
    QCOMPARE(state(), QStringLiteral("U-"));
    w->sbLogClose->click();
    QCOMPARE(state(), QStringLiteral("--"));
    QCOMPARE(dialogs.pendingAnswers(), 0);
}

void UndoTest::keysBelongToEditorWhileOpen() {
    ScriptedDialogs dialogs;
    auto w = FocusedWindow();
    Open(*w, dialogs, Log());
    w->SG1->SetRow(2);
    w->pmRowDel->Click();
    w->SG1->setFocus();
    QTest::keyClicks(w->SG1, QStringLiteral("x"));
    QVERIFY(w->SG1->EditorOpen());
    QCOMPARE(w->SG1->Editor()->text(), QStringLiteral("x"));
    // The line editor takes its own typing back; the deleted row stays deleted.
    QTest::keyClick(w->SG1->Editor(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(w->SG1->EditorOpen());
    QCOMPARE(w->SG1->Editor()->text(), QStringLiteral("c"));
    QCOMPARE(Rows(*w->SG1), kRowA + ';' + kRowC);
    QTest::keyClick(w->SG1->Editor(), Qt::Key_Return);
    QVERIFY(!w->SG1->EditorOpen());
    // Closed, the keys are the log's again. The edit ended where it began: no step.
    QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Rows(*w->SG1), kOpened);
    QCOMPARE(QuestionsAtExit(*w, dialogs), 0);
}

void UndoTest::rightClickMenuUndoes() {
    ScriptedDialogs dialogs;
    auto w = FocusedWindow();
    Open(*w, dialogs, Log());
    w->SG1->SetRow(1);
    w->pmRowDel->Click();
    auto choose = [&](TMenuItem* item) {
        QTest::mouseClick(w->SG1->viewport(), Qt::RightButton, {}, w->SG1->CellRect(1, 1).center());
        QMenu* menu = w->PopupMenu1;
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        if (menu->isVisible())
            menu->hide();
    };
    // Disabled, 「やり直し」 does nothing.
    choose(w->pmRedo);
    QCOMPARE(Rows(*w->SG1), kRowB + ';' + kRowC);
    choose(w->pmUndo);
    QCOMPARE(Rows(*w->SG1), kOpened);
    QCOMPARE(w->SG1->Row(), 1);
    choose(w->pmRedo);
    QCOMPARE(Rows(*w->SG1), kRowB + ';' + kRowC);
    QCOMPARE(QuestionsAtExit(*w, dialogs), 1);
}

void UndoTest::readerHearsUndoneDelete() {
    ScriptedDialogs dialogs;
    auto w = FocusedWindow();
    Open(*w, dialogs, Log());
    w->SG1->SetRow(3);
    w->pmRowDel->Click();
    QCOMPARE(w->SG1->Row(), 2);
    AccessibilityEvents recorded;
    QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
    // The row comes back at the end of the table, and the focus moves onto it (table
    // rows count from the first entry).
    QStringList changes;
    for (const auto& event : recorded.of(QAccessible::TableModelChanged))
        changes << QStringLiteral("%1 %2-%3")
                       .arg(event.modelChange)
                       .arg(event.firstRow)
                       .arg(event.lastRow);
    QVERIFY2(changes.contains(
                 QStringLiteral("%1 2-2").arg(QAccessibleTableModelChangeEvent::RowsInserted)),
             qPrintable(changes.join(u',')));
    QStringList focused;
    for (const auto& event : recorded.of(QAccessible::Focus))
        focused << QStringLiteral("%1:%2").arg(event.row).arg(event.col);
    QCOMPARE(focused, QStringList{QStringLiteral("2:1")});
}

// 10,000 steps are kept: the oldest one beyond goes, and with it the opened state.
void UndoTest::boundOfSteps() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    Open(*w, dialogs, Log());
    w->SG1->SetRow(3);
    for (int i = 0; i < 10001; ++i)
        w->pmRowAdd->Click();
    QCOMPARE(w->UsedRows(), 10005);
    QCOMPARE(w->History().UndoCount(), size_t(10000));
    for (int i = 0; i < 10000; ++i)
        w->pmUndo->Click();
    QVERIFY(!w->pmUndo->Enabled());
    QCOMPARE(Rows(*w->SG1), kRowA + ';' + kRowB + ";||;" + kRowC);
    QCOMPARE(QuestionsAtExit(*w, dialogs), 1);
}

// 64 MiB held: two deleted rows of 33 MiB each are more, so only the last comes back.
void UndoTest::boundOfBytes() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    Open(*w, dialogs, Log());
    const std::string big(33u << 20, 'x');
    // Written straight into the cells: only the bound is under test.
    w->SG1->SetCell(2, 1, big);
    w->SG1->SetCell(2, 2, big);
    w->SG1->SetRow(1);
    w->pmRowDel->Click();
    QCOMPARE(w->History().UndoCount(), size_t(1));
    w->pmRowDel->Click();
    QCOMPARE(w->History().UndoCount(), size_t(1));
    QVERIFY(w->History().HeldBytes() > (size_t(33) << 20));
    QVERIFY(w->History().HeldBytes() <= (size_t(64) << 20));
    w->pmUndo->Click();
    QVERIFY(!w->pmUndo->Enabled());
    QCOMPARE(w->SG1->RowCount(), 3);
    QCOMPARE(w->SG1->Cell(1, 1), std::string_view("b"));
    QCOMPARE(w->SG1->Cell(2, 1).size(), big.size());
    QCOMPARE(QuestionsAtExit(*w, dialogs), 1);
}

void UndoTest::millionEntriesDeleteUndone() {
    const QString log = Path(QStringLiteral("million.csv"));
    QByteArray file;
    file.reserve(24 << 20);
    for (int i = 1; i <= 1000000; ++i)
        file += "\"2001/05/12 9:05:33\",e" + QByteArray::number(i) + ",\" \"\r\n";
    WriteFileBytes(log, file);
    ScriptedDialogs dialogs;
    auto w = FocusedWindow();
    Open(*w, dialogs, log);
    QCOMPARE(w->UsedRows(), 1000001);
    w->SG1->SetRow(500000);
    w->pmRowDel->Click();
    QCOMPARE(w->SG1->Cell(1, 500000), std::string_view("e500001"));
    w->SG1->SetRow(999999);
    QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->SG1->Row(), 500000);
    QVERIFY(!w->SG1->CellRect(1, 500000).isEmpty());
    QCOMPARE(w->SG1->Cell(1, 500000), std::string_view("e500000"));
    const QString saved = Path(QStringLiteral("saved.csv"));
    dialogs.AnswerFile(saved);
    w->mnFileSave->Click();
    QVERIFY(ReadFileBytes(saved) == file);
    QCOMPARE(QuestionsAtExit(*w, dialogs), 0);
}

// A save while a cell is being edited keeps what was typed so far; undoing the edit
// afterwards takes the log away from the saved file, so exit asks, and redo comes back
// to it.
void UndoTest::saveWhileEditingThenUndo() {
    ScriptedDialogs dialogs;
    auto w = FocusedWindow();
    Open(*w, dialogs, Log());
    w->SG1->SetRow(2);
    TypeKeys(*w->SG1, QStringLiteral("!>Q"));
    QVERIFY(w->SG1->EditorOpen());
    dialogs.AnswerFile(Log());
    w->sbFileSave->click();
    QCOMPARE(ReadFileBytes(Log()), QByteArray("\"2001/05/12 9:05:33\",a,\x89\xEF\x8B\x63\r\n"
                                              "\" \",bQ,\" \"\r\n"
                                              "\" \",c,\" \"\r\n"));
    TypeKeys(*w->SG1, QStringLiteral("R."));
    QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Rows(*w->SG1), kRowA + "; |bQ| ;" + kRowC);
    QVERIFY(w->ChangeCount() == 0);
    QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Rows(*w->SG1), kOpened);
    QVERIFY(w->ChangeCount() > 0);
    QTest::keyClick(w->SG1, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(QuestionsAtExit(*w, dialogs), 0);
}

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
