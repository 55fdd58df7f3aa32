// The window as a screen reader reads it through Qt's accessibility: the log grid as a
// table with its column headers, its cells' texts and the current cell, the cell editor
// as the editable text of its cell, the names of the image-only toolbar buttons and of
// the header bar (and its mark of a UTF-8 log), and the events that tell a connected
// reader of moves and changes. A UTF-8 log reads as a Shift-JIS log with the same texts.

#include "AccessibilityEvents.h"
#include "ScriptedDialogs.h"
#include "TestWindow.h"

#include "platform/widgets/HeaderControl.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/ToolBar.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

namespace {

QAccessibleInterface* Table(TFmMein& w) {
    return QAccessible::queryAccessibleInterface(w.SG1);
}

QAccessibleInterface* CellAt(TFmMein& w, int row, int col) {
    return Table(w)->tableInterface()->cellAt(row, col);
}

QString CellName(TFmMein& w, int row, int col) {
    QAccessibleInterface* cell = CellAt(w, row, col);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
}

// Typed characters as key events carrying text, which is how any character, Latin-1
// or not, reaches a widget.
void Type(QWidget* target, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(target, &release);
    }
}

using Events = std::vector<AccessibilityEvents::Event>;
using Change = QAccessibleTableModelChangeEvent;

// The cells named by events of a kind, as "row:col" in the table's numbering.
QStringList Places(const Events& events) {
    QStringList places;
    for (const auto& event : events)
        places << QStringLiteral("%1:%2").arg(event.row).arg(event.col);
    return places;
}

// Table model changes as "kind first-last" (the table's rows).
QStringList ModelChanges(const AccessibilityEvents& recorded) {
    static const char* const kinds[] = {"reset",         "data",         "rows inserted",
                                        "cols inserted", "rows removed", "cols removed"};
    QStringList changes;
    for (const auto& event : recorded.of(QAccessible::TableModelChanged)) {
        QString change = QLatin1String(kinds[event.modelChange]);
        if (event.modelChange != Change::ModelReset)
            change += QStringLiteral(" %1-%2").arg(event.firstRow).arg(event.lastRow);
        changes << change;
    }
    return changes;
}

} // namespace

Q_DECLARE_METATYPE(TextEncoding)

class GridAccessibleTest : public QObject {
    Q_OBJECT
private slots:
    void gridIsTableWithColumnHeaders_data();
    void gridIsTableWithColumnHeaders();
    void cellTextDecoded_data();
    void cellTextDecoded();
    void newEntryAndEditRead();
    void currentCellFocusedAndSelected();
    void editorIsEditableTextOfItsCell();
    void cellObjectsStayFew();
    void heldCellOutlivesLookups();
    void lastHandedOutCellsOutliveTrim();
    void toolButtonsNamedByHint_data();
    void toolButtonsNamedByHint();
    void headerBarNamedByPath();
    void headerBarMarksUtf8Log();
    void focusFollowsCurrentCell_data();
    void focusFollowsCurrentCell();
    void focusFollowsOpenEditor();
    void cellTextChangeTold();
    void keptTextFollowsChanges();
    void rowChangesNotified_data();
    void rowChangesNotified();
    void openIsOneReset();
};

void GridAccessibleTest::gridIsTableWithColumnHeaders_data() {
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("Shift-JIS log") << TextEncoding::Cp932;
    QTest::newRow("UTF-8 log") << TextEncoding::Utf8;
}

void GridAccessibleTest::gridIsTableWithColumnHeaders() {
    QFETCH(TextEncoding, encoding);
    auto w = MakeTestWindow();
    w->ShowLogEncoding(encoding);
    QAccessibleInterface* table = Table(*w);
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface* t = table->tableInterface();
    QVERIFY(t);
    // The empty log's placeholder row is the table's one row.
    QCOMPARE(t->rowCount(), 1);
    QCOMPARE(t->columnCount(), 3);
    const QStringList headers = {QStringLiteral("デート"), QStringLiteral("ログ"),
                                 QStringLiteral("メモ")};
    for (int col = 0; col < 3; ++col) {
        QCOMPARE(t->columnDescription(col), headers[col]);
        const QList<QAccessibleInterface*> header =
            t->cellAt(0, col)->tableCellInterface()->columnHeaderCells();
        QCOMPARE(header.size(), 1);
        QCOMPARE(header[0]->role(), QAccessible::ColumnHeader);
        QCOMPARE(header[0]->text(QAccessible::Name), headers[col]);
        // The header cells are the table's first children, the log's cells follow.
        QCOMPARE(table->child(col), header[0]);
        QCOMPARE(table->indexOfChild(t->cellAt(0, col)), 3 + col);
        QCOMPARE(t->cellAt(0, col)->parent(), table);
    }
    QCOMPARE(table->childCount(), 6);
    QVERIFY(!t->cellAt(1, 0));
}

