// New entries, inserted, deleted and dragged rows, in-place edits and the stamp editor,
// through the main window: the rows they leave, the current cell, and what they count.

#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "editing/UnDateEdit.h"
#include "platform/widgets/MaskEdit.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the grid below its header as one string, cells parted by '|' and rows by ';'. An
// unstamped entry "a" reads " |a|", with the blank of its stamp in front, while a row that was
// never an entry reads "||". The difference tells the two apart in the tables below.
QString Rows(const TStringGrid& grid) {
    QStringList rows;
    for (int r = 1; r < grid.RowCount(); ++r)
        rows << CellText(grid, 0, r) + u'|' + CellText(grid, 1, r) + u'|' + CellText(grid, 2, r);
    return rows.join(u';');
}

// A log whose entries are named a, b, c... in their Log cells, with unstamped dates.
void AddEntries(TFmMein& w, int count) {
    // UsedRows() includes the header, so after the click UsedRows() - 1 is the new entry's row. On
    // an empty log the first entry takes the blank row, giving rows 1, 2, 3 for a, b, c. A count
    // of 0 leaves the log empty, and each entry adds one change.
    for (int i = 0; i < count; ++i) {
        w.sbNewItemND->click();
        SetCellText(*w.SG1, 1, w.UsedRows() - 1, QString(QChar(u'a' + i)));
    }
}

// The result is in the viewport's coordinates, so mouse events must be sent to the viewport. The
// cell has to be scrolled into view for its centre to mean anything.
QPoint CellCenter(const TStringGrid& grid, int col, int row) {
    return grid.CellRect(col, row).center();
}

} // namespace

// An empty log still shows one blank row: RowCount() is 2 while UsedRows() is 1. Text typed there
// is kept but does not make an entry; a new entry or a stamp does that. Much of what is checked
// here depends on this difference. Each test builds its own window, whose clock stands at
// 2001/05/12 9:05:33 unless it is given another time.
class EntriesTest : public QObject {
    Q_OBJECT
private slots:
    void stampedEntryOnEmptyLogTakesPlaceholderRow();
    void placeholderTextIsSavedWithFirstEntry_data();
    void placeholderTextIsSavedWithFirstEntry();
    void entryOnFilledLogBecomesLastRow();
    void unstampedAndMidnightStamps_data();
    void unstampedAndMidnightStamps();
    void insertAndDelete_data();
    void insertAndDelete();
    void draggedRowCountsOnlyRealMoves();
    void typingCountsEveryChangedReport_data();
    void typingCountsEveryChangedReport();
    void entryAfterTypingEnablesCommands();
    void refusedCharacterCountsNothing();
    void dateEditOnPlaceholderRow();
    void dateEditWithPendingChanges();
    void dateEditRejectsWord();
};

void EntriesTest::stampedEntryOnEmptyLogTakesPlaceholderRow() {
    auto w = MakeTestWindow();
    // Text is put into the blank row first, to show that the new entry fills in the stamp and
    // leaves the other two cells alone.
    SetCellText(*w->SG1, 1, 1, QStringLiteral("typed before"));
    SetCellText(*w->SG1, 2, 1, QStringLiteral("メモ"));
    w->sbNewItem->click();
    QCOMPARE(Rows(*w->SG1), QStringLiteral("2001/05/12 9:05:33|typed before|メモ"));
    // The row count does not grow, since the entry used the row that was already there; only
    // UsedRows() goes from 1 to 2.
    QCOMPARE(w->SG1->RowCount(), 2);
    QCOMPARE(w->UsedRows(), 2);
    QCOMPARE(w->SG1->Col(), 1);
    QCOMPARE(w->SG1->Row(), 1);
    // The entry is the one counted change; the cells set directly add none.
    QCOMPARE(w->ChangeCount(), 1);
    QVERIFY(FileCommandsEnabled(*w));
}

