// The log grid's widget: the in-place editor and the moments of its events, the
// current cell and the selection, row moving by dragging a Date cell, the context
// menu, what each cell is drawn with, a UTF-8 log's cells typed, pasted and drawn, and
// a million rows.

#include "ScriptedDialogs.h"

#include "platform/Errors.h"
#include "platform/grid/StringGrid.h"
#include "platform/text/Cp932.h"
#include "platform/text/TextCodec.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <map>
#include <memory>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the notice says after the characters a Shift-JIS log left out.
const QString kNotInShiftJis =
    u"はこのログ（Shift-JIS）に保存できません。\n"
    u"保存ダイアログの「文字コード」で UTF-8 を選んで保存すると、入力できるようになります"_s;

// Reads the bytes as code page 932 whatever encoding the grid has, so event lines suit ASCII or
// Shift-JIS cells. Tests that store UTF-8 text compare raw bytes instead.
QString Show(std::string_view bytes) {
    return cp932::ToUnicode(bytes);
}

// Takes the length from the view, so a zero byte does not end the copy and a comparison covers the
// exact stored bytes.
QByteArray Raw(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Records the grid's events in order; a report of the editor's text also records
// what the cell held at that moment.
struct EventLog {
    QStringList lines;

    // Replaces the grid's three handlers. They keep a pointer to this log and a reference to the
    // grid, so both must be alive whenever an event can arrive. Attaching after the set-up steps
    // keeps those steps out of the lines.
    void Attach(TStringGrid& grid) {
        grid.OnGetEditText = [this](int col, int row, std::string& value) {
            lines << QStringLiteral("get %1,%2 %3").arg(col).arg(row).arg(Show(value));
        };
        grid.OnSetEditText = [this, &grid](int col, int row, const std::string& value) {
            // The cell is read inside the handler, so "set 1,1 x cell=x" shows that the grid wrote
            // the cell before it reported. The two texts go into one arg() call because chained
            // calls would take a "%4" inside the typed text for a marker.
            lines << QStringLiteral("set %1,%2 %3 cell=%4")
                         .arg(col)
                         .arg(row)
                         .arg(Show(value), Show(grid.Cell(col, row)));
        };
        grid.OnRowMoved = [this](int from, int to) {
            lines << QStringLiteral("moved %1>%2").arg(from).arg(to);
        };
    }
};

// The log grid as the window lays it out, with four entries "d1 l1 m1" .. "d4 l4 m4".
std::unique_ptr<TStringGrid> MakeGrid() {
    auto grid = std::make_unique<TStringGrid>();
    grid->SetColCount(3);
    grid->SetRowCount(5);
    // A one-pixel line follows each column and row, which gives the rectangles the tests expect:
    // the columns start at 0, 64 + 1 = 65 and 65 + 80 + 1 = 146, and row r starts at 25 * r.
    grid->SetColWidth(0, 64);
    grid->SetColWidth(1, 80);
    grid->SetColWidth(2, 128);
    grid->SetDefaultRowHeight(24);
    grid->SetRowCommaText(0, "Date,Log,Memo");
    for (int r = 1; r <= 4; ++r) {
        grid->SetCell(0, r, "d" + std::to_string(r));
        grid->SetCell(1, r, "l" + std::to_string(r));
        grid->SetCell(2, r, "m" + std::to_string(r));
    }
    // The three columns need 275 pixels and the five rows 125, so every cell is in view without
    // scrolling. The height also limits what millionRows may draw: 200 / 25 = 8 rows.
    grid->resize(320, 200);
    // A child widget counts as visible only when its parents are, so the checks on the editor and
    // its notice need a shown grid.
    grid->show();
    return grid;
}

// The cell must be in view, because CellRect is empty for one that is scrolled away or past the
// last row. The point is in viewport coordinates, where the mouse helpers send their events.
QPoint CellCenter(const TStringGrid& grid, int col, int row) {
    const QRect rect = grid.CellRect(col, row);
    Q_ASSERT(!rect.isEmpty());
    return rect.center();
}

void Click(TStringGrid& grid, int col, int row, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(grid.viewport(), button, Qt::NoModifier, CellCenter(grid, col, row));
}

// Sends a single move and releases at the same point, so the grid must find the target from the
// end point without having seen the rows between.
void Drag(TStringGrid& grid, QPoint from, QPoint to) {
    QTest::mousePress(grid.viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(grid.viewport(), to);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, Qt::NoModifier, to);
}

// A key press carrying text, as the keyboard or an input method delivers it.
void TypeText(QWidget* target, const QString& text) {
    // The key code is unknown on purpose: the receiver has nothing but the text to go by. One
    // event can carry a whole surrogate pair, as for an emoji, which a key code could not express.
    // sendEvent returns after delivery, so the events can live on the stack and the result can be
    // checked at once.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// A row's cells read in the grid's encoding.
QString RowText(const TStringGrid& grid, int row) {
    const auto show = [&grid](int col, int r) {
        return textcodec::ToUnicode(grid.Cell(col, r), grid.Encoding());
    };
    // The bars stay when a cell is empty, so a row with nothing but its first cell filled reads
    // "only||" and not just "only".
    return show(0, row) + u'|' + show(1, row) + u'|' + show(2, row);
}

// Starts at row 1 to leave out the header. Rows are joined by a space, so two swapped rows read as
// "d2|l2|m2 d1|l1|m1".
QString Rows(const TStringGrid& grid) {
    QStringList rows;
    for (int r = 1; r < grid.RowCount(); ++r)
        rows << RowText(grid, r);
    return rows.join(u' ');
}

// The notice shown under the grid's editor, or nothing.
QString Notice(const TStringGrid& grid) {
    // Finds the notice as the first label beneath the editor, so a second label added there could
    // be picked up instead. A missing label and a hidden one both give an empty text. This is also
    // called while the editor is closed, so Editor() must return a widget even then.
    const QLabel* notice = grid.Editor()->findChild<QLabel*>();
    return notice && notice->isVisible() ? notice->text() : QString();
}

// Test data names an action with one of these values and the test's switch carries it out. A new
// value needs its own case there, or the test would go on without doing anything.
enum class Opener { F2, Enter, TypedX, Backspace, ClickCurrent };
enum class Typing { IntoGrid, IntoEditor, Paste };
// DownKey and EnterKey go to the open editor, SetRow and SetCol are calls by the program, and the
// remaining three are mouse clicks elsewhere in the grid.
enum class Leave { DownKey, SetRow, SetCol, ClickOther, RightClick, EnterKey, PressDateCell };

} // namespace

// The enums are column types in the data functions, which QTest handles through the metatype
// system.
Q_DECLARE_METATYPE(Opener)
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(Typing)
Q_DECLARE_METATYPE(TextEncoding)

class StringGridTest : public QObject {
    Q_OBJECT
private slots:
    void editorOpens_data();
    void editorOpens();
    void everyKeystrokeWritesCellThenReports();
    void editorLeavingReportsOnce_data();
    void editorLeavingReportsOnce();
    void programWritingCurrentCellReloadsEditor();
    void settingCurrentValueRaisesNothing();
    void currentCellNeverInDateColumn();
    void keyboardMovesCurrentCell_data();
    void keyboardMovesCurrentCell();
    void shiftArrowsExtendBlock();
    void mouseDragSelectsBlock();
    void rowDragMovesRow_data();
    void rowDragMovesRow();
    void rightClickShowsMenuKeepsCurrentCell();
    void refusedTextChangesNothing_data();
    void refusedTextChangesNothing();
    void refusedCharacterOpensNoEditor_data();
    void refusedCharacterOpensNoEditor();
    void pastedLineFeedIsKept();
    void typedAndPastedCharactersStored_data();
    void typedAndPastedCharactersStored();
    void undecodableBytesKeptWhenUnchanged_data();
    void undecodableBytesKeptWhenUnchanged();
    void editingUndecodableCellShowsWhatItStores_data();
    void editingUndecodableCellShowsWhatItStores();
    void encodingChangeReloadsOpenEditor();
    void controlBytesSurviveEditingNextToJapanese();
    void drawCellGetsCellColours_data();
    void drawCellGetsCellColours();
    void drawCellSkipsCellUnderEditor();
    void utf8CellsDrawnAsTheSameShiftJisCells();
    void shrinkingPastCurrentRowMovesItToLastRow();
    void rowsPastCountAreStoredNotShown();
    void commaTextFillsRow_data();
    void commaTextFillsRow();
    void handlerErrorIsReportedAndGridGoesOn();
    void millionRows();
};

// ---- opening the editor ----------------------------------------------------------

void StringGridTest::editorOpens_data() {
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QString>("editorText");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("F2") << Opener::F2 << "l1" << QStringList{"get 1,1 l1"};
    QTest::newRow("Enter") << Opener::Enter << "l1" << QStringList{"get 1,1 l1"};
    // Even when the typed character replaces the text, the grid first asks for the old one: "get"
    // with l1 comes before "set" with x.
    QTest::newRow("typed character replaces text")
        << Opener::TypedX << "x" << QStringList{"get 1,1 l1", "set 1,1 x cell=x"};
    // The two spaces in the "set" line are the empty value between its separators. Emptying the
    // text on opening is a change, so it is reported at once.
    QTest::newRow("Backspace empties text")
        << Opener::Backspace << "" << QStringList{"get 1,1 l1", "set 1,1  cell="};
    QTest::newRow("click on current cell")
        << Opener::ClickCurrent << "l1" << QStringList{"get 1,1 l1"};
}

void StringGridTest::editorOpens() {
    QFETCH(Opener, opener);
    QFETCH(QString, editorText);
    QFETCH(QStringList, events);
    auto grid = MakeGrid();
    EventLog log;
    log.Attach(*grid);
    // A new grid has cell 1,1 current and no editor open. The openers below rely on both, as none
    // of them moves to a cell first.
    QVERIFY(!grid->EditorOpen());

    switch (opener) {
    case Opener::F2:
        QTest::keyClick(grid.get(), Qt::Key_F2);
        break;
    case Opener::Enter:
        QTest::keyClick(grid.get(), Qt::Key_Return);
        break;
    case Opener::TypedX:
        QTest::keyClick(grid.get(), Qt::Key_X, Qt::NoModifier);
        break;
    case Opener::Backspace:
        QTest::keyClick(grid.get(), Qt::Key_Backspace);
        break;
    case Opener::ClickCurrent:
        // The click opens the editor because 1,1 is already current; a click on another cell moves
        // there and leaves the editor closed, as editorLeavingReportsOnce checks.
        Click(*grid, 1, 1);
        break;
    }

    QVERIFY(grid->EditorOpen());
    QVERIFY(grid->Editor()->isVisible());
    // The editor covers exactly the cell: x is 64 + 1, y is 24 + 1, and the size is that of the
    // Log column and one row, without the lines.
    QCOMPARE(grid->Editor()->geometry(), QRect(65, 25, 80, 24));
    QCOMPARE(grid->Editor()->text(), editorText);
    QCOMPARE(log.lines, events);
}

void StringGridTest::everyKeystrokeWritesCellThenReports() {
    auto grid = MakeGrid();
    EventLog log;
    log.Attach(*grid);

    // The first key goes to the grid and opens the editor with "a" in place of "l1". The following
    // keys must go to the editor, which has the text from then on.
    QTest::keyClick(grid.get(), Qt::Key_A);
    QTest::keyClick(grid->Editor(), Qt::Key_B);
    QTest::keyClick(grid->Editor(), Qt::Key_C);
    QTest::keyClick(grid->Editor(), Qt::Key_Backspace);
    // Enter changes no text, yet it reports once more on closing. That is why "set 1,1 ab" ends
    // the list twice: first for the Backspace, then for the editor leaving.
    QTest::keyClick(grid->Editor(), Qt::Key_Return);

    QCOMPARE(log.lines,
             (QStringList{"get 1,1 l1", "set 1,1 a cell=a", "set 1,1 ab cell=ab",
                          "set 1,1 abc cell=abc", "set 1,1 ab cell=ab", "set 1,1 ab cell=ab"}));
    QVERIFY(!grid->EditorOpen());
    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("ab"));
}