void GridAccessibleTest::cellTextDecoded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TextEncoding>("encoding");
    constexpr TextEncoding sjis = TextEncoding::Cp932;
    constexpr TextEncoding utf8 = TextEncoding::Utf8;
    QTest::newRow("ascii") << QByteArray("Call Bob") << QStringLiteral("Call Bob") << sjis;
    QTest::newRow("kanji") << QByteArray("\x89\xEF\x8B\x63") << QStringLiteral("会議") << sjis;
    QTest::newRow("wave dash") << QByteArray("\x81\x60") << QStringLiteral("～") << sjis;
    QTest::newRow("half-width kana") << QByteArray("\xB6\xC5") << QStringLiteral("ｶﾅ") << sjis;
    // Bytes that are no Shift-JIS are shown, and read, as the replacement mark.
    QTest::newRow("invalid") << QByteArray("a\x85\x40z") << QStringLiteral("a\uFFFDz") << sjis;
    QTest::newRow("ampersand") << QByteArray("R&D") << QStringLiteral("R&D") << sjis;
    QTest::newRow("empty") << QByteArray() << QString() << sjis;
    QTest::newRow("UTF-8 kanji") << QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0") << QStringLiteral("会議")
                                 << utf8;
    QTest::newRow("UTF-8 heart, emoji and 𠮷")
        << QByteArray("\xE2\x99\xA5\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7")
        << QStringLiteral("♥\U0001F600\U00020BB7") << utf8;
    QTest::newRow("UTF-8 half-width kana")
        << QByteArray("\xEF\xBD\xB6\xEF\xBE\x85") << QStringLiteral("ｶﾅ") << utf8;
    QTest::newRow("UTF-8 invalid byte")
        << QByteArray("a\xFFz") << QStringLiteral("a\uFFFDz") << utf8;
}

void GridAccessibleTest::cellTextDecoded() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(TextEncoding, encoding);
    auto w = MakeTestWindow();
    w->ShowLogEncoding(encoding);
    w->SG1->SetCell(2, 1, std::string_view(bytes.constData(), size_t(bytes.size())));
    QAccessibleInterface* cell = CellAt(*w, 0, 2);
    QCOMPARE(cell->text(QAccessible::Name), text);
    QAccessibleTextInterface* textInterface = cell->textInterface();
    QVERIFY(textInterface);
    QCOMPARE(textInterface->characterCount(), int(text.size()));
    QCOMPARE(textInterface->text(0, int(text.size())), text);
}

void GridAccessibleTest::newEntryAndEditRead() {
    auto w = FocusedWindow();
    w->sbNewItem->click();
    w->sbNewItem->click();
    QAccessibleTableInterface* t = Table(*w)->tableInterface();
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(Table(*w)->childCount(), 9);
    QCOMPARE(CellName(*w, 1, 0), QStringLiteral("2001/05/12 9:05:33"));
    QCOMPARE(CellName(*w, 1, 1), QString());
    // Typed into the new entry's Log cell, which is the current cell.
    Type(w->SG1, QStringLiteral("会議"));
    QTest::keyClick(w->SG1->Editor(), Qt::Key_Return);
    QCOMPARE(CellName(*w, 1, 1), QStringLiteral("会議"));
    QCOMPARE(CellAt(*w, 1, 1)->textInterface()->text(0, 2), QStringLiteral("会議"));
    // Edited again: the reader gets the new text from the same question.
    QTest::keyClick(w->SG1, Qt::Key_F2);
    QTest::keyClick(w->SG1->Editor(), Qt::Key_End);
    Type(w->SG1->Editor(), QStringLiteral(" 10時"));
    QTest::keyClick(w->SG1->Editor(), Qt::Key_Return);
    QCOMPARE(CellName(*w, 1, 1), QStringLiteral("会議 10時"));
}