void EntriesTest::placeholderTextIsSavedWithFirstEntry_data() {
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<bool>("editorOpen"); // still editing the Log cell at the new entry
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QByteArray>("saved");
    // Cells with a blank inside are quoted, the stamp among them, while ab and the memo are
    // written bare. The memo is in Shift-JIS.
    QTest::newRow("stamped, typing ended")
        << true << false << QStringLiteral("2001/05/12 9:05:33|ab|会議")
        << QByteArray("\"2001/05/12 9:05:33\",ab,\x89\xEF\x8B\x63\r\n");
    QTest::newRow("unstamped, still typing") << false << true << QStringLiteral(" |ab|会議")
                                             << QByteArray("\" \",ab,\x89\xEF\x8B\x63\r\n");
}

void EntriesTest::placeholderTextIsSavedWithFirstEntry() {
    QFETCH(bool, stamped);
    QFETCH(bool, editorOpen);
    QFETCH(QString, rows);
    QFETCH(QByteArray, saved);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    // The memo is set without typing, the Log cell by real keys, so both ways of filling the blank
    // row must reach the saved file.
    SetCellText(*w->SG1, 2, 1, QStringLiteral("会議"));
    w->SG1->setFocus();
    QTest::keyClicks(w->SG1, QStringLiteral("a"));
    QTest::keyClicks(w->SG1->Editor(), QStringLiteral("b"));
    if (!editorOpen)
        QTest::keyClick(w->SG1->Editor(), Qt::Key_Return);
    // A real mouse click is used because it goes through the same press and release as a user's.
    // With the editor open it must neither close the edit nor lose what was typed.
    QTest::mouseClick(stamped ? w->sbNewItem : w->sbNewItemND, Qt::LeftButton);
    QCOMPARE(w->SG1->EditorOpen(), editorOpen);
    QCOMPARE(Rows(*w->SG1), rows);
    QCOMPARE(w->UsedRows(), 2);
    // The edits came first, so the entry leaves the save commands off; the exit question
    // saves.
    dialogs.AnswerMessage(mb::IDYES);
    dialogs.AnswerFile(dir.filePath(QStringLiteral("first.csv")));
    w->mnPRGEND->Click();
    w->DestroyForm();
    // Read only after the exit has asked its question and the form is gone. An open edit has to be
    // in the file as well: the cell already holds the letters while they are being typed.
    QCOMPARE(ReadFileBytes(dir.filePath(QStringLiteral("first.csv"))), saved);
}

void EntriesTest::entryOnFilledLogBecomesLastRow() {
    auto w = MakeTestWindow();
    AddEntries(*w, 20);
    // The current row is moved to the top, so that an entry placed after the current row instead
    // of at the end would be noticed.
    w->SG1->SetRow(1);
    w->sbNewItem->click();
    // The header, the twenty entries and the new one make 22 rows, and the new entry is in row 21.
    // The change count is 21 because the header is not an entry.
    QCOMPARE(w->SG1->RowCount(), 22);
    QCOMPARE(w->UsedRows(), 22);
    QCOMPARE(CellText(*w->SG1, 0, 21), QStringLiteral("2001/05/12 9:05:33"));
    QCOMPARE(CellText(*w->SG1, 1, 21), QString());
    QCOMPARE(w->SG1->Row(), 21);
    QCOMPARE(w->SG1->Col(), 1);
    // Scrolled into view.
    QVERIFY(!w->SG1->CellRect(1, 21).isEmpty());
    QCOMPARE(w->ChangeCount(), 21);
}

void EntriesTest::unstampedAndMidnightStamps_data() {
    QTest::addColumn<bool>("stamped");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("stamp");
    // The clock values do not matter here: an entry without a stamp gets a single blank whatever
    // the time.
    QTest::newRow("unstamped") << false << 9 << 5 << " ";
    // At exactly midnight the stamp is the date alone. One second later the time appears in full,
    // as the next row shows.
    QTest::newRow("midnight") << true << 0 << 0 << "2001/05/12";
    QTest::newRow("a second past midnight") << true << 0 << 1 << "2001/05/12 0:00:01";
}

void EntriesTest::unstampedAndMidnightStamps() {
    QFETCH(bool, stamped);
    QFETCH(int, hour);
    QFETCH(int, second);
    QFETCH(QString, stamp);
    auto w = MakeTestWindow({2001, 5, 12, hour, 0, second});
    (stamped ? w->sbNewItem : w->sbNewItemND)->click();
    QCOMPARE(CellText(*w->SG1, 0, 1), stamp);
}

