// The main window as it first shows, and how it takes resizing and exit.

#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/widgets/HeaderControl.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"
#include "storage/LightStr.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

// Pins down what the window shows and allows before a log is opened, how its cells are drawn in
// two encodings, and how it takes resizing and exit. Each test makes a window of its own with
// MakeTestWindow and reads the widgets straight from it, so the tests share no state and can run
// in any order. Where a question could come up, ScriptedDialogs stands in for the user and records
// what was asked. The expected pixels, captions and hints are written out in full, so a deliberate
// change to the layout or wording has to be made here too.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void captionAndLayout();
    void fileCommandsStartDisabled();
    void toolbarButtonsInOrder_data();
    void toolbarButtonsInOrder();
    void menusInOrder();
    void onlyNoLineBreakChecked();
    void gridStartState();
    void utf8LogDrawnAsShiftJisLog();
    void resizingWidensBarsButNotGrid();
    void exitWithoutChangesAsksNothing();
    void exitWithChangesAsksAfterWindowIsGone();
};

void MainWindowTest::captionAndLayout() {
    // The bars and the grid are placed by fixed pixels: the tool bar takes y 0 to 32, the header
    // bar 33 to 49, and the grid starts at 48. Two pixel rows therefore belong to both header and
    // grid, which is why their stacking order is checked as well.
    auto w = MakeTestWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Quillbook v1.11"));
    QCOMPARE(w->centralWidget()->size(), QSize(285, 232));
    QCOMPARE(w->ToolBar1->geometry(), QRect(0, 0, 285, 33));
    QCOMPARE(w->HC1->geometry(), QRect(0, 33, 285, 17));
    QCOMPARE(w->SG1->geometry(), QRect(0, 48, 285, 177));
    QCOMPARE(w->HC1->SectionWidth(), 285);
    // The header bar lies above the grid where they overlap.
    QVERIFY(w->centralWidget()->children().indexOf(w->HC1) >
            w->centralWidget()->children().indexOf(w->SG1));
    QVERIFY(!w->windowIcon().isNull());
}

void MainWindowTest::fileCommandsStartDisabled() {
    auto w = MakeTestWindow();
    for (QWidget* b : {static_cast<QWidget*>(w->sbLogClose), static_cast<QWidget*>(w->sbFileSave),
                       static_cast<QWidget*>(w->sbMakeText), static_cast<QWidget*>(w->sbClipBoard)})
        QVERIFY(!b->isEnabled());
    // One fewer than the buttons above: sending to the clipboard has a button but no entry in the
    // file menu, as menusInOrder shows.
    for (TMenuItem* m : {w->mnLogClose, w->mnFileSave, w->mnMakeText})
        QVERIFY(!m->Enabled());
    for (QWidget* b : {static_cast<QWidget*>(w->sbNewItem), static_cast<QWidget*>(w->sbNewItemND),
                       static_cast<QWidget*>(w->sbFileOpen), static_cast<QWidget*>(w->sbPRGEND)})
        QVERIFY(b->isEnabled());
    // The text options, the row commands and the date editor do not wait for a log to be opened.
    for (TMenuItem* m :
         {w->Open1, w->mnPRGEND, w->mnNonDate, w->mnNonTime, w->mnCRDate, w->mnCRMemo, w->mnCROll,
          w->mnNonCR, w->mnAddSPC, w->mnTable, w->pmRowAdd, w->pmRowDel, w->pmDateEdit})
        QVERIFY(m->Enabled());
}

// Qt Test runs this first and then calls toolbarButtonsInOrder once for each row. The buttons
// stand edge to edge, so left is 8 + 33 * index: index 3 gives 8 + 99 = 107.
void MainWindowTest::toolbarButtonsInOrder_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("hint");
    QTest::newRow("sbNewItem") << 0 << 8 << QStringLiteral("日付入り新規項目");
    QTest::newRow("sbNewItemND") << 1 << 41 << QStringLiteral("日付なし新規項目");
    QTest::newRow("sbFileOpen") << 2 << 74 << QStringLiteral("ログファイルを開く");
    QTest::newRow("sbLogClose") << 3 << 107 << QStringLiteral("現在のログファイルを閉じる");
    QTest::newRow("sbFileSave") << 4 << 140 << QStringLiteral("ログファイル保存");
    QTest::newRow("sbMakeText") << 5 << 173 << QStringLiteral("テキストとして書き出し");
    QTest::newRow("sbClipBoard") << 6 << 206
                                 << QStringLiteral("テキスト化してクリップボードへ送る");
    QTest::newRow("sbPRGEND") << 7 << 239 << QStringLiteral("終了");
}