void GridAccessibleTest::currentCellFocusedAndSelected() {
    auto w = FocusedWindow();
    for (int i = 0; i < 3; ++i)
        w->sbNewItemND->click();
    QTest::keyClick(w->SG1, Qt::Key_Up);
    QTest::keyClick(w->SG1, Qt::Key_Right);
    // The current cell is the Memo cell of the second entry.
    QCOMPARE(w->SG1->Row(), 2);
    QCOMPARE(w->SG1->Col(), 2);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QAccessible::State state = CellAt(*w, row, col)->state();
            const bool current = row == 1 && col == 2;
            QCOMPARE(bool(state.focused), current);
            QCOMPARE(bool(state.selected), current);
            QCOMPARE(bool(state.focusable), col > 0);
            QCOMPARE(CellAt(*w, row, col)->tableCellInterface()->isSelected(), current);
        }
    }
    QAccessibleTableInterface* t = Table(*w)->tableInterface();
    QCOMPARE(t->selectedCellCount(), 1);
    QCOMPARE(t->selectedCells(), QList<QAccessibleInterface*>{CellAt(*w, 1, 2)});
    QCOMPARE(Table(*w)->focusChild(), CellAt(*w, 1, 2));
    // A block from the current cell up to the first entry's Log cell.
    QTest::keyClick(w->SG1, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(w->SG1, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(t->selectedCellCount(), 4);
    QCOMPARE(t->selectedCells().size(), 4);
    QVERIFY(CellAt(*w, 0, 1)->state().selected);
    QVERIFY(!CellAt(*w, 0, 1)->state().focused);
    QVERIFY(CellAt(*w, 1, 2)->state().focused);
    QVERIFY(!CellAt(*w, 2, 2)->state().selected);
    QVERIFY(!CellAt(*w, 1, 0)->state().selected);
}

void GridAccessibleTest::editorIsEditableTextOfItsCell() {
    auto w = FocusedWindow();
    w->sbNewItem->click();
    SetCellText(*w->SG1, 2, 1, QStringLiteral("資料"));
    QTest::keyClick(w->SG1, Qt::Key_Right);
    QCOMPARE(CellAt(*w, 0, 2)->childCount(), 0);
    QTest::keyClick(w->SG1, Qt::Key_F2);
    QVERIFY(w->SG1->EditorOpen());

    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(w->SG1->Editor());
    QCOMPARE(editor->role(), QAccessible::EditableText);
    QVERIFY(editor->state().editable);
    QVERIFY(editor->state().focused);
    QCOMPARE(editor->text(QAccessible::Name), QStringLiteral("メモ"));
    QCOMPARE(editor->text(QAccessible::Value), QStringLiteral("資料"));
    QCOMPARE(editor->parent(), CellAt(*w, 0, 2));
    QCOMPARE(CellAt(*w, 0, 2)->childCount(), 1);
    QCOMPARE(CellAt(*w, 0, 2)->child(0), editor);
    QCOMPARE(Table(*w)->focusChild(), editor);
    QCOMPARE(editor->textInterface()->text(0, 2), QStringLiteral("資料"));

    // Text put in by a client reaches the cell as typed text does, and counts.
    const int changes = w->ChangeCount();
    editor->editableTextInterface()->insertText(2, QStringLiteral("を準備"));
    QCOMPARE(CellText(*w->SG1, 2, 1), QStringLiteral("資料を準備"));
    QCOMPARE(CellName(*w, 0, 2), QStringLiteral("資料を準備"));
    QCOMPARE(w->ChangeCount(), changes + 1);
    editor->editableTextInterface()->deleteText(0, 2);
    QCOMPARE(CellText(*w->SG1, 2, 1), QStringLiteral("を準備"));

    QTest::keyClick(w->SG1->Editor(), Qt::Key_Return);
    QCOMPARE(CellAt(*w, 0, 2)->childCount(), 0);
    QCOMPARE(Table(*w)->focusChild(), CellAt(*w, 0, 2));
}

// Cells are made as a client asks for them; asking across a long log keeps only those
// near the screen beside the last few, never one per row.
void GridAccessibleTest::cellObjectsStayFew() {
    auto w = MakeTestWindow();
    w->SG1->SetRowCount(100001);
    QAccessibleTableInterface* t = Table(*w)->tableInterface();
    QCOMPARE(t->rowCount(), 100000);
    QCOMPARE(Table(*w)->childCount(), 300003);
    QAccessibleInterface* onScreen = t->cellAt(0, 1);
    const QAccessible::Id onScreenId = QAccessible::uniqueId(onScreen);
    const QAccessible::Id farId = QAccessible::uniqueId(t->cellAt(50000, 1));
    for (int row = 1000; row < 100000; row += 20)
        QVERIFY(t->cellAt(row, 2));
    // Let go of back in the event loop, once no caller holds them.
    QCoreApplication::processEvents();
    QCOMPARE(QAccessible::accessibleInterface(onScreenId), onScreen);
    QCOMPARE(t->cellAt(0, 1), onScreen);
    QVERIFY(!QAccessible::accessibleInterface(farId));
    // A block over every row is counted whole and listed near the screen only.
    QTest::keyClick(w->SG1, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(t->selectedCellCount(), 100000);
    QVERIFY(t->selectedCells().size() < 100);
}

// A cell far from the screen, held by its asker while many cells are made (a cell asking
// for its column header is one such asker), answers until the asker is done.
void GridAccessibleTest::heldCellOutlivesLookups() {
    auto w = MakeTestWindow();
    w->SG1->SetRowCount(100001);
    w->SG1->SetCell(2, 90001, "far");
    QAccessibleTableInterface* t = Table(*w)->tableInterface();
    QAccessibleInterface* far = t->cellAt(90000, 2);
    const QAccessible::Id farId = QAccessible::uniqueId(far);
    for (int row = 1000; row < 1000 + 1023; ++row)
        QVERIFY(t->cellAt(row, 2));
    // The 1,025th cell: the header, made during the far cell's own question.
    const QList<QAccessibleInterface*> header = far->tableCellInterface()->columnHeaderCells();
    QCOMPARE(header.size(), 1);
    QCOMPARE(header[0]->text(QAccessible::Name), QStringLiteral("メモ"));
    for (int row = 3000; row < 5000; ++row)
        QVERIFY(t->cellAt(row, 2));
    QCOMPARE(QAccessible::accessibleInterface(farId), far);
    QCOMPARE(far->text(QAccessible::Name), QStringLiteral("far"));
    QCOMPARE(far->tableCellInterface()->rowIndex(), 90000);
    QCoreApplication::processEvents();
    QVERIFY(!QAccessible::accessibleInterface(farId));
    QCOMPARE(QAccessible::accessibleInterface(QAccessible::uniqueId(header[0])), header[0]);
}

// A reader asks for a cell in one question and for its text in the next, with the event
// loop between them. However many cells it has asked for far from the screen, the last
// 1,024 it was handed answer; those handed out before them are let go, oldest first.
void GridAccessibleTest::lastHandedOutCellsOutliveTrim() {
    auto w = MakeTestWindow();
    w->SG1->SetRowCount(20001);
    for (int row = 1; row <= 20000; ++row)
        SetCellText(*w->SG1, 1, row, QStringLiteral("ログ%1").arg(row - 1));
    QAccessibleTableInterface* t = Table(*w)->tableInterface();
    constexpr int kept = 1024;
    constexpr int asked = 4000;
    constexpr int first = 10000; // table rows far below the screen
    std::vector<QAccessible::Id> ids;
    for (int i = 0; i < asked; ++i) {
        ids.push_back(QAccessible::uniqueId(t->cellAt(first + i, 1)));
        QCoreApplication::processEvents();
        QAccessibleInterface* cell = QAccessible::accessibleInterface(ids.back());
        QVERIFY2(cell, qPrintable(QStringLiteral("row %1 went before its text").arg(first + i)));
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("ログ%1").arg(first + i));
    }
    for (int i = 0; i < asked; ++i) {
        QAccessibleInterface* cell = QAccessible::accessibleInterface(ids[i]);
        if (i < asked - kept) {
            QVERIFY2(!cell, qPrintable(QStringLiteral("row %1 is still kept").arg(first + i)));
        } else {
            QVERIFY2(cell, qPrintable(QStringLiteral("row %1 was let go").arg(first + i)));
            QAccessibleTextInterface* text = cell->textInterface();
            QCOMPARE(text->text(0, text->characterCount()),
                     QStringLiteral("ログ%1").arg(first + i));
        }
    }
    // Handed out again, the oldest kept cell is the newest: the next new cell lets the one
    // after it go instead.
    const int oldest = asked - kept;
    QCOMPARE(QAccessible::uniqueId(t->cellAt(first + oldest, 1)), ids[oldest]);
    QVERIFY(t->cellAt(first + asked, 1));
    QCoreApplication::processEvents();
    QVERIFY(QAccessible::accessibleInterface(ids[oldest]));
    QVERIFY(!QAccessible::accessibleInterface(ids[oldest + 1]));
    QVERIFY(QAccessible::accessibleInterface(ids[oldest + 2]));
}

void GridAccessibleTest::toolButtonsNamedByHint_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("sbNewItem") << 0 << QStringLiteral("日付入り新規項目");
    QTest::newRow("sbNewItemND") << 1 << QStringLiteral("日付なし新規項目");
    QTest::newRow("sbFileOpen") << 2 << QStringLiteral("ログファイルを開く");
    QTest::newRow("sbLogClose") << 3 << QStringLiteral("現在のログファイルを閉じる");
    QTest::newRow("sbFileSave") << 4 << QStringLiteral("ログファイル保存");
    QTest::newRow("sbMakeText") << 5 << QStringLiteral("テキストとして書き出し");
    QTest::newRow("sbClipBoard") << 6 << QStringLiteral("テキスト化してクリップボードへ送る");
    QTest::newRow("sbPRGEND") << 7 << QStringLiteral("終了");
}