void EntriesTest::insertAndDelete_data() {
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("currentRow");
    // How much the command adds to the change count. Here 0 also means that the command did
    // nothing, and the test derives the expected number of rows from it.
    QTest::addColumn<int>("counted");
    QTest::newRow("insert, empty log") << true << 0 << 1 << "||" << 1 << 0;
    // With a single entry, insert does nothing and counts nothing, just as on an empty log. From
    // the three-entry cases on it puts a blank row at the current position and moves that row and
    // those below it down by one.
    QTest::newRow("insert, one entry") << true << 1 << 1 << " |a|" << 1 << 0;
    QTest::newRow("insert, first row") << true << 3 << 1 << "||; |a|; |b|; |c|" << 1 << 1;
    QTest::newRow("insert, middle row") << true << 3 << 2 << " |a|;||; |b|; |c|" << 2 << 1;
    QTest::newRow("insert, last row") << true << 3 << 3 << " |a|; |b|;||; |c|" << 3 << 1;
    QTest::newRow("delete, empty log") << false << 0 << 1 << "||" << 1 << 0;
    // The only entry cannot be deleted; it stays, and nothing is counted.
    QTest::newRow("delete, one entry") << false << 1 << 1 << " |a|" << 1 << 0;
    QTest::newRow("delete, first row") << false << 3 << 1 << " |b|; |c|" << 1 << 1;
    QTest::newRow("delete, middle row") << false << 3 << 2 << " |a|; |c|" << 2 << 1;
    // Deleting row 3 of 3 leaves no row at that position, so the current row moves up to 2. In the
    // two cases before it the following entry moves into the gap and the position stays.
    QTest::newRow("delete, last row") << false << 3 << 3 << " |a|; |b|" << 2 << 1;
}

void EntriesTest::insertAndDelete() {
    QFETCH(bool, insert);
    QFETCH(int, entries);
    QFETCH(int, row);
    QFETCH(QString, rows);
    QFETCH(int, currentRow);
    QFETCH(int, counted);
    auto w = MakeTestWindow();
    AddEntries(*w, entries);
    w->SG1->SetRow(row);
    // Taken after the entries are added, because each of them has already counted as a change.
    const int before = w->ChangeCount();
    const int usedBefore = w->UsedRows();
    (insert ? w->pmRowAdd : w->pmRowDel)->Click();
    QCOMPARE(Rows(*w->SG1), rows);
    QCOMPARE(w->SG1->Row(), currentRow);
    QCOMPARE(w->ChangeCount() - before, counted);
    // With three entries UsedRows() is 4, so an insert must give 5 and a delete 3. Where nothing
    // was counted it must stay as it was.
    const int expectedUsed = counted == 0 ? usedBefore : usedBefore + (insert ? 1 : -1);
    QCOMPARE(w->UsedRows(), expectedUsed);
    // The grid does not go below two rows: with an empty log UsedRows() is 1, but the header and
    // the blank row remain.
    QCOMPARE(w->SG1->RowCount(), std::max(2, expectedUsed));
    // The header still has its title, so moving the rows has not touched row 0.
    QCOMPARE(CellText(*w->SG1, 1, 0), QStringLiteral("ログ"));
}