// ---- the editor leaving its cell -------------------------------------------------

void StringGridTest::editorLeavingReportsOnce_data() {
    QTest::addColumn<Leave>("leave");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<QPoint>("current"); // col, row afterwards
    // The only way of leaving here that goes on editing: the old cell is reported first, and then
    // the editor asks for the text of the cell below. The reverse order would mix up the two
    // cells.
    QTest::newRow("Down key: editor follows")
        << Leave::DownKey << QStringList{"set 1,1 x cell=x", "get 1,2 l2"} << true << QPoint(1, 2);
    QTest::newRow("program sets row")
        << Leave::SetRow << QStringList{"set 1,1 x cell=x"} << false << QPoint(1, 3);
    QTest::newRow("program sets column")
        << Leave::SetCol << QStringList{"set 1,1 x cell=x"} << false << QPoint(2, 1);
    QTest::newRow("click on another cell")
        << Leave::ClickOther << QStringList{"set 1,1 x cell=x"} << false << QPoint(2, 3);
    // The click lands on cell 2,3, but a right click does not move the current cell, so it stays
    // at 1,1. The editor closes all the same.
    QTest::newRow("right click") << Leave::RightClick << QStringList{"set 1,1 x cell=x"} << false
                                 << QPoint(1, 1);
    QTest::newRow("Enter") << Leave::EnterKey << QStringList{"set 1,1 x cell=x"} << false
                           << QPoint(1, 1);
    // A Date cell cannot become current, so the press ends the editing and leaves 1,1 current.
    QTest::newRow("press on a Date cell")
        << Leave::PressDateCell << QStringList{"set 1,1 x cell=x"} << false << QPoint(1, 1);
}