void GridAccessibleTest::toolButtonsNamedByHint() {
    QFETCH(int, button);
    QFETCH(QString, name);
    auto w = MakeTestWindow();
    TToolButton* buttons[] = {w->sbNewItem,  w->sbNewItemND, w->sbFileOpen,  w->sbLogClose,
                              w->sbFileSave, w->sbMakeText,  w->sbClipBoard, w->sbPRGEND};
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(buttons[button]);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), name);
}

void GridAccessibleTest::headerBarNamedByPath() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("a.csv"));
    WriteFileBytes(log, QByteArray("x,y,z\r\n"));
    ScriptedDialogs dialogs;
    dialogs.AnswerFile(log);
    auto w = MakeTestWindow();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w->HC1);
    QCOMPARE(bar->text(QAccessible::Name), QString());
    w->sbFileOpen->click();
    QCOMPARE(w->HC1->SectionText(), log);
    QCOMPARE(bar->text(QAccessible::Name), log);
    w->sbLogClose->click();
    QCOMPARE(bar->text(QAccessible::Name), QString());
}

// A UTF-8 log is marked at the right end of the header bar, and a reader hears it as the
// bar's description; a Shift-JIS log's bar is drawn and read as it always was.
void GridAccessibleTest::headerBarMarksUtf8Log() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("a.csv"));
    WriteFileBytes(log, QByteArray("x,y,z\r\n"));
    ScriptedDialogs dialogs;
    dialogs.AnswerFile(log);
    auto w = MakeTestWindow();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(w->HC1);
    w->sbFileOpen->click();
    const QImage shiftJis = w->HC1->grab().toImage();
    QCOMPARE(w->HC1->Mark(), QString());
    QCOMPARE(bar->text(QAccessible::Description), QString());

    w->ShowLogEncoding(TextEncoding::Utf8);
    QCOMPARE(w->SG1->Encoding(), TextEncoding::Utf8);
    QCOMPARE(w->HC1->Mark(), QStringLiteral("UTF-8"));
    QCOMPARE(bar->text(QAccessible::Name), log);
    QCOMPARE(bar->text(QAccessible::Description), QStringLiteral("文字コード UTF-8"));
    QVERIFY(w->HC1->grab().toImage() != shiftJis);
    // The path leaves the mark its room.
    QVERIFY(w->HC1->MarkWidth() > 0);
    QVERIFY(w->HC1->fontMetrics().horizontalAdvance(w->HC1->SectionText()) <=
            w->HC1->SectionWidth() - w->HC1->MarkWidth());

    w->ShowLogEncoding(TextEncoding::Cp932);
    QCOMPARE(w->HC1->Mark(), QString());
    QCOMPARE(bar->text(QAccessible::Description), QString());
    QCOMPARE(w->HC1->grab().toImage(), shiftJis);

    // Closing a UTF-8 log leaves the new, Shift-JIS log without the mark.
    w->ShowLogEncoding(TextEncoding::Utf8);
    w->sbLogClose->click();
    QCOMPARE(w->SG1->Encoding(), TextEncoding::Cp932);
    QCOMPARE(w->HC1->Mark(), QString());
    QCOMPARE(bar->text(QAccessible::Description), QString());
}

