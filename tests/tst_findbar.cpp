// The find bar on the real main window: opening it, its keys and buttons, the labels it
// shows, the marks in the grid, and what a screen reader is told.

#include "AccessibilityEvents.h"
#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "find/FindBar.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Left 0, top 48, width 285, height 177: the place the grid must have whenever the bar is hidden.
// The layout test also uses 48 and 285 as bare numbers, so a change of layout has to be made there
// too.
const QRect kDesignedGrid(0, 48, 285, 177);

// A shown, active window whose grid holds rows 1..rows with "x" in every Log cell and
// the given texts at (col, row).
std::unique_ptr<TFmMein> Window(int rows, const QList<std::tuple<int, int, QString>>& texts) {
    auto w = MakeTestWindow();
    TStringGrid& grid = *w->SG1;
    // Row 0 is not filled, so data rows 1..rows need a count of rows + 1.
    grid.SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r)
        SetCellText(grid, 1, r, QStringLiteral("x"));
    // Written after the fill, so a text given for column 1 replaces its "x". The other Log cells
    // keep theirs, and a query of "x" matches every one of them.
    for (const auto& [col, row, text] : texts)
        SetCellText(grid, col, row, text);
    // The tests ask QApplication::focusWidget() where the focus is, and that is only set in an
    // active window. QVERIFY can't be used here because it returns without a value, so a window
    // that fails to activate ends the whole run.
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        qFatal("the window never became active");
    grid.setFocus();
    return w;
}

// The column is x and the row is y, so QPoint(2, 45) is column 2, row 45.
QPoint Current(const TFmMein& w) {
    return QPoint(w.SG1->Col(), w.SG1->Row());
}

// Typed as a user types: ASCII key by key, Japanese committed by the input method.
void Type(QLineEdit* edit, const QString& text) {
    // One character outside ASCII sends the whole text as a single commit, since keyClicks can
    // only press keys that have a Latin character. Both ways insert at the cursor, so a second
    // call adds to what is there unless the text is selected.
    bool latin = true;
    for (QChar c : text)
        latin &= c.unicode() < 0x80;
    if (latin) {
        QTest::keyClicks(edit, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(edit, &commit);
}

QString Label(const TFmMein& w) {
    return w.FindBar1->ResultLabel->text();
}

// The colour in the cell's top right corner (as far as it shows), away from its text and lines.
QColor CellCorner(TFmMein& w, int col, int row) {
    // The cell must be scrolled into view, as the colour is read from a picture of the viewport.
    w.SG1->viewport()->repaint();
    const QRect rect = w.SG1->CellRect(col, row);
    // A column may run past the viewport's edge. With a viewport 200 wide and a cell ending at
    // 240, right is 199 and the pixel read is at 196, still inside the picture.
    const int right = std::min(rect.right(), w.SG1->viewport()->width() - 1);
    return w.SG1->viewport()->grab().toImage().pixelColor(right - 3, rect.top() + 3);
}

} // namespace

// Each test makes its own window, so none relies on what another left behind. Qt Test runs the
// private slots as they are declared here, and a slot ending in _data supplies the rows for the
// slot of the same name. A new test has to be declared here to be run.
class FindBarTest : public QObject {
    Q_OBJECT
private slots:
    void ctrlFTypeReturnFindsHalfWidthKanaAndF3GoesOnAndWraps();
    void barTakesTheGridsHeightAndGivesItBack();
    void buttonsAndShiftReturnGoBothWays();
    void escapeAndCloseButtonGiveTheFocusBackOnTheFoundCell();
    void f3WithTheBarHiddenFindsTheLastText();
    void f3WithNoTextOpensTheBar();
    void contextMenuItemOpensTheBar();
    void nothingFoundLeavesTheCurrentCell_data();
    void nothingFoundLeavesTheCurrentCell();
    void typingCountsTheMatchingCells();
    void checkBoxesTellCaseAndWidthApart();
    void foundDateCellLandsOnItsRowAndTheNextSearchGoesOn();
    void matchingCellsAreMarkedWhileTheBarShows();
    void screenReaderHearsTheFoundCellAndTheLabel();
    void countFollowsTheLog();
    void searchUnderWayEndsWhenAnotherLogOpens();
    void utf8LogIsSearchedByItsCharacters_data();
    void utf8LogIsSearchedByItsCharacters();
};

void FindBarTest::ctrlFTypeReturnFindsHalfWidthKanaAndF3GoesOnAndWraps() {
    // The half-width text writes ギ as two characters, ｷ and a voiced mark, so the query matches a
    // cell with more characters than it has itself.
    auto w = Window(50, {{1, 37, QStringLiteral("ｶｲｷﾞ資料")}, {2, 45, QStringLiteral("カイギ室")}});
    QTest::keyClick(w->SG1, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w->FindBar1->isVisible());
    QCOMPARE(QApplication::focusWidget(), w->FindBar1->Edit);
    Type(w->FindBar1->Edit, QStringLiteral("カイギ"));
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return);
    QCOMPARE(Current(*w), QPoint(1, 37));
    QCOMPARE(Label(*w), QStringLiteral("1 / 2 件"));
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_F3);
    QCOMPARE(Current(*w), QPoint(2, 45));
    QCOMPARE(Label(*w), QStringLiteral("2 / 2 件"));
    // Row 45 holds the last match, so this step passes the end and comes back to row 37. The label
    // then tells of the wrap instead of showing "1 / 2".
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_F3);
    QCOMPARE(Current(*w), QPoint(1, 37));
    QCOMPARE(Label(*w), QStringLiteral("先頭から検索しました"));
    // Searching changes nothing.
    QCOMPARE(w->ChangeCount(), 0);
    QCOMPARE(CellText(*w->SG1, 1, 37), QStringLiteral("ｶｲｷﾞ資料"));
}