void StringGridTest::editorLeavingReportsOnce() {
    QFETCH(Leave, leave);
    QFETCH(QStringList, events);
    QFETCH(bool, stillOpen);
    QFETCH(QPoint, current);
    auto grid = MakeGrid();
    // The right click needs a menu to show. It is declared after the grid and so is destroyed
    // before it.
    QMenu menu;
    grid->SetPopupMenu(&menu);
    EventLog log;
    log.Attach(*grid);
    QTest::keyClick(grid.get(), Qt::Key_X);
    QCOMPARE(log.lines, (QStringList{"get 1,1 l1", "set 1,1 x cell=x"}));
    // Drops the two lines from opening and typing, so the comparison below sees just what leaving
    // the cell reports.
    log.lines.clear();

    switch (leave) {
    case Leave::DownKey:
        QTest::keyClick(grid->Editor(), Qt::Key_Down);
        break;
    case Leave::SetRow:
        grid->SetRow(3);
        break;
    case Leave::SetCol:
        grid->SetCol(2);
        break;
    case Leave::ClickOther:
        Click(*grid, 2, 3);
        break;
    case Leave::RightClick:
        Click(*grid, 2, 3, Qt::RightButton);
        // An open popup would take the mouse and keyboard, so it is closed before the checks go
        // on.
        menu.close();
        break;
    case Leave::EnterKey:
        QTest::keyClick(grid->Editor(), Qt::Key_Return);
        break;
    case Leave::PressDateCell:
        Click(*grid, 0, 3);
        break;
    }

    QCOMPARE(log.lines, events);
    QCOMPARE(grid->EditorOpen(), stillOpen);
    QCOMPARE(QPoint(grid->Col(), grid->Row()), current);
    // However the cell was left, the typed text is still there: there is no way out here that
    // undoes it.
    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("x"));
}

void StringGridTest::programWritingCurrentCellReloadsEditor() {
    auto grid = MakeGrid();
    EventLog log;
    log.Attach(*grid);
    QTest::keyClick(grid.get(), Qt::Key_F2);

    // The editor is open on cell 1,1, so writing its neighbour must not reload it. The unchanged
    // log proves that the next "get" comes from the write to the current cell.
    grid->SetCell(2, 1, "other");
    QCOMPARE(log.lines, QStringList{"get 1,1 l1"});
    grid->SetCell(1, 1, "written");

    // A reload asks for the text again but reports no "set", so a handler that writes cells is not
    // called back for its own writing.
    QCOMPARE(log.lines, (QStringList{"get 1,1 l1", "get 1,1 written"}));
    QCOMPARE(grid->Editor()->text(), QStringLiteral("written"));
    QVERIFY(grid->EditorOpen());
    // The reload is not the user's change: leaving reports the reloaded text.
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    QCOMPARE(log.lines.last(), QStringLiteral("set 1,1 written cell=written"));
}

// Setting the row or column it already has must be a no-op. Without that the open editor would
// close and report, as it does in editorLeavingReportsOnce when SetRow really moves from 1 to 3.
void StringGridTest::settingCurrentValueRaisesNothing() {
    auto grid = MakeGrid();
    grid->SetCol(2);
    grid->SetRow(3);
    EventLog log;
    log.Attach(*grid);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    // Opening the editor logged a "get"; clearing it lets the check below ask for an empty log.
    log.lines.clear();

    grid->SetRow(3);
    grid->SetCol(2);

    QVERIFY(log.lines.isEmpty());
    QVERIFY(grid->EditorOpen());
    QCOMPARE(grid->Row(), 3);
    QCOMPARE(grid->Col(), 2);
}

// ---- current cell and selection --------------------------------------------------

void StringGridTest::currentCellNeverInDateColumn() {
    auto grid = MakeGrid();
    EventLog log;
    log.Attach(*grid);
    QCOMPARE(grid->Col(), 1);

    // Column 0 is refused to the program as well as to the keys: SetCol(0), Left and Home each
    // leave the column at 1. Home therefore means the first column that can be edited, not the
    // first one shown.
    grid->SetCol(0);
    QCOMPARE(grid->Col(), 1);
    QTest::keyClick(grid.get(), Qt::Key_Left);
    QCOMPARE(grid->Col(), 1);
    QTest::keyClick(grid.get(), Qt::Key_Home);
    QCOMPARE(grid->Col(), 1);
    Click(*grid, 0, 3); // a click on a Date cell selects nothing
    QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
    QCOMPARE(grid->Selection(), QRect(QPoint(1, 1), QPoint(1, 1)));
    // The first click hits the header above the Date column and the second one above an ordinary
    // column. Neither may move the current cell or open an editor.
    Click(*grid, 0, 0);
    Click(*grid, 2, 0); // nor does one on the header
    QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
    QVERIFY(!grid->EditorOpen());
    QVERIFY(log.lines.isEmpty());
}

void StringGridTest::keyboardMovesCurrentCell_data() {
    QTest::addColumn<QList<int>>("keys"); // key | modifiers
    QTest::addColumn<QPoint>("current");
    // Held as an int so that it can be or-ed with a key code into one list entry, which
    // keyboardMovesCurrentCell takes apart again.
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Down") << QList<int>{Qt::Key_Down} << QPoint(1, 2);
    QTest::newRow("Right") << QList<int>{Qt::Key_Right} << QPoint(2, 1);
    QTest::newRow("Right past the last column")
        << QList<int>{Qt::Key_Right, Qt::Key_Right} << QPoint(2, 1);
    QTest::newRow("Up at the first row") << QList<int>{Qt::Key_Up} << QPoint(1, 1);
    // With Ctrl, End goes to the last row and keeps the column, so 1,1 becomes 1,4. Without Ctrl
    // it goes to the last column and keeps the row, giving 2,1.
    QTest::newRow("Ctrl+End") << QList<int>{Qt::Key_End | ctrl} << QPoint(1, 4);
    QTest::newRow("Ctrl+End, Ctrl+Home")
        << QList<int>{Qt::Key_End | ctrl, Qt::Key_Home | ctrl} << QPoint(1, 1);
    QTest::newRow("End") << QList<int>{Qt::Key_End} << QPoint(2, 1);
    QTest::newRow("End, Home") << QList<int>{Qt::Key_End, Qt::Key_Home} << QPoint(1, 1);
    // All four entry rows fit in the view, so a page down from row 1 stops at the last row, 4.
    QTest::newRow("Page Down") << QList<int>{Qt::Key_PageDown} << QPoint(1, 4);
    // The grid leaves Tab alone, so the current cell must not move.
    QTest::newRow("Tab is not the grid's") << QList<int>{Qt::Key_Tab} << QPoint(1, 1);
}

void StringGridTest::keyboardMovesCurrentCell() {
    QFETCH(QList<int>, keys);
    QFETCH(QPoint, current);
    auto grid = MakeGrid();
    for (int key : keys) {
        // The modifier bits and the key code occupy separate bits of the int, so the mask splits
        // them: Key_End | ctrl becomes Key_End with the Ctrl modifier.
        QTest::keyClick(grid.get(), static_cast<Qt::Key>(key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    }
    QCOMPARE(QPoint(grid->Col(), grid->Row()), current);
    // A QRect made from two points includes both corners, so the same point twice is a block of
    // exactly one cell. This shows that a plain move leaves no wider selection behind.
    QCOMPARE(grid->Selection(), QRect(current, current));
    QVERIFY(!grid->EditorOpen());
}

void StringGridTest::shiftArrowsExtendBlock() {
    auto grid = MakeGrid();
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);

    // The block grows from the current cell, which stays where it was: two steps down and one to
    // the right from 1,1 give columns 1 to 2 and rows 1 to 3.
    QCOMPARE(grid->Selection(), QRect(QPoint(1, 1), QPoint(2, 3)));
    QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(1, 1));
    // A plain arrow collapses the block again.
    QTest::keyClick(grid.get(), Qt::Key_Down);
    // The step is counted from the current cell at row 1 and not from the far end of the block at
    // row 3, so it arrives at row 2.
    QCOMPARE(grid->Selection(), QRect(QPoint(1, 2), QPoint(1, 2)));
}