void GridAccessibleTest::focusFollowsCurrentCell_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("focused");
    // Three entries, the current cell on the third entry's Log cell (table row 2).
    QTest::newRow("up") << QStringLiteral("u") << QStringList{"1:1"};
    QTest::newRow("right, up, up") << QStringLiteral("ruu") << QStringList{"2:2", "1:2", "0:2"};
    QTest::newRow("left stops at the Log column") << QStringLiteral("l") << QStringList{};
    QTest::newRow("ctrl+home") << QStringLiteral("h") << QStringList{"0:1"};
}

void GridAccessibleTest::focusFollowsCurrentCell() {
    QFETCH(QString, keys);
    QFETCH(QStringList, focused);
    auto w = FocusedWindow();
    for (int i = 0; i < 3; ++i)
        w->sbNewItemND->click();
    AccessibilityEvents recorded;
    for (const QChar key : keys) {
        switch (key.unicode()) {
        case 'u':
            QTest::keyClick(w->SG1, Qt::Key_Up);
            break;
        case 'r':
            QTest::keyClick(w->SG1, Qt::Key_Right);
            break;
        case 'l':
            QTest::keyClick(w->SG1, Qt::Key_Left);
            break;
        case 'h':
            QTest::keyClick(w->SG1, Qt::Key_Home, Qt::ControlModifier);
            break;
        }
    }
    const Events focus = recorded.of(QAccessible::Focus);
    QCOMPARE(Places(focus), focused);
    for (const auto& event : focus)
        QCOMPARE(event.role, QAccessible::Cell);
    // Each cell the focus lands on is announced as selected.
    QCOMPARE(Places(recorded.of(QAccessible::Selection)), focused);
}