void EntriesTest::draggedRowCountsOnlyRealMoves() {
    auto w = MakeTestWindow();
    AddEntries(*w, 3);
    const int before = w->ChangeCount();
    // Rows are dragged by their stamp column. This first drag ends in the cell where it began, so
    // it moves nothing and must not count.
    QTest::mousePress(w->SG1->viewport(), Qt::LeftButton, {}, CellCenter(*w->SG1, 0, 1));
    QTest::mouseMove(w->SG1->viewport(), CellCenter(*w->SG1, 0, 1));
    QTest::mouseRelease(w->SG1->viewport(), Qt::LeftButton, {}, CellCenter(*w->SG1, 0, 1));
    QCOMPARE(w->ChangeCount(), before);
    QTest::mousePress(w->SG1->viewport(), Qt::LeftButton, {}, CellCenter(*w->SG1, 0, 1));
    // Dropping row 1 on row 3 moves b and c up by one and puts a last. It counts as one change,
    // however many rows it passes.
    QTest::mouseMove(w->SG1->viewport(), CellCenter(*w->SG1, 0, 3));
    QTest::mouseRelease(w->SG1->viewport(), Qt::LeftButton, {}, CellCenter(*w->SG1, 0, 3));
    QCOMPARE(Rows(*w->SG1), QStringLiteral(" |b|; |c|; |a|"));
    QCOMPARE(w->ChangeCount(), before + 1);
    // The same drag upwards brings back the first order, yet it counts again: moves are counted,
    // not differences from an earlier state.
    QTest::mousePress(w->SG1->viewport(), Qt::LeftButton, {}, CellCenter(*w->SG1, 0, 3));
    QTest::mouseMove(w->SG1->viewport(), CellCenter(*w->SG1, 0, 1));
    QTest::mouseRelease(w->SG1->viewport(), Qt::LeftButton, {}, CellCenter(*w->SG1, 0, 1));
    QCOMPARE(Rows(*w->SG1), QStringLiteral(" |a|; |b|; |c|"));
    QCOMPARE(w->ChangeCount(), before + 2);
    QVERIFY(FileCommandsEnabled(*w));
}

void EntriesTest::typingCountsEveryChangedReport_data() {
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>(
        "keys"); // letters typed; '<' Backspace, '>' End, '^' Home, '~' Delete, '!' F2, '.' Enter
    QTest::addColumn<QString>("result");
    // The numbers below fit one rule: a key that changes the text counts when the result differs
    // from the text at the start of the edit, and Enter counts once more if it still differs.
    QTest::addColumn<int>("counted");
    // Each of the three letters leaves a text other than the empty start, which gives 3, and Enter
    // on "abc" makes it 4.
    QTest::newRow("three characters then leave") << ""
                                                 << "abc."
                                                 << "abc" << 4;
    // The letter counts. Backspace returns to the empty start and adds nothing, and neither does
    // Enter.
    QTest::newRow("one typed and deleted") << ""
                                           << "a<."
                                           << "" << 1;
    // The blank at the end is a real difference: one for typing it and one for Enter.
    QTest::newRow("trailing blank") << "abc"
                                    << "!> ."
                                    << "abc " << 2;
    QTest::newRow("trailing blank taken back") << "abc"
                                               << "!> <."
                                               << "abc" << 1;
    // Delete leaves "bc" and the new letter "Abc". Both differ from "abc", and so does the text at
    // Enter, giving 3; the comparison therefore respects case.
    QTest::newRow("case of a letter") << "abc"
                                      << "!^~A."
                                      << "Abc" << 3;
    QTest::newRow("opened and closed") << "abc"
                                       << "!."
                                       << "abc" << 0;
}

void EntriesTest::typingCountsEveryChangedReport() {
    QFETCH(QString, initial);
    QFETCH(QString, keys);
    QFETCH(QString, result);
    QFETCH(int, counted);
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    SetCellText(*w->SG1, 1, 1, initial);
    w->SG1->setFocus();
    // Taken after the entry is made, which itself counts as a change.
    const int before = w->ChangeCount();
    TypeKeys(*w->SG1, keys);
    // The key strings end with '.', so the edit must be over by now and its last report included.
    QVERIFY(!w->SG1->EditorOpen());
    QCOMPARE(CellText(*w->SG1, 1, 1), result);
    QCOMPARE(w->ChangeCount() - before, counted);
}

void EntriesTest::entryAfterTypingEnablesCommands() {
    auto w = MakeTestWindow();
    w->SG1->setFocus();
    QTest::keyClicks(w->SG1, QStringLiteral("abc"));
    QTest::keyClick(w->SG1->Editor(), Qt::Key_Return);
    // Three letters and the end of the edit, as in the first case of the typing table.
    QCOMPARE(w->ChangeCount(), 4);
    // Typing alone makes no entry: there is nothing to save yet.
    QVERIFY(!FileCommandsEnabled(*w));
    // The click turns the typed row into an entry and so gives the log something to save. The
    // entry, insert and delete that follow must not turn the commands off again.
    w->sbNewItem->click();
    QCOMPARE(w->UsedRows(), 2);
    QVERIFY(FileCommandsEnabled(*w));
    w->sbNewItem->click();
    w->pmRowAdd->Click();
    w->pmRowDel->Click();
    QVERIFY(FileCommandsEnabled(*w));
}