void FindBarTest::barTakesTheGridsHeightAndGivesItBack() {
    auto w = Window(5, {});
    QCOMPARE(w->SG1->geometry(), kDesignedGrid);
    QTest::keyClick(w->SG1, Qt::Key_F, Qt::ControlModifier);
    // QRect::bottom() is the last pixel row inside the rectangle, hence the - 1 here and the + 1
    // below: the bar ends at the window's lower edge and the grid stops just above it, with no gap
    // or overlap.
    const QRect bar = w->FindBar1->geometry();
    QCOMPARE(bar.bottom(), w->centralWidget()->height() - 1);
    QCOMPARE(bar.width(), 285);
    QCOMPARE(w->SG1->geometry().top(), 48);
    QCOMPARE(w->SG1->geometry().bottom() + 1, bar.top());
    // Each part's geometry is in the coordinates of its parent, so it is held against the bar's
    // rect() and not its geometry(). The casts give the list a single element type.
    for (QWidget* part :
         {static_cast<QWidget*>(w->FindBar1->Edit), static_cast<QWidget*>(w->FindBar1->NextButton),
          static_cast<QWidget*>(w->FindBar1->CaseBox), static_cast<QWidget*>(w->FindBar1->WidthBox),
          static_cast<QWidget*>(w->FindBar1->CloseButton)})
        QVERIFY(w->FindBar1->rect().contains(part->geometry()));
    QCOMPARE(w->FindBar1->PrevButton->text(), QStringLiteral("前へ"));
    QCOMPARE(w->FindBar1->NextButton->text(), QStringLiteral("次へ"));
    QCOMPARE(w->FindBar1->CaseBox->text(), QStringLiteral("大文字と小文字を区別"));
    QCOMPARE(w->FindBar1->WidthBox->text(), QStringLiteral("全角と半角を区別"));
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Escape);
    QVERIFY(w->FindBar1->isHidden());
    QCOMPARE(w->SG1->geometry(), kDesignedGrid);
    // A resize while hidden keeps the grid where it was designed.
    w->resize(400, 320);
    // The resize may be handled only once events run, so the comparison is retried.
    QTRY_COMPARE(w->SG1->geometry(), kDesignedGrid);
}

void FindBarTest::buttonsAndShiftReturnGoBothWays() {
    // The search goes by rows, not column by column: (2, 3), then (1, 5), then (2, 8).
    auto w = Window(10, {{2, 3, QStringLiteral("会議")},
                         {1, 5, QStringLiteral("会議室")},
                         {2, 8, QStringLiteral("定例会議")}});
    w->FindBar1->Open();
    Type(w->FindBar1->Edit, QStringLiteral("会議"));
    w->FindBar1->NextButton->click();
    QCOMPARE(Current(*w), QPoint(2, 3));
    QCOMPARE(Label(*w), QStringLiteral("1 / 3 件"));
    w->FindBar1->NextButton->click();
    QCOMPARE(Current(*w), QPoint(1, 5));
    w->FindBar1->PrevButton->click();
    QCOMPARE(Current(*w), QPoint(2, 3));
    // Going back from the first match wraps to the last one, and the label names the end of the
    // log as the place the search went on from.
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(Current(*w), QPoint(2, 8));
    QCOMPARE(Label(*w), QStringLiteral("末尾から検索しました"));
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(Current(*w), QPoint(1, 5));
    // The number is the match's place counted from the top, whichever way the search went: row 5
    // holds the second of three.
    QCOMPARE(Label(*w), QStringLiteral("2 / 3 件"));
}