void GridAccessibleTest::focusFollowsOpenEditor() {
    auto w = FocusedWindow();
    w->sbNewItemND->click();
    w->sbNewItemND->click();
    SetCellText(*w->SG1, 1, 1, QStringLiteral("会議"));
    QTest::keyClick(w->SG1, Qt::Key_F2);
    AccessibilityEvents recorded;
    // The editor follows the current cell up and keeps the focus: it is announced again,
    // now as the editable text of the cell it has moved to.
    QTest::keyClick(w->SG1->Editor(), Qt::Key_Up);
    const Events focus = recorded.of(QAccessible::Focus);
    QCOMPARE(focus.size(), size_t(1));
    QCOMPARE(focus[0].role, QAccessible::EditableText);
    QCOMPARE(focus[0].name, QStringLiteral("ログ"));
    QAccessibleInterface* editor = QAccessible::queryAccessibleInterface(w->SG1->Editor());
    QCOMPARE(editor->parent(), CellAt(*w, 0, 1));
    QCOMPARE(editor->text(QAccessible::Value), QStringLiteral("会議"));
}

void GridAccessibleTest::cellTextChangeTold() {
    auto w = FocusedWindow();
    w->sbNewItemND->click();
    AccessibilityEvents recorded;
    // A client has read the Log cell; the Memo cell it never asked for.
    QCOMPARE(CellName(*w, 0, 1), QString());
    Type(w->SG1, QStringLiteral("会議"));
    SetCellText(*w->SG1, 2, 1, QStringLiteral("資料"));
    const Events updates = recorded.of(QAccessible::TextUpdated);
    QCOMPARE(Places(updates), (QStringList{"0:1", "0:1"}));
    QCOMPARE(updates[0].removed, QString());
    QCOMPARE(updates[0].inserted, QStringLiteral("会"));
    QCOMPARE(updates[1].removed, QStringLiteral("会"));
    QCOMPARE(updates[1].inserted, QStringLiteral("会議"));
    QCOMPARE(Places(recorded.of(QAccessible::NameChanged)), (QStringList{"0:1", "0:1"}));
    // Written by the program, a text is told alike.
    recorded.clear();
    QTest::keyClick(w->SG1->Editor(), Qt::Key_Return);
    SetCellText(*w->SG1, 1, 1, QStringLiteral("会議 10時"));
    QCOMPARE(Places(recorded.of(QAccessible::TextUpdated)), QStringList{"0:1"});
    QCOMPARE(recorded.of(QAccessible::TextUpdated)[0].inserted, QStringLiteral("会議 10時"));
}

