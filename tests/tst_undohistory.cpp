// The undo history on plain cell storage: each kind of step taken back and done again,
// the clean point, and the bound on what it keeps.

#include "editing/RowOps.h"
#include "editing/UndoHistory.h"
#include "platform/grid/CellTable.h"

#include <QStringList>
#include <QTest>

namespace {

// Rows 1 to the end as "date|log|memo", joined by ';'.
QString Rows(const CellTable& table) {
    // Row 0 is skipped, so a table left with row 0 alone gives an empty string, which the "all by
    // none" case relies on. Empty cells still leave their separators: a row holding only "a" in
    // column 1 reads "|a|".
    QStringList rows;
    for (int r = 1; r < table.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table.ColCount(); ++c)
            cells << QString::fromLatin1(table.Cell(c, r).data(),
                                         static_cast<qsizetype>(table.Cell(c, r).size()));
        rows << cells.join(u'|');
    }
    return rows.join(u';');
}

// Rows named a, b, c, ... in their Log cells.
CellTable Table(int entries) {
    // Row 0 is not an entry, hence the extra row. Columns 0 and 2 stay empty, so Table(3) reads
    // "|a|;|b|;|c|".
    CellTable table(3, entries + 1);
    for (int r = 1; r <= entries; ++r)
        table.SetCell(1, r, std::string(1, static_cast<char>('a' + r - 1)));
    return table;
}

} // namespace

// The history does not watch the table: a test changes the cells itself and then reports the
// change with the matching call. Undo and Redo do write to the table, and to the count of used
// rows passed along with it.
class UndoHistoryTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test does not run this slot as a test of its own; by its name it supplies the rows for
    // stepsReplayed.
    void stepsReplayed_data();
    void stepsReplayed();
    void cleanPoint();
    void newChangeDropsRedo();
    void oldestStepsDroppedBeyondCount();
    void oldestStepsDroppedBeyondBytes();
    void textsConverted();
    void convertedBeyondBytes();
};

void UndoHistoryTest::stepsReplayed_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("changed");
    // Counts row 0 too, so the three entries at the start make 4.
    QTest::addColumn<int>("usedChanged");
    QTest::addColumn<int>("placeRow"); // the row the undo points at; the redo's follows
    QTest::addColumn<int>("redoRow");
    QTest::newRow("cell") << "cell"
                          << "|a|;|x|;|c|" << 4 << 2 << 2;
    QTest::newRow("insert") << "insert"
                            << "|a|;d|e|f;|b|;|c|" << 5 << 2 << 2;
    QTest::newRow("append") << "append"
                            << "|a|;|b|;|c|;d|e|f" << 5 << 4 << 4;
    QTest::newRow("delete") << "delete"
                            << "|a|;|c|" << 3 << 2 << 2;
    // The one case where undo and redo point at different rows: "a" goes back to row 1 and forward
    // to row 3.
    QTest::newRow("move down") << "move"
                               << "|b|;|c|;|a|" << 4 << 1 << 3;
    // A merge's runs of rows: the rows between move by what the runs before them changed.
    QTest::newRow("runs: one by two") << "runs 2:1:2"
                                      << "|a|;p|q|r;s|t|u;|c|" << 5 << 2 << 2;
    // In "at:removed:added", rows 1 and 2 give way to one new row, so the used rows go from 4 to 4
    // - 2 + 1 = 3.
    QTest::newRow("runs: two by one") << "runs 1:2:1"
                                      << "p|q|r;|c|" << 3 << 1 << 1;
    // Row 4 is one past the last entry, so nothing is removed and both rows land at the end.
    QTest::newRow("runs: appended") << "runs 4:0:2"
                                    << "|a|;|b|;|c|;p|q|r;s|t|u" << 6 << 4 << 4;
    QTest::newRow("runs: one by one") << "runs 3:1:1"
                                      << "|a|;|b|;p|q|r" << 4 << 3 << 3;
    // Only row 0 is left, yet the redo is still expected to point at row 1, where the run began.
    QTest::newRow("runs: all by none") << "runs 1:3:0"
                                       << "" << 1 << 1 << 1;
    // Each run's position counts rows as they were before the change. The second run's 3 is
    // therefore the old row of "c": with "a" gone, the two new rows still go in between "b" and
    // "c".
    QTest::newRow("runs: removed, then two put in") << "runs 1:1:0 3:0:2"
                                                    << "|b|;p|q|r;s|t|u;|c|" << 5 << 1 << 1;
    QTest::newRow("runs: before, instead of and after")
        << "runs 1:0:1 2:1:1 4:0:1"
        << "p|q|r;|a|;s|t|u;|c|;v|w|x" << 6 << 1 << 1;
}