void FindBarTest::escapeAndCloseButtonGiveTheFocusBackOnTheFoundCell() {
    auto w = Window(10, {{1, 6, QStringLiteral("abc")}});
    // The first pass closes the bar with Escape, the second with its button. Each starts from (1,
    // 1) again, so the second has to find the cell anew and can't pass on the first one's result.
    for (bool escape : {true, false}) {
        w->SG1->SetCurrent(1, 1);
        QTest::keyClick(w->SG1, Qt::Key_F, Qt::ControlModifier);
        // Full-width capitals find the plain "abc", as both boxes are off. setText replaces the
        // text left from the first pass, where typing could have added to it.
        w->FindBar1->Edit->setText(QStringLiteral("ＡＢＣ"));
        QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return);
        if (escape)
            QTest::keyClick(w->FindBar1->Edit, Qt::Key_Escape);
        else
            w->FindBar1->CloseButton->click();
        QVERIFY(w->FindBar1->isHidden());
        QCOMPARE(QApplication::focusWidget(), w->SG1);
        QCOMPARE(Current(*w), QPoint(1, 6));
    }
}

void FindBarTest::f3WithTheBarHiddenFindsTheLastText() {
    // In Shift-JIS 表 is the bytes 95 5C, and 5C alone is the backslash. A search by bytes would
    // stop at (1, 2), which comes before the real one at (2, 7).
    auto w = Window(10, {{1, 2, QStringLiteral("表示")}, {2, 7, QStringLiteral("c:\\temp")}});
    QTest::keyClick(w->SG1, Qt::Key_F, Qt::ControlModifier);
    Type(w->FindBar1->Edit, QStringLiteral("\\"));
    // Return has not been pressed, so the text F3 looks for is the one left in the field, not one
    // from an earlier search.
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Escape);
    QVERIFY(w->FindBar1->isHidden());
    // Only the real backslash, never the second byte of 表.
    QTest::keyClick(w->SG1, Qt::Key_F3);
    QCOMPARE(Current(*w), QPoint(2, 7));
    QVERIFY(w->FindBar1->isHidden());
    QCOMPARE(w->SG1->geometry(), kDesignedGrid);
    w->SG1->SetCurrent(1, 9);
    QTest::keyClick(w->SG1, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(Current(*w), QPoint(2, 7));
}

void FindBarTest::f3WithNoTextOpensTheBar() {
    auto w = Window(3, {});
    QTest::keyClick(w->SG1, Qt::Key_F3);
    QVERIFY(w->FindBar1->isVisible());
    QCOMPARE(QApplication::focusWidget(), w->FindBar1->Edit);
    // F3 without a text must not move the current cell.
    QCOMPARE(Current(*w), QPoint(1, 1));
}

void FindBarTest::contextMenuItemOpensTheBar() {
    auto w = Window(3, {});
    QCOMPARE(w->pmFind->text(), QStringLiteral("検索"));
    // Counted from the end of the menu, so items added further up don't disturb the check: the
    // last is the conflict step, the one before it is this item, and the third from last is the
    // separator.
    const QList<QAction*> items = w->PopupMenu1->actions();
    // After the separator, before the step to the next conflict.
    QCOMPARE(items[items.size() - 2], w->pmFind);
    QVERIFY(items[items.size() - 3]->isSeparator());
    w->FindBar1->Edit->setText(QStringLiteral("old"));
    w->pmFind->Click();
    QVERIFY(w->FindBar1->isVisible());
    QCOMPARE(QApplication::focusWidget(), w->FindBar1->Edit);
    // The old text comes up selected, so that typing replaces it.
    QCOMPARE(w->FindBar1->Edit->selectedText(), QStringLiteral("old"));
}

void FindBarTest::nothingFoundLeavesTheCurrentCell_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("label");
    QTest::newRow("absent") << QStringLiteral("会議") << QStringLiteral("見つかりません");
    // Width and case are folded, but the two kana scripts stay apart: the grid holds カイギ at (1, 4)
    // and must not answer to かいぎ.
    QTest::newRow("hiragana for katakana")
        << QStringLiteral("かいぎ") << QStringLiteral("見つかりません");
    // A character the log can't hold gets a label of its own, so the user learns why no cell could
    // match.
    QTest::newRow("not in the code page")
        << QStringLiteral("€") << QStringLiteral("ログに書けない文字を含むため見つかりません");
}