void MainWindowTest::toolbarButtonsInOrder() {
    QFETCH(int, index);
    QFETCH(int, left);
    QFETCH(QString, hint);
    auto w = MakeTestWindow();
    // The order must match the index column of the data rows; a button put in between shifts the
    // index and left of those after it.
    TToolButton* buttons[] = {w->sbNewItem,  w->sbNewItemND, w->sbFileOpen,  w->sbLogClose,
                              w->sbFileSave, w->sbMakeText,  w->sbClipBoard, w->sbPRGEND};
    TToolButton* b = buttons[index];
    QCOMPARE(b->geometry(), QRect(left, 2, 33, 23));
    QCOMPARE(b->toolTip(), hint);
    // A button may carry a text as long as its style keeps the text from being drawn.
    QVERIFY(b->text().isEmpty() || b->toolButtonStyle() == Qt::ToolButtonIconOnly);
    QVERIFY(!b->icon().isNull());
    // An icon made from a file that can't be loaded is not null itself but yields a null pixmap,
    // so the check above would not notice it.
    QVERIFY(!b->icon().pixmap(16, 16).isNull());
}

// Lists a menu from top to bottom with "-" for a separator, so one comparison covers the captions,
// their order and the grouping.
static QStringList Captions(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}

void MainWindowTest::menusInOrder() {
    auto w = MakeTestWindow();
    const QList<QAction*> top = w->menuBar()->actions();
    // A failed QCOMPARE leaves the test function, so top[0] and top[1] are read only when both
    // exist.
    QCOMPARE(top.size(), 2);
    QCOMPARE(top[0]->text(), QStringLiteral("ファイル"));
    QCOMPARE(top[1]->text(), QStringLiteral("テキスト形式設定"));
    QCOMPARE(Captions(w->mnFileOpen),
             QStringList({QStringLiteral("開　く"), QStringLiteral("閉じる"), QStringLiteral("-"),
                          QStringLiteral("保　存"), QStringLiteral("テキスト保存"),
                          QStringLiteral("-"), QStringLiteral("終　了")}));
    QCOMPARE(Captions(w->N2),
             QStringList(
                 {QStringLiteral("デートなし"), QStringLiteral("時間のみ省略"), QStringLiteral("-"),
                  QStringLiteral("デートで改行"), QStringLiteral("メモ欄で改行"),
                  QStringLiteral("すべて改行"), QStringLiteral("改行なし"), QStringLiteral("-"),
                  QStringLiteral("ログごとに空白行追加"), QStringLiteral("テーブルタグ付き出力")}));
    QCOMPARE(Captions(w->PopupMenu1),
             QStringList(
                 {QStringLiteral("行挿入"), QStringLiteral("行削除"), QStringLiteral("デート編集"),
                  QStringLiteral("-"), QStringLiteral("元に戻す"), QStringLiteral("やり直し"),
                  QStringLiteral("-"), QStringLiteral("検索"), QStringLiteral("次の競合")}));
    // No item has a shortcut.
    for (QMenu* m : {w->mnFileOpen, w->N2, w->PopupMenu1})
        for (QAction* a : m->actions())
            QVERIFY(a->shortcut().isEmpty());
}

void MainWindowTest::onlyNoLineBreakChecked() {
    auto w = MakeTestWindow();
    for (TMenuItem* m : {w->mnNonDate, w->mnNonTime, w->mnCRDate, w->mnCRMemo, w->mnCROll,
                         w->mnAddSPC, w->mnTable})
        QVERIFY(!m->Checked());
    QVERIFY(w->mnNonCR->Checked());
    // Stronger than being unchecked: this entry is a plain command and can't take a check mark at
    // all.
    QVERIFY(!w->Open1->isCheckable());
}

void MainWindowTest::gridStartState() {
    auto w = MakeTestWindow();
    QCOMPARE(w->SG1->ColCount(), 3);
    QCOMPARE(w->SG1->RowCount(), 2);
    QCOMPARE(w->SG1->ColWidth(0), 64);
    QCOMPARE(w->SG1->ColWidth(1), 80);
    QCOMPARE(w->SG1->ColWidth(2), 128);
    QCOMPARE(w->SG1->DefaultRowHeight(), 24);
    QCOMPARE(CellText(*w->SG1, 0, 0), QStringLiteral("デート"));
    QCOMPARE(CellText(*w->SG1, 1, 0), QStringLiteral("ログ"));
    QCOMPARE(CellText(*w->SG1, 2, 0), QStringLiteral("メモ"));
    for (int c = 0; c < 3; ++c)
        QCOMPARE(CellText(*w->SG1, c, 1), QString());
    // Only one of the two rows counts as used, since row 1 is still blank in its three columns.
    QCOMPARE(w->UsedRows(), 1);
    QCOMPARE(w->ChangeCount(), 0);
    QCOMPARE(w->WorkList().FCount(), 0);
    QCOMPARE(w->HC1->SectionText(), QString());
    // Column 1 or 2 may be current at the start, but not the date column 0.
    QVERIFY(w->SG1->Col() >= 1);
}