// Every kind of change starts from the same three rows, so a single undo must bring back the same
// text and count whatever was done, and a redo must give the changed state again.
void UndoHistoryTest::stepsReplayed() {
    QFETCH(QString, change);
    QFETCH(QString, changed);
    QFETCH(int, usedChanged);
    QFETCH(int, placeRow);
    QFETCH(int, redoRow);
    CellTable table = Table(3);
    int used = 4;
    UndoHistory history;
    const std::string_view row[] = {"d", "e", "f"};
    if (change == u"cell") {
        table.SetCell(1, 2, "x");
        // Column 1, row 2, then the text before and after. The history is handed both texts, as
        // the table already holds the new one.
        history.CellChanged(1, 2, "b", "x", 0, 0, 1, false);
    } else if (change == u"insert") {
        rowops::InsertRow(table, 2, row, 3);
        used = 5;
        // The 4 and 5 are the used rows before and after the insert; they must agree with the
        // table for the undo to restore the count.
        history.RowInserted(2, {"d", "e", "f"}, 4, 5, 0, false);
    } else if (change == u"append") {
        rowops::InsertRow(table, 4, row, 3);
        used = 5;
        history.RowInserted(4, {"d", "e", "f"}, 4, 5, 1, true);
    } else if (change == u"delete") {
        rowops::DeleteRow(table, 2);
        used = 3;
        history.RowDeleted(2, {"", "b", ""}, 4, 3);
    } else if (change.startsWith(u"runs")) {
        std::vector<RowRun> runs;
        std::vector<std::string> removed;
        std::vector<std::string> added;
        const std::string texts[] = {"p", "q", "r", "s", "t", "u", "v", "w", "x"};
        for (const QString& run : change.split(u' ').mid(1)) {
            const QStringList numbers = run.split(u':');
            runs.push_back({numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt()});
            // The old texts have to be read here, before ReplaceRowRuns takes those rows out of
            // the table.
            for (int r = runs.back().at; r < runs.back().at + runs.back().removed; ++r)
                for (int c = 0; c < 3; ++c)
                    removed.emplace_back(table.Cell(c, r));
            // Indexing by the size of "added" carries on through the letters from one run to the
            // next, so a second run starts at "s" if the first added one row. The nine texts are
            // enough for three added rows in all.
            for (int k = 0; k < runs.back().added * 3; ++k)
                added.push_back(texts[added.size()]);
            used += runs.back().added - runs.back().removed;
        }
        const std::vector<std::string_view> views(added.begin(), added.end());
        table.ReplaceRowRuns(runs.data(), static_cast<int>(runs.size()), views.data(), 3);
        // The strings are handed over only now, after the table has read them through the views.
        // "used" already holds the count after the change, so the count before it is given as a
        // plain 4.
        history.RowRunsReplaced(std::move(runs), std::move(removed), std::move(added), 3, 4, used);
    } else {
        table.MoveRow(1, 3);
        history.RowMoved(1, 3);
    }
    QCOMPARE(Rows(table), changed);
    QVERIFY(history.CanUndo());
    QVERIFY(!history.AtCleanPoint());

    const UndoHistory::Place undone = history.Undo(table, used);
    QCOMPARE(Rows(table), QStringLiteral("|a|;|b|;|c|"));
    QCOMPARE(used, 4);
    QCOMPARE(undone.row, placeRow);
    // A new history counts its starting state as clean, so taking back the only step returns to
    // it.
    QVERIFY(history.AtCleanPoint());
    QVERIFY(!history.CanUndo());
    QVERIFY(history.CanRedo());

    const UndoHistory::Place redone = history.Redo(table, used);
    QCOMPARE(Rows(table), changed);
    QCOMPARE(used, usedChanged);
    QCOMPARE(redone.row, redoRow);
    QVERIFY(!history.AtCleanPoint());
}