void FindBarTest::nothingFoundLeavesTheCurrentCell() {
    QFETCH(QString, query);
    QFETCH(QString, label);
    auto w = Window(6, {{1, 4, QStringLiteral("カイギ")}, {2, 5, QStringLiteral("EUR")}});
    // Away from the starting cell (1, 1), so a failed search that put the current cell back to the
    // start would show.
    w->SG1->SetCurrent(2, 3);
    w->FindBar1->Open();
    Type(w->FindBar1->Edit, query);
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return);
    QCOMPARE(Label(*w), label);
    QCOMPARE(Current(*w), QPoint(2, 3));
    QCOMPARE(w->ChangeCount(), 0);
}

void FindBarTest::typingCountsTheMatchingCells() {
    auto w = Window(6, {{1, 2, QStringLiteral("TODO")}, {2, 4, QStringLiteral("ｔｏｄｏ")}});
    w->FindBar1->Open();
    Type(w->FindBar1->Edit, QStringLiteral("to"));
    // Typing only counts: the label has no position yet and the current cell stays where it was
    // until Return or F3.
    QCOMPARE(Label(*w), QStringLiteral("2 件"));
    QCOMPARE(Current(*w), QPoint(1, 1));
    // The field now holds "tox". It matches nothing, although "x" alone is in most Log cells.
    Type(w->FindBar1->Edit, QStringLiteral("x"));
    QCOMPARE(Label(*w), QStringLiteral("見つかりません"));
    w->FindBar1->Edit->clear();
    // An empty query is not a failed one, so the label is empty and does not say that nothing was
    // found.
    QCOMPARE(Label(*w), QString());
}

void FindBarTest::checkBoxesTellCaseAndWidthApart() {
    auto w = Window(6, {{1, 2, QStringLiteral("ABC")},
                        {1, 3, QStringLiteral("ａｂｃ")},
                        {1, 4, QStringLiteral("abc")}});
    w->FindBar1->Open();
    // With both boxes off all three cells match. Telling case apart drops ABC and leaves 2;
    // telling width apart as well drops the full-width ａｂｃ and leaves 1. Each click counts again
    // without Return.
    Type(w->FindBar1->Edit, QStringLiteral("abc"));
    QCOMPARE(Label(*w), QStringLiteral("3 件"));
    w->FindBar1->CaseBox->click();
    QCOMPARE(Label(*w), QStringLiteral("2 件"));
    w->FindBar1->WidthBox->click();
    QCOMPARE(Label(*w), QStringLiteral("1 件"));
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return);
    QCOMPARE(Current(*w), QPoint(1, 4));
    // With only width told apart, ABC and abc match. The current cell is on abc in row 4, the last
    // match, so Return wraps to ABC in row 2.
    w->FindBar1->CaseBox->click();
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return);
    QCOMPARE(Current(*w), QPoint(1, 2));
    QCOMPARE(Label(*w), QStringLiteral("先頭から検索しました"));
}

void FindBarTest::foundDateCellLandsOnItsRowAndTheNextSearchGoesOn() {
    auto w = Window(6, {{0, 3, QStringLiteral("2024/05/01")}, {1, 3, QStringLiteral("05/01分")}});
    w->FindBar1->Open();
    Type(w->FindBar1->Edit, QStringLiteral("05/01"));
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return);
    // The Date column can't hold the current cell: its row's Log cell does.
    QCOMPARE(Current(*w), QPoint(1, 3));
    QCOMPARE(Label(*w), QStringLiteral("1 / 2 件"));
    // The current cell is already (1, 3), the second match. The search has to go on from the Date
    // cell it found, not from the current cell, or it would step over this match. Only the label
    // shows that it moved.
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return);
    QCOMPARE(Current(*w), QPoint(1, 3));
    QCOMPARE(Label(*w), QStringLiteral("2 / 2 件"));
}