void EntriesTest::refusedCharacterCountsNothing() {
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    w->SG1->setFocus();
    QTest::keyClicks(w->SG1, QStringLiteral("a"));
    // Taken while the editor is still open with "a" in it, so only the next key can change the
    // number.
    const int before = w->ChangeCount();
    // The emoji is two UTF-16 units, which keyClicks would send as two separate keys, so the event
    // is built by hand. It has no Shift-JIS form, the encoding in which a new log is saved.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("😀"));
    QCoreApplication::sendEvent(w->SG1->Editor(), &press);
    QCOMPARE(w->ChangeCount(), before);
    QCOMPARE(CellText(*w->SG1, 1, 1), QStringLiteral("a"));
}

void EntriesTest::dateEditOnPlaceholderRow() {
    ScriptedDialogs dialogs;
    dialogs.AnswerModal([](QDialog* d) {
        // The cast is unchecked, so this answer may only be queued for a command whose dialog is a
        // TFmDateEdit. The button is pressed without touching the fields, which start from a row
        // with no stamp.
        static_cast<TFmDateEdit*>(d)->Button1->click();
        return -1;
    });
    auto w = MakeTestWindow();
    w->pmDateEdit->Click();
    // Accepting the untouched dialog writes the blank of an unstamped entry. The blank alone makes
    // the row an entry: UsedRows() goes from 1 to 2.
    QCOMPARE(CellText(*w->SG1, 0, 1), QStringLiteral(" "));
    QCOMPARE(w->ChangeCount(), 1);
    QCOMPARE(w->UsedRows(), 2);
    QCOMPARE(w->SG1->RowCount(), 2);
    QVERIFY(FileCommandsEnabled(*w));
    // The row now counts as an entry: the next one goes below it.
    w->sbNewItemND->click();
    QCOMPARE(w->SG1->RowCount(), 3);
}

void EntriesTest::dateEditWithPendingChanges() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->SG1->setFocus();
    // The letter goes into the blank row and the editor stays open, so the stamp is set in the
    // middle of an edit.
    QTest::keyClicks(w->SG1, QStringLiteral("x"));
    QCOMPARE(w->ChangeCount(), 1);
    AnswerDateEdit(dialogs, QStringLiteral("1999/12/31"), QStringLiteral("23:59:59"));
    w->pmDateEdit->Click();
    QCOMPARE(CellText(*w->SG1, 0, 1), QStringLiteral("1999/12/31 23:59:59"));
    // One change for the letter and one for the command, although the cell was still being edited
    // when the dialog opened.
    QCOMPARE(w->ChangeCount(), 2);
    // The stamp made the typed row an entry: the log can be saved.
    QVERIFY(FileCommandsEnabled(*w));
    // Cancel changes nothing.
    dialogs.AnswerModal([](QDialog* d) {
        static_cast<TFmDateEdit*>(d)->Button2->click();
        return -1;
    });
    w->pmDateEdit->Click();
    QCOMPARE(CellText(*w->SG1, 0, 1), QStringLiteral("1999/12/31 23:59:59"));
    QCOMPARE(w->ChangeCount(), 2);
}

void EntriesTest::dateEditRejectsWord() {
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->sbNewItemND->click();
    // A word in the stamp cell cannot be read as a date. Setting it directly counts nothing, so
    // the 1 at the end comes from the new entry.
    SetCellText(*w->SG1, 0, 1, QStringLiteral("会議"));
    w->pmDateEdit->Click();
    // The stamp is read before the dialog is shown, so a bad one brings the error and no dialog.
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Modal).size(), size_t(0));
    const auto errors = dialogs.askedOf(ScriptedDialogs::Kind::Error);
    QCOMPARE(errors.size(), size_t(1));
    QCOMPARE(errors[0].text, QStringLiteral("'会議' は日付または時刻ではありません."));
    QCOMPARE(w->ChangeCount(), 1);
}

QTEST_MAIN(EntriesTest)
#include "tst_entries.moc"