void UndoHistoryTest::cleanPoint() {
    CellTable table = Table(3);
    int used = 4;
    UndoHistory history;
    QVERIFY(history.AtCleanPoint());
    table.MoveRow(1, 2);
    history.RowMoved(1, 2);
    table.MoveRow(2, 3);
    history.RowMoved(2, 3);
    // The clean point moves from the start to the state after both moves, so going all the way
    // back no longer counts as clean.
    history.MarkClean();
    QVERIFY(history.AtCleanPoint());
    history.Undo(table, used);
    QVERIFY(!history.AtCleanPoint());
    history.Undo(table, used);
    QVERIFY(!history.AtCleanPoint());
    history.Redo(table, used);
    history.Redo(table, used);
    QVERIFY(history.AtCleanPoint());
    QCOMPARE(Rows(table), QStringLiteral("|b|;|c|;|a|"));
    // Clearing drops the steps in both directions and makes the present state the clean one,
    // whatever the rows hold.
    history.Clear();
    QVERIFY(history.AtCleanPoint());
    QVERIFY(!history.CanUndo());
    QVERIFY(!history.CanRedo());
}

void UndoHistoryTest::newChangeDropsRedo() {
    CellTable table = Table(3);
    int used = 4;
    UndoHistory history;
    int changes = 0;
    history.OnChange = [&] { ++changes; };
    table.MoveRow(1, 3);
    history.RowMoved(1, 3);
    history.MarkClean();
    history.Undo(table, used);
    // The move, the mark and the undo bring two notices between them; the new cell text below adds
    // exactly one.
    QCOMPARE(changes, 2);
    table.SetCell(2, 1, "m");
    history.CellChanged(2, 1, "", "m", 0, 0, 2, false);
    QCOMPARE(changes, 3);
    QVERIFY(!history.CanRedo());
    QCOMPARE(history.UndoCount(), size_t(1));
    // The saved state lay among the dropped steps: no undo or redo reaches it now.
    history.Undo(table, used);
    QVERIFY(!history.AtCleanPoint());
    history.Redo(table, used);
    QVERIFY(!history.AtCleanPoint());
    QCOMPARE(Rows(table), QStringLiteral("|a|m;|b|;|c|"));
}

void UndoHistoryTest::oldestStepsDroppedBeyondCount() {
    CellTable table = Table(3);
    int used = 4;
    // At most three steps, with a byte limit far too large to matter here.
    UndoHistory history(3, size_t(1) << 20);
    for (int i = 0; i < 3; ++i) {
        table.MoveRow(1, 2);
        history.RowMoved(1, 2);
    }
    QCOMPARE(history.UndoCount(), size_t(3));
    // Three steps back is still the start.
    for (int i = 0; i < 3; ++i)
        history.Undo(table, used);
    QVERIFY(history.AtCleanPoint());
    for (int i = 0; i < 3; ++i)
        history.Redo(table, used);
    // The three moves swapped the first two rows each time, leaving b, a, c. This fourth one gives
    // a, c, b and pushes out the first swap, so three undos pass through b, a, c and a, b, c and
    // stop at b, a, c.
    table.MoveRow(1, 3);
    history.RowMoved(1, 3);
    QCOMPARE(history.UndoCount(), size_t(3));
    for (int i = 0; i < 3; ++i)
        history.Undo(table, used);
    QVERIFY(!history.CanUndo());
    QVERIFY(!history.AtCleanPoint());
    // One move short of the start (|b|;|a|;|c|), which can no longer be reached.
    QCOMPARE(Rows(table), QStringLiteral("|b|;|a|;|c|"));
}

void UndoHistoryTest::oldestStepsDroppedBeyondBytes() {
    CellTable table = Table(3);
    // Room for 100 steps but only 10000 bytes, so in this test size alone drops steps.
    UndoHistory history(100, 10000);
    history.CellChanged(1, 1, "a", "x", 0, 0, 1, false);
    history.CellChanged(1, 2, "b", "y", 0, 0, 1, false);
    QCOMPARE(history.UndoCount(), size_t(2));
    const size_t small = history.HeldBytes();
    QVERIFY(small < 1000);
    // A step larger than the bound on its own is kept, alone.
    history.CellChanged(1, 3, "c", std::string(20000, 'z'), 0, 0, 1, false);
    QCOMPARE(history.UndoCount(), size_t(1));
    QVERIFY(history.HeldBytes() > 20000);
    // And goes as soon as another comes.
    history.CellChanged(1, 1, "x", "w", 0, 0, 1, false);
    QCOMPARE(history.UndoCount(), size_t(1));
    // The large step's bytes must leave the total along with the step.
    QVERIFY(history.HeldBytes() < 1000);
}