void StringGridTest::mouseDragSelectsBlock() {
    auto grid = MakeGrid();
    EventLog log;
    log.Attach(*grid);
    // Drags down and to the left, so that the start is not the top left corner of the block. The
    // selection must still come out with its left and top first.
    Drag(*grid, CellCenter(*grid, 2, 2), CellCenter(*grid, 1, 4));

    QCOMPARE(grid->Selection(), QRect(QPoint(1, 2), QPoint(2, 4)));
    // The current cell is the one pressed, not the one released on and not the corner of the
    // block.
    QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(2, 2));
    // A drag that selects must not count as the click that opens the editor.
    QVERIFY(!grid->EditorOpen());
    QVERIFY(log.lines.isEmpty());
}

// ---- row moving ------------------------------------------------------------------

void StringGridTest::rowDragMovesRow_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to"); // 0: released over the header row
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("currentRow"); // the current row was 2
    // The current row follows its entry, not its number. Moving row 1 below it shifts the entry
    // "d2" from row 2 up to row 1.
    QTest::newRow("1 down to 3") << 1 << 3 << "d2|l2|m2 d3|l3|m3 d1|l1|m1 d4|l4|m4"
                                 << QStringList{"moved 1>3"} << 1;
    // Row 4 is put in above the entry "d2", which is pushed from row 2 down to row 3.
    QTest::newRow("4 up to 2") << 4 << 2 << "d1|l1|m1 d4|l4|m4 d2|l2|m2 d3|l3|m3"
                               << QStringList{"moved 4>2"} << 3;
    QTest::newRow("current row 2 down to 4")
        << 2 << 4 << "d1|l1|m1 d3|l3|m3 d4|l4|m4 d2|l2|m2" << QStringList{"moved 2>4"} << 4;
    // The header never gives up its place: a drop on row 0 is taken as a drop on row 1, and the
    // event reports that row, "moved 3>1".
    QTest::newRow("3 over the header lands on 1")
        << 3 << 0 << "d3|l3|m3 d1|l1|m1 d2|l2|m2 d4|l4|m4" << QStringList{"moved 3>1"} << 3;
    // Nothing moves, so nothing is reported; a handler may take each event as a real change of
    // order.
    QTest::newRow("dropped on its own row")
        << 3 << 3 << "d1|l1|m1 d2|l2|m2 d3|l3|m3 d4|l4|m4" << QStringList{} << 2;
}

void StringGridTest::rowDragMovesRow() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, rows);
    QFETCH(QStringList, events);
    QFETCH(int, currentRow);
    auto grid = MakeGrid();
    // Row 2 is made current before the drag, so that the table can show it being shifted up,
    // shifted down, dragged itself or left alone.
    grid->SetRow(2);
    EventLog log;
    log.Attach(*grid);

    // The press is in column 0, the Date column, which is what makes the drag move a row. The same
    // gesture in the other columns selects a block.
    const QPoint start = CellCenter(*grid, 0, from);
    const QPoint end = to == 0 ? CellCenter(*grid, 0, 0) : CellCenter(*grid, 0, to);
    Drag(*grid, start, end);

    QCOMPARE(Rows(*grid), rows);
    QCOMPARE(log.lines, events);
    QCOMPARE(grid->Row(), currentRow);
    QCOMPARE(grid->Col(), 1);
    QCOMPARE(RowText(*grid, 0), QStringLiteral("Date|Log|Memo"));
}

// ---- context menu ----------------------------------------------------------------

void StringGridTest::rightClickShowsMenuKeepsCurrentCell() {
    auto grid = MakeGrid();
    QMenu menu;
    menu.addAction(QStringLiteral("item"));
    int shown = 0;
    // Counts the showings, since isVisible() alone could not tell one showing from two.
    connect(&menu, &QMenu::aboutToShow, &menu, [&shown] { ++shown; });
    grid->SetPopupMenu(&menu);
    // The current cell is set away from the cell clicked below, or the check that it stays put
    // would prove nothing.
    grid->SetCol(2);
    grid->SetRow(3);

    Click(*grid, 1, 1, Qt::RightButton);

    QCOMPARE(shown, 1);
    // The menu is still up when the click returns, so showing it does not wait for a choice. A
    // blocking menu would hold the test inside Click.
    QVERIFY(menu.isVisible());
    QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(2, 3));
    QCOMPARE(grid->Selection(), QRect(QPoint(2, 3), QPoint(2, 3)));
    menu.close();
}

// ---- what a cell can take --------------------------------------------------------

void StringGridTest::refusedTextChangesNothing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<TextEncoding>("encoding");
    constexpr TextEncoding sjis = TextEncoding::Cp932;
    constexpr TextEncoding utf8 = TextEncoding::Utf8;
    QTest::newRow("typed sharp s") << QStringLiteral("ß") << false << sjis;
    QTest::newRow("typed emoji") << QStringLiteral("😀") << false << sjis;
    // A paste keeps what the code page holds (see tst_celleditor); with nothing of that
    // kind it changes nothing.
    QTest::newRow("pasted sharp s") << QStringLiteral("ßß") << true << sjis;
    // A CR makes the whole paste fail, including the "a" and the "b" around it. A character
    // outside the code page is treated differently: it alone is left out.
    QTest::newRow("pasted CR") << QStringLiteral("a\rb") << true << sjis;
    QTest::newRow("pasted CR LF") << QStringLiteral("a\r\nb") << true << sjis;
    // The text is joined from pieces to put a zero character in the middle, where code that stops
    // at the zero would let the "a" through.
    QTest::newRow("pasted NUL") << QString(QStringLiteral("a")) + QChar(0) + u'b' << true << sjis;
    QTest::newRow("pasted byte 26") << QStringLiteral("a\x1a") << true << sjis;
    QTest::newRow("pasted replacement mark") << QStringLiteral("\uFFFD") << true << sjis;
    // Neither encoding takes a CR, a NUL or a byte 26 from the keyboard or the clipboard.
    QTest::newRow("UTF-8 pasted CR") << QStringLiteral("a\rb") << true << utf8;
    QTest::newRow("UTF-8 pasted NUL")
        << QString(QStringLiteral("a")) + QChar(0) + u'b' << true << utf8;
    QTest::newRow("UTF-8 pasted byte 26") << QStringLiteral("a\x1a") << true << utf8;
}

