// Typing straight into the grid through an input method, in the main window: the first
// composition opens the cell editor as a typed character does and goes on there while
// the grid keeps the focus; the committed text lands in the cell and counts as one
// change; the Date column stays out of it. A UTF-8 log takes the committed text as
// UTF-8 bytes, and every character with it.

#include "TestWindow.h"

#include "platform/widgets/ToolBar.h"

#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextCharFormat>

using namespace Qt::Literals::StringLiterals;

namespace {

// What the notice says after the characters a Shift-JIS log left out.
const QString kNotInShiftJis =
    u"はこのログ（Shift-JIS）に保存できません。\n"
    u"保存ダイアログの「文字コード」で UTF-8 を選んで保存すると、入力できるようになります"_s;

QByteArray Q(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// An input method's text as ibus and the like send it: pre-edit text underlined with
// the cursor at its end, or a commit.
void Preedit(QWidget* to, const QString& text) {
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    QInputMethodEvent event(
        text, {{QInputMethodEvent::TextFormat, 0, static_cast<int>(text.size()), underlined},
               {QInputMethodEvent::Cursor, static_cast<int>(text.size()), 1, QVariant()}});
    QCoreApplication::sendEvent(to, &event);
}

void Commit(QWidget* to, const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(to, &event);
}

// What reaches the editor from the input method: each pre-edit text, marked "_" where
// it came underlined, each commit, and each end of a composition without a commit.
struct ReachingEditor : QObject {
    QStringList seen;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::InputMethod)
            return false;
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (!im->commitString().isEmpty())
            seen << u"commit "_s + im->commitString();
        QString underlined;
        for (const QInputMethodEvent::Attribute& a : im->attributes()) {
            if (a.type == QInputMethodEvent::TextFormat &&
                a.value.value<QTextFormat>().toCharFormat().fontUnderline())
                underlined = u"_"_s;
        }
        if (!im->preeditString().isEmpty())
            seen << u"preedit "_s + im->preeditString() + underlined;
        else if (im->commitString().isEmpty())
            seen << u"ended"_s;
        return false;
    }
};

// The window after a stamped new entry, the grid holding the focus on its Log cell.
std::unique_ptr<TFmMein> WindowWithEntry(TextEncoding encoding = TextEncoding::Cp932) {
    auto w = MakeTestWindow();
    w->ShowLogEncoding(encoding);
    w->sbNewItem->click();
    w->SG1->setFocus();
    return w;
}

} // namespace

Q_DECLARE_METATYPE(TextEncoding)