void UndoHistoryTest::textsConverted() {
    // A cell edit, a deleted row and an inserted one, the last taken back: each replays
    // the converted texts, in both directions.
    CellTable table = Table(3);
    int used = 4;
    UndoHistory history;
    table.SetCell(1, 1, "x");
    history.CellChanged(1, 1, "a", "x", 0, 0, 1, false);
    // The table's own row 2 holds only "b". The extra "d" and "m" show later that the undo writes
    // the texts it was given.
    const std::vector<std::string> row2{"d", "b", "m"};
    rowops::DeleteRow(table, 2);
    history.RowDeleted(2, row2, 4, 3);
    rowops::InsertRow(table, 1);
    history.RowInserted(1, {"n", "e", "w"}, 3, 4, 1, false);
    // Takes the insert back, so the conversion meets two steps to undo and one to redo.
    history.Undo(table, used);
    history.MarkClean();
    int changes = 0;
    history.OnChange = [&] { ++changes; };
    const size_t before = history.HeldBytes();

    history.ConvertTexts([](std::string_view text) { return std::string(text) + "'"; });

    QCOMPARE(changes, 1);
    QCOMPARE(history.HeldBytes(), before + 8); // one byte more for each of eight texts
    QCOMPARE(history.UndoCount(), size_t(2));
    QCOMPARE(history.RedoCount(), size_t(1));
    QVERIFY(history.AtCleanPoint());
    // Only the history's texts are converted; the cells in the table stay as they were.
    QCOMPARE(Rows(table), QStringLiteral("|x|;|c|"));
    history.Redo(table, used);
    QCOMPARE(Rows(table), QStringLiteral("n'|e'|w';|x|;|c|"));
    history.Undo(table, used);
    history.Undo(table, used);
    QCOMPARE(Rows(table), QStringLiteral("|x|;d'|b'|m';|c|"));
    history.Undo(table, used);
    QCOMPARE(Rows(table), QStringLiteral("|a'|;d'|b'|m';|c|"));
}

void UndoHistoryTest::convertedBeyondBytes() {
    // Texts that grow past the bound drop the oldest steps, never one still to be redone;
    // the saved state after the dropped step is still reached by undo.
    CellTable table = Table(3);
    int used = 4;
    // After the conversion each edit holds two texts of 400 bytes, 800 in all. Three edits need at
    // least 2400, over the limit of 2000, so one has to go.
    UndoHistory history(100, 2000);
    history.CellChanged(1, 1, "a", "x", 0, 0, 1, false);
    history.MarkClean();
    history.CellChanged(1, 2, "b", "y", 0, 0, 1, false);
    history.CellChanged(1, 3, "c", "z", 0, 0, 1, false);
    history.Undo(table, used);
    // Taking the first letter requires a text that is not empty, which holds for the six recorded
    // here.
    history.ConvertTexts([](std::string_view text) { return std::string(400, text[0]); });
    QCOMPARE(history.UndoCount(), size_t(1));
    QCOMPARE(history.RedoCount(), size_t(1));
    QVERIFY(history.HeldBytes() <= 2000);
    QVERIFY(!history.AtCleanPoint());
    history.Undo(table, used);
    // The clean point lies just before the oldest step kept, so it outlives the dropped edit.
    QVERIFY(history.AtCleanPoint());
    QCOMPARE(table.Cell(1, 2), std::string_view(std::string(400, 'b')));
    QVERIFY(!history.CanUndo());
    history.Redo(table, used);
    history.Redo(table, used);
    QCOMPARE(table.Cell(1, 3), std::string_view(std::string(400, 'z')));
}

// Supplies main. The moc output has to be included after it because the Q_OBJECT class is declared
// in a source file, not a header.
QTEST_MAIN(UndoHistoryTest)
#include "tst_undohistory.moc"