// A cell's text is decoded once and kept while a reader listens; every change reaches
// it, texts of one length written in turn (their storage reused) and a change made while
// no reader listened alike.
void GridAccessibleTest::keptTextFollowsChanges() {
    auto w = FocusedWindow();
    w->sbNewItemND->click();
    QAccessibleInterface* cell = nullptr;
    {
        AccessibilityEvents reader;
        cell = CellAt(*w, 0, 1);
        QCOMPARE(cell->text(QAccessible::Name), QString());
        for (const QString& text :
             {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef")}) {
            SetCellText(*w->SG1, 1, 1, text);
            QCOMPARE(cell->text(QAccessible::Name), text);
            QCOMPARE(cell->textInterface()->text(0, 2), text);
        }
    }
    SetCellText(*w->SG1, 1, 1, QStringLiteral("gh"));
    AccessibilityEvents reader;
    QCOMPARE(CellAt(*w, 0, 1), cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("gh"));
    QCOMPARE(cell->textInterface()->characterCount(), 2);
}

void GridAccessibleTest::rowChangesNotified_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("changes");
    // Four entries, the current cell in the second (grid row 2, table row 1). Each
    // command is told as the grid carries it out: an inserted row comes at the end and
    // moves up to its place; a deleted one moves to the end and goes from there.
    QTest::newRow("new entry") << QStringLiteral("new")
                               << QStringList{QStringLiteral("rows inserted 4-4")};
    QTest::newRow("insert row") << QStringLiteral("insert")
                                << QStringList{QStringLiteral("rows inserted 4-4"),
                                               QStringLiteral("data 1-4")};
    QTest::newRow("delete row") << QStringLiteral("delete")
                                << QStringList{QStringLiteral("data 1-3"),
                                               QStringLiteral("rows removed 3-3")};
    QTest::newRow("drag a row down")
        << QStringLiteral("drag") << QStringList{QStringLiteral("data 0-2")};
    QTest::newRow("close the log") << QStringLiteral("close") << QStringList{"reset"};
}

void GridAccessibleTest::rowChangesNotified() {
    QFETCH(QString, command);
    QFETCH(QStringList, changes);
    auto w = FocusedWindow();
    for (int i = 0; i < 4; ++i)
        w->sbNewItemND->click();
    w->SG1->SetRow(2);
    ScriptedDialogs dialogs;
    dialogs.AnswerMessage(mb::IDNO);
    AccessibilityEvents recorded;
    if (command == QLatin1String("new"))
        w->sbNewItem->click();
    else if (command == QLatin1String("insert"))
        w->pmRowAdd->Click();
    else if (command == QLatin1String("delete"))
        w->pmRowDel->Click();
    else if (command == QLatin1String("drag"))
        DragRow(*w->SG1, 1, 3);
    else
        w->sbLogClose->click();
    QCOMPARE(ModelChanges(recorded), changes);
}

// However long the log, an open is one reset: no event for each of its rows.
void GridAccessibleTest::openIsOneReset() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("long.csv"));
    QByteArray lines;
    for (int i = 0; i < 5000; ++i)
        lines += "2001/05/12,a,b\r\n";
    WriteFileBytes(log, lines);
    ScriptedDialogs dialogs;
    dialogs.AnswerFile(log);
    auto w = FocusedWindow();
    w->sbNewItem->click();
    QCOMPARE(CellName(*w, 0, 0), QStringLiteral("2001/05/12 9:05:33"));
    AccessibilityEvents recorded;
    dialogs.AnswerMessage(mb::IDNO);
    w->sbFileOpen->click();
    QCOMPARE(w->SG1->RowCount(), 5001);
    QCOMPARE(ModelChanges(recorded), QStringList{"reset"});
    QVERIFY(recorded.all().size() < 10);
    // The cell read before the open is told nothing: its object went with the reset.
    QVERIFY(recorded.of(QAccessible::TextUpdated).empty());
    QCOMPARE(CellName(*w, 0, 0), QStringLiteral("2001/05/12"));
    QCOMPARE(CellName(*w, 4999, 2), QStringLiteral("b"));
}

QTEST_MAIN(GridAccessibleTest)
#include "tst_gridaccessible.moc"