void FindBarTest::matchingCellsAreMarkedWhileTheBarShows() {
    auto w = Window(4, {{2, 2, QStringLiteral("資料")}});
    // The unmarked colour, taken from the same column before any search. The cell with text must
    // give the same one, which shows that the corner is clear of the text.
    const QColor plain = CellCorner(*w, 2, 3);
    QCOMPARE(CellCorner(*w, 2, 2), plain);
    w->FindBar1->Open();
    Type(w->FindBar1->Edit, QStringLiteral("資料"));
    QVERIFY(w->FindBar1->Highlights(2, 2));
    QVERIFY(!w->FindBar1->Highlights(2, 3));
    // The marks come with the typing, before Return, and have this colour. The cell below keeps
    // the plain one.
    QCOMPARE(CellCorner(*w, 2, 2), QColor(255, 232, 120));
    QCOMPARE(CellCorner(*w, 2, 3), plain);
    w->FindBar1->Close();
    // The text is still in the field, but a hidden bar marks nothing.
    QVERIFY(!w->FindBar1->Highlights(2, 2));
    QCOMPARE(CellCorner(*w, 2, 2), plain);
}

void FindBarTest::screenReaderHearsTheFoundCellAndTheLabel() {
    auto w = Window(8, {{2, 6, QStringLiteral("見積もり")}});
    AccessibilityEvents events;
    w->FindBar1->Open();
    Type(w->FindBar1->Edit, QStringLiteral("見積"));
    // Opening the bar and typing change the label and the focus too, so those events are dropped
    // and only what Return causes is looked at.
    events.clear();
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return);
    QCOMPARE(Current(*w), QPoint(2, 6));
    bool labelSaid = false;
    for (const auto& e : events.of(QAccessible::NameChanged))
        labelSaid |= e.role == QAccessible::StaticText && e.name == QStringLiteral("1 / 1 件");
    QVERIFY(labelSaid);
    bool cellSelected = false;
    // The focus stays in the bar's field, so the found cell is told as a selection. Its row is 5
    // for grid row 6, as the events count rows without the heading; the column is the grid's own.
    for (const auto& e : events.of(QAccessible::Selection))
        cellSelected |= e.row == 5 && e.col == 2;
    QVERIFY(cellSelected);

    // With the bar hidden the grid has the focus, and the found cell takes it.
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Escape);
    w->SG1->SetCurrent(1, 1);
    events.clear();
    QTest::keyClick(w->SG1, Qt::Key_F3);
    QCOMPARE(Current(*w), QPoint(2, 6));
    bool cellFocused = false;
    for (const auto& e : events.of(QAccessible::Focus))
        cellFocused |= e.row == 5 && e.col == 2;
    QVERIFY(cellFocused);
}

// main() only needs the class declared above, so the tests that follow can still be defined after
// it. The moc include has to come after the class.
QTEST_MAIN(FindBarTest)
// The count shown follows the log as rows go and come back and as the log is closed.
void FindBarTest::countFollowsTheLog() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("log.csv"));
    WriteFileBytes(log, SjisBytes(QStringLiteral("2001/01/01,TODO,x\r\n2001/01/02,b,ｔｏｄｏ\r\n"
                                                 "2001/01/03,c,z\r\n")));
    auto w = Window(1, {});
    ScriptedDialogs dialogs;
    // The answer is set before the click that brings up the file dialog.
    dialogs.AnswerFile(log);
    w->sbFileOpen->click();
    w->FindBar1->Open();
    Type(w->FindBar1->Edit, QStringLiteral("to"));
    QCOMPARE(Label(*w), QStringLiteral("2 件"));
    w->SG1->SetRow(1);
    w->pmRowDel->Click();
    // The count is brought up to date some time after the rows change, so from here on the label
    // is waited for.
    QTRY_COMPARE(Label(*w), QStringLiteral("1 件"));
    QTest::keyClick(w->SG1, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(Label(*w), QStringLiteral("2 件"));
    dialogs.AnswerMessage(mb::IDNO);
    w->mnLogClose->Click();
    QTRY_COMPARE(Label(*w), QStringLiteral("見つかりません"));
}

// A search still going when another log opens is dropped: it read the old log's rows,
// so it neither lands nor counts on the new one.
void FindBarTest::searchUnderWayEndsWhenAnotherLogOpens() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("log.csv"));
    WriteFileBytes(log, "2001/01/01,x,b\r\n2001/01/02,a,c\r\n");
    // So many rows, each with a match, that the search Return starts is still going when the next
    // line looks at Busy().
    auto w = Window(1500000, {});
    w->FindBar1->Open();
    Type(w->FindBar1->Edit, QStringLiteral("x"));
    // Typing starts a count of its own. It has to end first, or Busy() below could be true because
    // of the count and not the search.
    QTRY_VERIFY_WITH_TIMEOUT(!w->FindBar1->Busy(), 20000);
    QTest::keyClick(w->FindBar1->Edit, Qt::Key_Return);
    QVERIFY(w->FindBar1->Busy());
    ScriptedDialogs dialogs;
    w->OpenGivenLog(log);
    QCOMPARE(w->UsedRows(), 3);
    // Checked before any wait: opening the log ends the search at once, not when events are next
    // handled.
    QVERIFY(!w->FindBar1->Busy());
    // Taken after the log is open, so the last comparison shows that the new count came in without
    // moving the current cell.
    const QPoint opened = Current(*w);
    QTRY_COMPARE(Label(*w), QStringLiteral("1 件"));
    QCOMPARE(Current(*w), opened);
}