// The window's own drawing of the cells (word-wrapped) and of the header row reads each
// log in its encoding: the same texts look the same in either.
void MainWindowTest::utf8LogDrawnAsShiftJisLog() {
    auto w = MakeTestWindow();
    w->sbNewItem->click();
    // The texts mix characters whose byte lengths differ between the encodings: a kanji takes 2
    // bytes in Shift_JIS and 3 in UTF-8, a half-width kana 1 and 3, an ASCII letter 1 in both.
    // Code that takes bytes for columns would draw or wrap them differently.
    const auto fill = [&w] {
        SetCellText(*w->SG1, 1, 1, QStringLiteral("会議の資料 and ｶﾞｲﾄﾞ"));
        SetCellText(*w->SG1, 2, 1, QStringLiteral("α○① 至急"));
    };
    fill();
    // Taken before the switch, because the same grid is refilled and grabbed again below.
    const QImage shiftJis = w->SG1->grab().toImage();

    w->ShowLogEncoding(TextEncoding::Utf8);
    fill();

    // 15 + 5 + 15 = 35 bytes, where Shift_JIS would need 10 + 5 + 5 = 20. This proves the cell
    // really changed encoding, so that the image comparison can't pass on unchanged bytes.
    QCOMPARE(w->SG1->Cell(1, 1).size(), size_t(35)); // 5 + 5 + 5 characters, 3 + 1 + 3 bytes
    // fill never writes row 0, so the heading must have been put into UTF-8 by the switch itself.
    QCOMPARE(w->SG1->Cell(1, 0), std::string_view("\xE3\x83\xAD\xE3\x82\xB0")); // ログ
    QCOMPARE(w->SG1->grab().toImage(), shiftJis);
}

void MainWindowTest::resizingWidensBarsButNotGrid() {
    auto w = MakeTestWindow();
    // Grows the window from its present size, since the outer height also includes the menu bar.
    // Only the differences matter: 285 + 200 = 485 for the bars.
    w->resize(w->width() + 200, w->height() + 100);
    QCoreApplication::processEvents();
    QCOMPARE(w->ToolBar1->width(), 485);
    QCOMPARE(w->HC1->width(), 485);
    // The bar grows but its section keeps the starting width, in line with the grid below.
    QCOMPARE(w->HC1->SectionWidth(), 285);
    QCOMPARE(w->SG1->geometry(), QRect(0, 48, 285, 177));
}

void MainWindowTest::exitWithoutChangesAsksNothing() {
    // Declared before the window and so destroyed after it: the script is still in place for
    // whatever the window does while closing.
    ScriptedDialogs dialogs;
    auto w = MakeTestWindow();
    w->mnPRGEND->Click();
    QVERIFY(!w->isVisible());
    // The count is read only after this call, so a question put once the window is hidden would be
    // caught too.
    w->DestroyForm();
    QCOMPARE(dialogs.asked().size(), size_t(0));
}

void MainWindowTest::exitWithChangesAsksAfterWindowIsGone() {
    ScriptedDialogs dialogs;
    // The answer has to be ready before the exit, as the question comes up inside the calls below.
    dialogs.AnswerMessage(mb::IDNO);
    auto w = MakeTestWindow();
    // The new row is the unsaved change that makes the exit ask. This test leaves by the toolbar
    // button, the one above by the menu.
    w->sbNewItem->click();
    w->sbPRGEND->click();
    w->DestroyForm();
    QCOMPARE(dialogs.asked().size(), size_t(1));
    // Safe to index, as the size check before it ends the test when nothing was asked.
    const auto& q = dialogs.asked()[0];
    QCOMPARE(q.text, QStringLiteral("ログデータが変更されています。変更を保存しますか？"));
    QCOMPARE(q.caption, QStringLiteral("保存の確認"));
    QCOMPARE(q.style, 0x34);
    // The window must already be off the screen when the question appears.
    QVERIFY(!q.ownerShown);
}

QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