class GridInputMethodTest : public QObject {
    Q_OBJECT
private slots:
    void compositionOpensEditorAndCountsOnce_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes"); // of 会議
        const QByteArray sjis("\x89\xEF\x8B\x63");
        const QByteArray utf8("\xE4\xBC\x9A\xE8\xAD\xB0");
        QTest::newRow("Log cell") << 1 << TextEncoding::Cp932 << sjis;
        QTest::newRow("Memo cell") << 2 << TextEncoding::Cp932 << sjis;
        QTest::newRow("Log cell of a UTF-8 log") << 1 << TextEncoding::Utf8 << utf8;
        QTest::newRow("Memo cell of a UTF-8 log") << 2 << TextEncoding::Utf8 << utf8;
    }
    void compositionOpensEditorAndCountsOnce() {
        QFETCH(int, col);
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        auto w = WindowWithEntry(encoding);
        TStringGrid& grid = *w->SG1;
        grid.SetCol(col);
        ReachingEditor reaching;
        grid.Editor()->installEventFilter(&reaching);
        const int counted = w->ChangeCount();

        Preedit(&grid, u"ｋ"_s);
        QVERIFY(grid.EditorOpen());
        QCOMPARE(w->focusWidget(), &grid); // moving the focus would end the composition
        Preedit(&grid, u"かいぎ"_s);
        Preedit(&grid, u"会議"_s);
        QCOMPARE(w->ChangeCount(), counted); // pre-edit text is not the cell's yet
        QCOMPARE(Q(grid.Cell(col, 1)), QByteArray());
        Commit(&grid, u"会議"_s);

        QCOMPARE(Q(grid.Cell(col, 1)), bytes);
        QCOMPARE(w->ChangeCount(), counted + 1);
        QCOMPARE(reaching.seen, (QStringList{u"preedit ｋ_"_s, u"preedit かいぎ_"_s,
                                             u"preedit 会議_"_s, u"commit 会議"_s}));
        // The focus moves once the input method has done with its report, not while it
        // is handled: ibus follows its commit with an emptied pre-edit text, and would
        // commit once more were the focus to move before that.
        QCOMPARE(w->focusWidget(), &grid);
        Preedit(&grid, QString());
        QCOMPARE(w->focusWidget(), &grid);
        QCoreApplication::processEvents();
        QCOMPARE(w->focusWidget(), grid.Editor());
        // Leaving the cell reports the text once more, as after typed characters.
        QTest::keyClick(grid.Editor(), Qt::Key_Return);
        QVERIFY(!grid.EditorOpen());
        QCOMPARE(w->ChangeCount(), counted + 2);
        QCOMPARE(Q(grid.Cell(col, 1)), bytes);
        QCOMPARE(CellText(grid, col, 1), u"会議"_s);
    }

    // As a typed character does, the composition replaces the cell's text; the editor
    // was loaded with that text, so each change is counted against it.
    void compositionReplacesCellText() {
        auto w = WindowWithEntry();
        TStringGrid& grid = *w->SG1;
        SetCellText(grid, 1, 1, u"old"_s);
        const int counted = w->ChangeCount();

        Preedit(&grid, u"か"_s);
        QCOMPARE(Q(grid.Cell(1, 1)), QByteArray());
        QCOMPARE(w->ChangeCount(), counted + 1);
        Commit(&grid, u"蚊"_s);

        QCOMPARE(CellText(grid, 1, 1), u"蚊"_s);
        QCOMPARE(w->ChangeCount(), counted + 2);
    }

    // Some input methods (fcitx5) end a composition with one event, the commit with
    // the pre-edit text emptied, and send nothing after it.
    void commitAloneHandsFocusToEditor_data() {
        QTest::addColumn<QStringList>("preedits");
        QTest::newRow("after pre-edit text") << QStringList{u"かいぎ"_s, u"会議"_s};
        QTest::newRow("without pre-edit text") << QStringList();
    }
    void commitAloneHandsFocusToEditor() {
        QFETCH(QStringList, preedits);
        auto w = WindowWithEntry();
        TStringGrid& grid = *w->SG1;
        ReachingEditor reaching;
        grid.Editor()->installEventFilter(&reaching);
        const int counted = w->ChangeCount();

        for (const QString& text : preedits)
            Preedit(&grid, text);
        Commit(&grid, u"会議"_s);

        QTRY_COMPARE(w->focusWidget(), grid.Editor());
        QCOMPARE(reaching.seen.filter(u"commit"_s), QStringList{u"commit 会議"_s});
        QCOMPARE(Q(grid.Cell(1, 1)), QByteArray("\x89\xEF\x8B\x63"));
        QCOMPARE(w->ChangeCount(), counted + 1);
        // Keys now reach the editor itself: Left moves its cursor, the cell stays.
        QTest::keyClick(w->focusWidget(), Qt::Key_Left);
        QVERIFY(grid.EditorOpen());
        QCOMPARE(grid.Col(), 1);
        QTest::keyClick(w->focusWidget(), Qt::Key_Return);
        QVERIFY(!grid.EditorOpen());
        QCOMPARE(CellText(grid, 1, 1), u"会議"_s);
    }

    // The grid losing the focus mid-composition: the editor stays open without the
    // focus, its pre-edit text gone with the composition, and once the grid has the
    // focus back its keys are the grid's own again.
    void focusLostMidComposition() {
        auto w = WindowWithEntry();
        TStringGrid& grid = *w->SG1;
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QLineEdit elsewhere(w.get());
        elsewhere.show();
        ReachingEditor reaching;
        grid.Editor()->installEventFilter(&reaching);
        Preedit(&grid, u"かい"_s);
        QCOMPARE(w->focusWidget(), &grid);

        elsewhere.setFocus();

        QVERIFY(grid.EditorOpen());
        QCOMPARE(reaching.seen, (QStringList{u"preedit かい_"_s, u"ended"_s}));
        grid.setFocus();
        QCoreApplication::processEvents();
        QCOMPARE(w->focusWidget(), &grid);
        QTest::keyClick(&grid, Qt::Key_Right); // moves the current cell, not the cursor
        QCOMPARE(grid.Col(), 2);
        QCOMPARE(Q(grid.Cell(1, 1)), QByteArray());
    }

    void keysAfterCommitGoToEditor() {
        auto w = WindowWithEntry();
        TStringGrid& grid = *w->SG1;
        Preedit(&grid, u"かい"_s);
        Commit(&grid, u"会"_s);

        // Before the editor has taken the focus, a key the editor leaves goes on up from
        // the grid, and Return still closes the editor in place.
        QTest::keyClick(&grid, Qt::Key_Control);
        QVERIFY(grid.EditorOpen());
        QTest::keyClick(&grid, Qt::Key_Return);

        QVERIFY(!grid.EditorOpen());
        QCOMPARE(grid.Col(), 1);
        QCOMPARE(CellText(grid, 1, 1), u"会"_s);
        QCoreApplication::processEvents();
        QCOMPARE(w->focusWidget(), &grid);
    }

    void cancelledCompositionLeavesEditorOpen() {
        auto w = WindowWithEntry();
        TStringGrid& grid = *w->SG1;
        const int counted = w->ChangeCount();
        Preedit(&grid, u"か"_s);

        Preedit(&grid, QString());

        QVERIFY(grid.EditorOpen());
        QCOMPARE(w->ChangeCount(), counted);
        QCoreApplication::processEvents();
        QCOMPARE(w->focusWidget(), grid.Editor());
    }

    void eventWithoutTextOpensNothing() {
        auto w = WindowWithEntry();
        TStringGrid& grid = *w->SG1;
        const int counted = w->ChangeCount();

        QInputMethodEvent nothing;
        QCoreApplication::sendEvent(&grid, &nothing);

        QVERIFY(!grid.EditorOpen());
        QCOMPARE(w->ChangeCount(), counted);
    }

    void commitKeepsWhatCellHoldsAndNamesTheRest_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        QTest::newRow("Shift-JIS log")
            << TextEncoding::Cp932 << QByteArray("\x89\xEF\x8B\x63\x82\xCC")
            << u"「♥」"_s + kNotInShiftJis;
        QTest::newRow("UTF-8 log keeps the heart")
            << TextEncoding::Utf8 << QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0\xE3\x81\xAE\xE2\x99\xA5")
            << QString();
    }
    void commitKeepsWhatCellHoldsAndNamesTheRest() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        auto w = WindowWithEntry(encoding);
        TStringGrid& grid = *w->SG1;

        Preedit(&grid, u"かいぎの♥"_s);
        Commit(&grid, u"会議の♥"_s);

        QCOMPARE(Q(grid.Cell(1, 1)), bytes);
        const QLabel* shown = grid.Editor()->findChild<QLabel*>();
        QCOMPARE(shown && shown->isVisible() ? shown->text() : QString(), notice);
    }

    // The Date column is never edited in place: pressing a Date cell leaves the current
    // cell where it was, and the input method writes there.
    void dateColumnStaysOut() {
        auto w = WindowWithEntry();
        TStringGrid& grid = *w->SG1;
        const QByteArray stamp = Q(grid.Cell(0, 1));
        const QPoint dateCell = grid.CellRect(0, 1).center();
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, dateCell);

        QCOMPARE(grid.inputMethodQuery(Qt::ImEnabled), QVariant(true));
        Commit(&grid, u"x"_s);

        QCOMPARE(Q(grid.Cell(0, 1)), stamp);
        QCOMPARE(CellText(grid, 1, 1), u"x"_s);
    }

    // The candidate list opens under the current cell.
    void cursorRectangleIsCurrentCell_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<QRect>("cell"); // in the grid's coordinates, inside its frame
        QTest::newRow("Log cell") << 1 << QRect(66, 26, 80, 24);
        QTest::newRow("Memo cell") << 2 << QRect(147, 26, 128, 24);
    }
    void cursorRectangleIsCurrentCell() {
        QFETCH(int, col);
        QFETCH(QRect, cell);
        auto w = WindowWithEntry();
        TStringGrid& grid = *w->SG1;
        grid.SetCol(col);

        QCOMPARE(grid.inputMethodQuery(Qt::ImCursorRectangle).toRect(), cell);
        Preedit(&grid, u"か"_s);
        // Now the editor answers: its cursor, inside the cell.
        const QRect cursor = grid.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(cell.contains(cursor.center()), qPrintable(u"cursor outside the cell"_s));
    }
};

QTEST_MAIN(GridInputMethodTest)
#include "tst_gridinputmethod.moc"