void StringGridTest::refusedTextChangesNothing() {
    QFETCH(QString, text);
    QFETCH(bool, paste);
    QFETCH(TextEncoding, encoding);
    auto grid = MakeGrid();
    grid->SetEncoding(encoding);
    EventLog log;
    log.Attach(*grid);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    // End drops any selection and puts the cursor behind "l1", so accepted text would be added at
    // position 2. The cursor is checked because a refusal must not move it either.
    QTest::keyClick(grid->Editor(), Qt::Key_End);
    QCOMPARE(grid->Editor()->cursorPosition(), 2);

    if (paste) {
        QGuiApplication::clipboard()->setText(text);
        // Makes sure that the clipboard really holds the odd text. If it had dropped the NUL or
        // changed the CR, the paste below would test something else.
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QTest::keyClick(grid->Editor(), Qt::Key_V, Qt::ControlModifier);
    } else {
        TypeText(grid->Editor(), text);
    }

    QCOMPARE(grid->Editor()->text(), QStringLiteral("l1"));
    QCOMPARE(grid->Editor()->cursorPosition(), 2);
    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("l1"));
    // The "get" from opening is still the only line: refused input raises no report.
    QCOMPARE(log.lines, QStringList{"get 1,1 l1"});
    // The editor still takes what it can hold.
    QTest::keyClick(grid->Editor(), Qt::Key_Z);
    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("l1z"));
}

void StringGridTest::refusedCharacterOpensNoEditor_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("sharp s") << QStringLiteral("ß");
    QTest::newRow("e acute") << QStringLiteral("é");
    QTest::newRow("emoji") << QStringLiteral("😀");
}

void StringGridTest::refusedCharacterOpensNoEditor() {
    QFETCH(QString, text);
    auto grid = MakeGrid();
    EventLog log;
    log.Attach(*grid);

    // Sent to the grid itself, with the editor closed. A character that cannot be stored must be
    // refused before the editor opens, because opening by typing replaces the cell's text and "l1"
    // would be lost.
    TypeText(grid.get(), text);

    QVERIFY(!grid->EditorOpen());
    QVERIFY(log.lines.isEmpty());
    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("l1"));
    // A character of the code page does open it.
    TypeText(grid.get(), QStringLiteral("Ω"));
    QVERIFY(grid->EditorOpen());
    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("\x83\xb6"));
}

void StringGridTest::pastedLineFeedIsKept() {
    auto grid = MakeGrid();
    EventLog log;
    log.Attach(*grid);
    // F2 opens the editor with its text selected, and without an End key the paste replaces it.
    // That is why the cell becomes "x\ny" and not "l1x\ny".
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ny"));

    QTest::keyClick(grid->Editor(), Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("x\ny"));
    // The whole paste makes one report, with the line feed in it, and not one for each character.
    QCOMPARE(log.lines, (QStringList{"get 1,1 l1", "set 1,1 x\ny cell=x\ny"}));
}

void StringGridTest::typedAndPastedCharactersStored_data() {
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<Typing>("typing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("cell"); // the Log cell "l1" afterwards
    QTest::addColumn<QString>("notice");
    constexpr TextEncoding sjis = TextEncoding::Cp932;
    constexpr TextEncoding utf8 = TextEncoding::Utf8;
    // A character typed into the grid replaces the cell's text, as in any log.
    QTest::newRow("UTF-8 heart typed into the grid")
        << utf8 << Typing::IntoGrid << u"♥"_s << QByteArray("\xE2\x99\xA5") << QString();
    // An emoji is two units in UTF-16 and four bytes in UTF-8. Handling the units one at a time
    // would store two broken halves.
    QTest::newRow("UTF-8 emoji typed into the grid") << utf8 << Typing::IntoGrid << u"\U0001F600"_s
                                                     << QByteArray("\xF0\x9F\x98\x80") << QString();
    QTest::newRow("UTF-8 𠮷 typed into the grid") << utf8 << Typing::IntoGrid << u"\U00020BB7"_s
                                                  << QByteArray("\xF0\xA0\xAE\xB7") << QString();
    // In the editor the text is added behind "l1", while the same character typed into the grid
    // replaces it.
    QTest::newRow("UTF-8 emoji typed into the editor")
        << utf8 << Typing::IntoEditor << u"\U0001F600"_s << QByteArray("l1\xF0\x9F\x98\x80")
        << QString();
    QTest::newRow("UTF-8 heart, emoji and 𠮷 pasted")
        << utf8 << Typing::Paste << u"♥\U0001F600\U00020BB7"_s
        << QByteArray("l1\xE2\x99\xA5\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7") << QString();
    QTest::newRow("UTF-8 kanji pasted") << utf8 << Typing::Paste << u"会議"_s
                                        << QByteArray("l1\xE4\xBC\x9A\xE8\xAD\xB0") << QString();
    // A Shift-JIS log keeps what it did: the character refused, and named once the
    // editor is open.
    QTest::newRow("Shift-JIS heart typed into the grid opens nothing")
        << sjis << Typing::IntoGrid << u"♥"_s << QByteArray("l1") << QString();
    QTest::newRow("Shift-JIS emoji typed into the editor named")
        << sjis << Typing::IntoEditor << u"\U0001F600"_s << QByteArray("l1")
        << u"「\U0001F600」"_s + kNotInShiftJis;
    // One notice names the refused characters in the order they were pasted, each in its own
    // brackets, followed by the common sentence. Nothing that can be stored is left, so the cell
    // keeps "l1".
    QTest::newRow("Shift-JIS heart, emoji and 𠮷 pasted, each named")
        << sjis << Typing::Paste << u"♥\U0001F600\U00020BB7"_s << QByteArray("l1")
        << u"「♥」「\U0001F600」「\U00020BB7」"_s + kNotInShiftJis;
    // The same two kanji take four bytes here and six in the UTF-8 row above; the cell holds the
    // log's own encoding, not a common one.
    QTest::newRow("Shift-JIS kanji pasted")
        << sjis << Typing::Paste << u"会議"_s << QByteArray("l1\x89\xEF\x8B\x63") << QString();
}

void StringGridTest::typedAndPastedCharactersStored() {
    QFETCH(TextEncoding, encoding);
    QFETCH(Typing, typing);
    QFETCH(QString, text);
    QFETCH(QByteArray, cell);
    QFETCH(QString, notice);
    auto grid = MakeGrid();
    grid->SetEncoding(encoding);
    // A list and not a single value, so that a second report of the same text would be noticed.
    QByteArrayList reported;
    grid->OnSetEditText = [&reported](int, int, const std::string& value) {
        reported << Raw(value);
    };

    switch (typing) {
    case Typing::IntoGrid:
        TypeText(grid.get(), text);
        break;
    case Typing::IntoEditor:
        QTest::keyClick(grid.get(), Qt::Key_F2);
        QTest::keyClick(grid->Editor(), Qt::Key_End);
        TypeText(grid->Editor(), text);
        break;
    case Typing::Paste:
        QTest::keyClick(grid.get(), Qt::Key_F2);
        // Puts the cursor behind "l1" and drops the selection, so the text is added and the
        // expected cell begins with "l1".
        QTest::keyClick(grid->Editor(), Qt::Key_End);
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(grid->Editor(), Qt::Key_V, Qt::ControlModifier);
        break;
    }

    QCOMPARE(Raw(grid->Cell(1, 1)), cell);
    // An unchanged "l1" stands for a refusal, which must report nothing; any other result must be
    // reported exactly once. A new row whose accepted text leaves "l1" in the cell would break
    // this rule.
    QCOMPARE(reported, cell == "l1" ? QByteArrayList() : QByteArrayList{cell});
    QCOMPARE(Notice(*grid), notice);
    // A character refused by the grid itself opens no editor, so there is no text to compare in
    // that case.
    if (grid->EditorOpen()) {
        // What the editor shows is what the cell holds.
        QCOMPARE(grid->Editor()->text(),
                 textcodec::ToUnicode(std::string_view(cell.constData(), cell.size()), encoding));
    }
}

void StringGridTest::undecodableBytesKeptWhenUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<TextEncoding>("encoding");
    constexpr TextEncoding sjis = TextEncoding::Cp932;
    constexpr TextEncoding utf8 = TextEncoding::Utf8;
    // The two bytes are shown as one mark. The "z" behind them also ends the hex escape in the
    // literal: a letter from a to f there would be read as part of the number.
    QTest::newRow("unassigned double-byte code")
        << QByteArray("a\x85\x40z") << QStringLiteral("a\uFFFDz") << sjis;
    QTest::newRow("undefined single byte")
        << QByteArray("a\xa0z") << QStringLiteral("a\uFFFDz") << sjis;
    QTest::newRow("lead byte at the end")
        << QByteArray("az\x81") << QStringLiteral("az\uFFFD") << sjis;
    // The shown character has another code as well. Encoding the editor's text again could pick
    // that one, so the original bytes have to be kept beside it.
    QTest::newRow("one of two codes for the same character")
        << QByteArray("\xee\xf9") << QStringLiteral("\uFFE2") << sjis;
    QTest::newRow("byte 26 already there")
        << QByteArray("a\x1az") << QStringLiteral("a\x1az") << sjis;
    QTest::newRow("UTF-8 invalid byte")
        << QByteArray("a\xFFz") << QStringLiteral("a\uFFFDz") << utf8;
    // Each byte of the incomplete sequence gets its own mark, so two bytes show as two marks.
    QTest::newRow("UTF-8 sequence cut at the end")
        << QByteArray("az\xE4\xBC") << QStringLiteral("az\uFFFD\uFFFD") << utf8;
    QTest::newRow("UTF-8 Shift-JIS kanji")
        << QByteArray("\x93\xFA") << QStringLiteral("\uFFFD\uFFFD") << utf8;
}