void FindBarTest::utf8LogIsSearchedByItsCharacters_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("matchWidth");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QList<QPoint>>("marked");
    QTest::newRow("full-width and upper case folded")
        << QStringLiteral("todo") << false << false << QStringLiteral("2 件")
        << QList<QPoint>{{1, 1}, {2, 2}};
    QTest::newRow("case told apart") << QStringLiteral("todo") << true << false
                                     << QStringLiteral("1 件") << QList<QPoint>{{2, 2}};
    QTest::newRow("half-width kana with its voiced mark")
        << QStringLiteral("ガス") << false << false << QStringLiteral("1 件")
        << QList<QPoint>{{1, 2}};
    QTest::newRow("width told apart") << QStringLiteral("ガス") << false << true
                                      << QStringLiteral("見つかりません") << QList<QPoint>{};
    QTest::newRow("hiragana is not katakana")
        << QStringLiteral("がす") << false << false << QStringLiteral("見つかりません")
        << QList<QPoint>{};
    // The log is UTF-8, so a character outside Shift-JIS is searched for like the rest, without
    // the label for text that can't be written.
    QTest::newRow("an emoji Shift-JIS lacks")
        << QStringLiteral("😀") << false << false << QStringLiteral("1 件") << QList<QPoint>{{1, 2}};
    // Row 3 as a log converted on Windows and a file from a Mac write it: the wave dash
    // U+FF5E, パ as ハ and a combining mark. Typed, they are U+301C and パ.
    QTest::newRow("typed wave dash, both told apart")
        << QStringLiteral("10\u301C12") << true << true << QStringLiteral("1 件")
        << QList<QPoint>{{1, 3}};
    // Both boxes are on here, so the two spellings match by a rule of their own and not through
    // the folding the boxes turn off.
    QTest::newRow("typed パ finds ハ with a combining mark, both told apart")
        << QStringLiteral("パン") << true << true << QStringLiteral("1 件")
        << QList<QPoint>{{2, 3}};
}

// A UTF-8 log written by another program: its cells are read as UTF-8 characters, and
// the cells found are marked.
void FindBarTest::utf8LogIsSearchedByItsCharacters() {
    QFETCH(QString, query);
    QFETCH(bool, matchCase);
    QFETCH(bool, matchWidth);
    QFETCH(QString, label);
    QFETCH(QList<QPoint>, marked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("utf8.csv"));
    // toUtf8() writes no byte order mark, so the encoding has to be told from the text itself. The
    // check after opening makes sure of it, as the rows below mean nothing if the log was read as
    // Shift-JIS.
    WriteFileBytes(log, QStringLiteral("2001/01/01,ＴＯＤＯ会議,x\r\n2001/01/02,ｶﾞｽ代😀,todo\r\n"
                                       "2001/01/03,10\uFF5E12,\u30CF\u309A\u30F3\r\n")
                            .toUtf8());
    auto w = Window(1, {});
    ScriptedDialogs dialogs;
    dialogs.AnswerFile(log);
    w->sbFileOpen->click();
    QCOMPARE(w->LogEncoding(), TextEncoding::Utf8);
    w->FindBar1->Open();
    // Set before the text is typed, so that the count typing starts already goes by them.
    w->FindBar1->CaseBox->setChecked(matchCase);
    w->FindBar1->WidthBox->setChecked(matchWidth);
    Type(w->FindBar1->Edit, query);
    QCOMPARE(Label(*w), label);
    // All nine cells are asked, the dates too, so a mark too many fails as well as one missing.
    for (int row = 1; row <= 3; ++row) {
        for (int col = 0; col <= 2; ++col)
            QCOMPARE(w->FindBar1->Highlights(col, row), marked.contains(QPoint(col, row)));
    }
}

#include "tst_findbar.moc"