void StringGridTest::undecodableBytesKeptWhenUnchanged() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(TextEncoding, encoding);
    auto grid = MakeGrid();
    grid->SetEncoding(encoding);
    grid->SetCell(1, 1, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    QByteArray reported;
    grid->OnSetEditText = [&reported](int, int, const std::string& value) {
        reported = QByteArray(value.data(), static_cast<qsizetype>(value.size()));
    };

    QTest::keyClick(grid.get(), Qt::Key_F2);
    QCOMPARE(grid->Editor()->text(), shown);
    // Enter is pressed with nothing typed. The editor's text, marks included, is then not what
    // gets stored: both the report and the cell must have the original bytes, or just looking into
    // a cell would damage it.
    QTest::keyClick(grid->Editor(), Qt::Key_Return);

    QCOMPARE(reported, bytes);
    QCOMPARE(Raw(grid->Cell(1, 1)), bytes);
}

void StringGridTest::editingUndecodableCellShowsWhatItStores_data() {
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");   // once edited
    QTest::addColumn<QByteArray>("cell"); // once edited
    // Shift-JIS has no replacement mark: the cell takes '?'. In UTF-8 the mark is a
    // character and the cell takes it as one.
    QTest::newRow("Shift-JIS") << TextEncoding::Cp932 << QByteArray("a\x85\x40z")
                               << QStringLiteral("a?zy") << QByteArray("a?zy");
    // The byte FF is replaced by the three bytes of the mark itself, EF BF BD, since the mark can
    // be stored in UTF-8.
    QTest::newRow("UTF-8") << TextEncoding::Utf8 << QByteArray("a\xFFz")
                           << QStringLiteral("a\uFFFDzy") << QByteArray("a\xEF\xBF\xBDzy");
}

void StringGridTest::editingUndecodableCellShowsWhatItStores() {
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QByteArray, cell);
    auto grid = MakeGrid();
    grid->SetEncoding(encoding);
    grid->SetCell(1, 1, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    QByteArrayList reported;
    grid->OnSetEditText = [&reported](int, int, const std::string& value) {
        reported << Raw(value);
    };
    QTest::keyClick(grid.get(), Qt::Key_F2);
    // Before the key the editor still shows the mark in both encodings. The difference must come
    // with the first edit and not on opening.
    QCOMPARE(grid->Editor()->text(), QStringLiteral("a\uFFFDz"));
    QTest::keyClick(grid->Editor(), Qt::Key_End);

    QTest::keyClick(grid->Editor(), Qt::Key_Y);

    QCOMPARE(grid->Editor()->text(), shown);
    QCOMPARE(Raw(grid->Cell(1, 1)), cell);
    // Turning the mark into '?' in the editor must not count as a second change, so there is one
    // report for the one key.
    QCOMPARE(reported, QByteArrayList{cell});
}

void StringGridTest::encodingChangeReloadsOpenEditor() {
    auto grid = MakeGrid();
    // The bytes are UTF-8, but the grid still reads Shift-JIS, its encoding unless told otherwise.
    // The editor therefore opens with the wrong characters.
    grid->SetCell(1, 1, "\xE4\xBC\x9A\xE8\xAD\xB0");
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QVERIFY(grid->Editor()->text() != QStringLiteral("会議"));

    grid->SetEncoding(TextEncoding::Utf8);

    QCOMPARE(grid->Encoding(), TextEncoding::Utf8);
    QVERIFY(grid->EditorOpen());
    QCOMPARE(grid->Editor()->text(), QStringLiteral("会議"));
    // Changing the encoding changes how the bytes are read and not the bytes. If the grid had
    // written the misread text back through the new encoding, the cell would be ruined here.
    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0"));
    // Typing goes on in the new encoding.
    QTest::keyClick(grid->Editor(), Qt::Key_End);
    TypeText(grid->Editor(), QStringLiteral("♥"));
    // Three more bytes follow the first six, so both the reading and the writing side of the open
    // editor use UTF-8 now.
    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0\xE2\x99\xA5"));
}

void StringGridTest::controlBytesSurviveEditingNextToJapanese() {
    auto grid = MakeGrid();
    // Typing encodes the whole text again, so the control byte 1C has to pass through decoding and
    // encoding unchanged, even with a double-byte character right behind it.
    grid->SetCell(1, 1, "x\x1c");
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QTest::keyClick(grid->Editor(), Qt::Key_End);

    TypeText(grid->Editor(), QStringLiteral("日"));

    QCOMPARE(Raw(grid->Cell(1, 1)), QByteArray("x\x1c\x93\xfa"));
    QCOMPARE(grid->Editor()->text(), QStringLiteral("x\x1c日"));
}

// ---- drawing ---------------------------------------------------------------------

namespace {
// What the painter held when a cell was drawn, copied out because the painter cannot be used after
// the paint event.
struct Drawn {
    QRect rect;
    int state;
    QString brush;
    QString pen;
    QFont font;
    bool clipped;
};

// Gives each role its own colour, so a cell painted with the wrong role shows up as a wrong colour
// name and cannot match by chance.
QPalette TestPalette() {
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(0xc0, 0xc0, 0xc0));
    pal.setColor(QPalette::ButtonText, QColor(0x10, 0x10, 0x10));
    pal.setColor(QPalette::Base, QColor(0xff, 0xff, 0xf0));
    pal.setColor(QPalette::Text, QColor(0x20, 0x20, 0x20));
    pal.setColor(QPalette::Highlight, QColor(0x00, 0x00, 0x80));
    pal.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    return pal;
}

// Draws the grid once and returns the cells that reached OnDrawCell, keyed by column and row. A
// cell missing from the map was not handed to the handler; one drawn twice would keep its last
// values.
std::map<std::pair<int, int>, Drawn> Paint(TStringGrid& grid) {
    std::map<std::pair<int, int>, Drawn> drawn;
    grid.OnDrawCell = [&drawn](QPainter& canvas, int col, int row, const QRect& rect, int state) {
        drawn[{col, row}] = {rect,
                             state,
                             canvas.brush().color().name(),
                             canvas.pen().color().name(),
                             canvas.font(),
                             canvas.hasClipping()};
    };
    // grab() renders before it returns, so the map is complete on the next line.
    grid.grab();
    // The handler refers to the local map and must be taken off before this function returns, or a
    // later repaint would write into a map that is gone.
    grid.OnDrawCell = nullptr;
    return drawn;
}
} // namespace

void StringGridTest::drawCellGetsCellColours_data() {
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("brush");
    QTest::addColumn<QString>("pen");
    // The state column holds int, and the values streamed into a row must have exactly the
    // column's type.
    const int fixed = TStringGrid::gdFixed;
    const int selected = TStringGrid::gdSelected;
    QTest::newRow("header corner") << 0 << 0 << QRect(0, 0, 64, 24) << fixed << "#c0c0c0"
                                   << "#101010";
    QTest::newRow("header Memo") << 2 << 0 << QRect(146, 0, 128, 24) << fixed << "#c0c0c0"
                                 << "#101010";
    QTest::newRow("Date cell") << 0 << 2 << QRect(0, 50, 64, 24) << fixed << "#c0c0c0"
                               << "#101010";
    // The current cell gets the selected state and colours like the rest of the block, although
    // the grid has no focus.
    QTest::newRow("current cell, grid without focus")
        << 1 << 1 << QRect(65, 25, 80, 24) << selected << "#000080"
        << "#ffffff";
    QTest::newRow("selected cell") << 2 << 2 << QRect(146, 50, 128, 24) << selected << "#000080"
                                   << "#ffffff";
    // Just outside the block, which ends at row 2: no state bits, and the palette's Base and Text
    // colours. Its y is 3 * 25 = 75.
    QTest::newRow("plain cell") << 2 << 3 << QRect(146, 75, 128, 24) << 0 << "#fffff0"
                                << "#202020";
    QTest::newRow("last row") << 1 << 4 << QRect(65, 100, 80, 24) << 0 << "#fffff0"
                              << "#202020";
}

void StringGridTest::drawCellGetsCellColours() {
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QRect, rect);
    QFETCH(int, state);
    QFETCH(QString, brush);
    QFETCH(QString, pen);
    auto grid = MakeGrid();
    grid->setPalette(TestPalette());
    grid->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    // The two keys select columns 1 to 2 and rows 1 to 2, so the table can check selected, plain
    // and fixed cells in one drawing.
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);

    const auto drawn = Paint(*grid);

    // Also guards the lookup below, since at() throws for a cell that was not drawn.
    QCOMPARE(drawn.size(), size_t(15)); // 3 columns x 5 rows, all visible
    const Drawn& cell = drawn.at({col, row});
    QCOMPARE(cell.rect, rect);
    QCOMPARE(cell.state, state);
    QCOMPARE(cell.brush, brush);
    QCOMPARE(cell.pen, pen);
    QCOMPARE(cell.font, grid->font());
    // A clip is set for each cell handler call checked here, so a long text cannot run into the
    // neighbouring cell.
    QVERIFY(cell.clipped);
}

void StringGridTest::drawCellSkipsCellUnderEditor() {
    auto grid = MakeGrid();
    grid->SetCol(2);
    grid->SetRow(3);
    QTest::keyClick(grid.get(), Qt::Key_F2);

    const auto drawn = Paint(*grid);

    std::set<std::pair<int, int>> cells;
    for (const auto& entry : drawn)
        cells.insert(entry.first);
    // Fourteen of the fifteen cells: 2,3 is missing because the editor lies over it. Its
    // neighbours must still be drawn, as must the header and the Date column.
    const std::set<std::pair<int, int>> expected{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1},
                                                 {2, 1}, {0, 2}, {1, 2}, {2, 2}, {0, 3},
                                                 {1, 3}, {0, 4}, {1, 4}, {2, 4}};
    QCOMPARE(cells, expected);
}

// A UTF-8 log draws its cells as a Shift-JIS log with the same texts does; read as
// Shift-JIS, the same bytes would draw something else.
void StringGridTest::utf8CellsDrawnAsTheSameShiftJisCells() {
    auto sjis = MakeGrid();
    auto utf8 = MakeGrid();
    // Keeps the default Shift-JIS reading but gets the UTF-8 bytes, as a counter-check: the
    // comparison must be able to fail when the encoding is ignored.
    auto misread = MakeGrid();
    utf8->SetEncoding(TextEncoding::Utf8);
    // Includes half-width kana, which take one byte each in Shift-JIS and three in UTF-8, so a
    // width worked out from the byte count would give a different picture.
    const QString texts[] = {u"会議"_s, u"ｶﾞｲﾄﾞ"_s, u"資料 and notes"_s};
    for (int r = 1; r <= 3; ++r) {
        const QString& text = texts[r - 1];
        sjis->SetCell(1, r, cp932::Bytes(text));
        // The result is dereferenced without a check because UTF-8 can express these texts.
        utf8->SetCell(1, r, *textcodec::FromUnicode(text, TextEncoding::Utf8));
        misread->SetCell(1, r, *textcodec::FromUnicode(text, TextEncoding::Utf8));
    }
    const QImage expected = sjis->grab().toImage();
    // Compares whole images, so the grids must have the same size, font and current cell; MakeGrid
    // gives them that.
    QCOMPARE(utf8->grab().toImage(), expected);
    QVERIFY(misread->grab().toImage() != expected);
}

// ---- rows ------------------------------------------------------------------------

void StringGridTest::shrinkingPastCurrentRowMovesItToLastRow() {
    auto grid = MakeGrid();
    grid->SetRow(4);
    EventLog log;
    log.Attach(*grid);

    // Three rows are the header and entries 1 and 2, so the current row goes from 4 to the new
    // last row, 2.
    grid->SetRowCount(3);
    QCOMPARE(grid->RowCount(), 3);
    QCOMPARE(grid->Row(), 2);
    // The count does not go below 2: the header and one entry row stay, so that there is still a
    // cell to be current.
    grid->SetRowCount(1);
    QCOMPARE(grid->RowCount(), 2);
    QCOMPARE(grid->Row(), 1);
    // Growing again does not bring back the earlier current row; it stays at 1.
    grid->SetRowCount(6);
    QCOMPARE(grid->RowCount(), 6);
    QCOMPARE(grid->Row(), 1);
    QVERIFY(log.lines.isEmpty());
}

void StringGridTest::rowsPastCountAreStoredNotShown() {
    auto grid = MakeGrid();
    int drawnPastEnd = 0;
    grid->OnDrawCell = [&](QPainter&, int, int row, const QRect&, int) {
        if (row >= 5)
            ++drawnPastEnd;
    };

    // With five rows the last index is 4, so this writes one row past the end. The text must be
    // kept without raising the row count.
    grid->SetCell(0, 5, "d5");
    grid->grab();
    QCOMPARE(grid->RowCount(), 5);
    QCOMPARE(drawnPastEnd, 0);
    QVERIFY(grid->CellRect(0, 5).isEmpty());

    // Raising the count is enough to show the text stored earlier, at y = 5 * 25 = 125. A caller
    // can thus fill a row first and count it afterwards.
    grid->SetRowCount(6);
    QCOMPARE(Raw(grid->Cell(0, 5)), QByteArray("d5"));
    QCOMPARE(grid->CellRect(0, 5), QRect(0, 125, 64, 24));
}

void StringGridTest::commaTextFillsRow_data() {
    QTest::addColumn<QByteArray>("commaText");
    QTest::addColumn<QString>("cells");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("header captions") << QByteArray("\x83\x66\x81\x5b\x83\x67,\x83\x8d\x83\x4f,"
                                                   "\x83\x81\x83\x82")
                                     << QStringLiteral("デート|ログ|メモ") << TextEncoding::Cp932;
    // Quotes around a field protect its comma, and a doubled quote inside stands for one: "x""y"
    // becomes x"y.
    QTest::newRow("quoted comma and quote") << QByteArray("a,\"b,c\",\"x\"\"y\"")
                                            << QStringLiteral("a|b,c|x\"y") << TextEncoding::Cp932;
    // The row held d2, l2 and m2 before, so the missing fields show that the cells left over are
    // emptied and do not keep their old text.
    QTest::newRow("fewer fields") << QByteArray("only") << QStringLiteral("only||")
                                  << TextEncoding::Cp932;
    QTest::newRow("empty fields") << QByteArray(",,") << QStringLiteral("||")
                                  << TextEncoding::Cp932;
    // The second byte of this character is 5C, the value of an ASCII backslash. The splitter has
    // to take both bytes as one character and then find the comma and the closing quote.
    QTest::newRow("double-byte text with quotes")
        << QByteArray("\"\x83\x5c,\"") << QStringLiteral("ソ,||") << TextEncoding::Cp932;
    // In UTF-8 the byte before a comma may be one a Shift-JIS lead byte would take it with.
    QTest::newRow("UTF-8 header captions")
        << QByteArray("\xE3\x83\x87\xE3\x83\xBC\xE3\x83\x88,\xE3\x83\xAD\xE3\x82\xB0,"
                      "\xE3\x83\xA1\xE3\x83\xA2")
        << QStringLiteral("デート|ログ|メモ") << TextEncoding::Utf8;
    // The quoted field holds a comma and a doubled quote, each right after or near a three-byte
    // character, and gives ト,"x. The third field is missing and comes out empty.
    QTest::newRow("UTF-8 quoted comma") << QByteArray("\"\xE3\x83\x88,\"\"x\",\xE3\x83\x88")
                                        << QStringLiteral("ト,\"x|ト|") << TextEncoding::Utf8;
}

void StringGridTest::commaTextFillsRow() {
    QFETCH(QByteArray, commaText);
    QFETCH(QString, cells);
    QFETCH(TextEncoding, encoding);
    auto grid = MakeGrid();
    // Set before the text, because where a character ends, and so which byte is a separator,
    // depends on the encoding.
    grid->SetEncoding(encoding);
    grid->SetRowCommaText(
        2, std::string_view(commaText.constData(), static_cast<size_t>(commaText.size())));
    QCOMPARE(RowText(*grid, 2), cells);
}

void StringGridTest::handlerErrorIsReportedAndGridGoesOn() {
    // Stands in before the drag, so that the error message is recorded here and can be asked for
    // afterwards.
    ScriptedDialogs dialogs;
    auto grid = MakeGrid();
    // The handler throws while the grid is handling a mouse event. An exception must not travel
    // through Qt's event loop, so the grid has to catch it and show it as a message.
    grid->OnRowMoved = [](int, int) { throw Exception("move failed"); };

    Drag(*grid, CellCenter(*grid, 0, 1), CellCenter(*grid, 0, 2));

    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Error).size(), size_t(1));
    // The message gains a full stop on its way to the dialog.
    QCOMPARE(dialogs.askedOf(ScriptedDialogs::Kind::Error)[0].text, QStringLiteral("move failed."));
    // The rows are already swapped when the handler runs, and its failure does not move them back.
    QCOMPARE(Rows(*grid), QStringLiteral("d2|l2|m2 d1|l1|m1 d3|l3|m3 d4|l4|m4"));
}

// ---- scale -----------------------------------------------------------------------

void StringGridTest::millionRows() {
    auto grid = MakeGrid();
    // One header row and a million entries, so the last entry has the same number as the entry
    // count: 1000000.
    grid->SetRowCount(1000001);
    grid->SetCell(1, 1000000, "last");
    grid->SetCell(1, 500000, "middle");

    grid->SetRow(1000000);
    QCOMPARE(grid->Row(), 1000000);
    // Making a row current scrolls it into view, and row 1 is out of view in return. Both halves
    // matter: a grid that gave every row a rectangle would pass the first check alone.
    QVERIFY(!grid->CellRect(1, 1000000).isEmpty());
    QVERIFY(grid->CellRect(1, 1).isEmpty());

    std::set<int> rows;
    grid->OnDrawCell = [&rows](QPainter&, int, int row, const QRect&, int) { rows.insert(row); };
    grid->grab();
    QVERIFY(rows.count(0));
    QVERIFY(rows.count(1000000));
    // Drawing must depend on the height of the view and not on the number of rows. A handler call
    // for each of the million rows would make every repaint very slow.
    QVERIFY(rows.size() <= 8); // one screenful: the header and at most 7 rows
    // The header stays in place while the rest scrolls, so row 0 is the one row allowed above
    // TopRow().
    for (int row : rows)
        QVERIFY(row == 0 || row >= grid->TopRow());

    grid->SetRowCount(1000002);
    QCOMPARE(grid->RowCount(), 1000002);
    // Adding a row and taking it away again must leave the other rows' texts as they were, which
    // the last row shows.
    grid->SetRowCount(1000001);
    QCOMPARE(grid->RowCount(), 1000001);
    QCOMPARE(Raw(grid->Cell(1, 1000000)), QByteArray("last"));

    // Goes back up to the middle, so scrolling is tested in both directions. The set is cleared to
    // leave out the rows of the first drawing.
    grid->SetRow(500000);
    rows.clear();
    grid->grab();
    QVERIFY(rows.count(500000));
    QVERIFY(rows.size() <= 8);
}

// Widgets, the clipboard and the menus need a QApplication, which this macro creates before the
// tests run.
QTEST_MAIN(StringGridTest)
#include "tst_stringgrid.moc"
