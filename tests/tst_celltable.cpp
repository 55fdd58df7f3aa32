// The grid's cell storage: rows kept as one block each, written cell by cell or whole,
// moved by pointer, dropped and compacted, with texts that may come from the table itself.

#include "platform/grid/CellTable.h"

#include <QTest>
#include <string>
#include <string_view>

using namespace std::literals;

namespace {

// The row's cells joined with '|', for one comparison per row.
QByteArray Row(const CellTable& table, int row) {
    QByteArray out;
    for (int c = 0; c < table.ColCount(); ++c) {
        if (c > 0)
            out += '|';
        const std::string_view cell = table.Cell(c, row);
        // Views carry no closing NUL and cells may contain one, so the length is passed on. A row
        // with three empty cells reads as two bars.
        out += QByteArray(cell.data(), static_cast<qsizetype>(cell.size()));
    }
    return out;
}

// Gives each cell a text that names its column and row, such as l3, so a misplaced cell or row
// shows in the comparison.
void Fill(CellTable& table, int rows) {
    for (int r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r);
        table.SetCell(0, r, "d" + n);
        table.SetCell(1, r, "l" + n);
        table.SetCell(2, r, "m" + n);
    }
}

// Cells that keep to what every grid storage has: runs of rows are replaced by the
// interface's own rewriting, the table's single pass standing beside it.
class PlainCells : public GridCells {
public:
    // Starts without rows, so the row count has to be set before the table is filled.
    CellTable table{3, 0};
    int ColCount() const override { return table.ColCount(); }
    int RowCount() const override { return table.RowCount(); }
    void SetRowCount(int rows) override { table.SetRowCount(rows); }
    std::string_view Cell(int col, int row) const override { return table.Cell(col, row); }
    void SetCell(int col, int row, std::string_view text) override {
        table.SetCell(col, row, text);
    }
};

QByteArray Rows(const CellTable& table) {
    QByteArray out;
    for (int r = 0; r < table.RowCount(); ++r)
        out += (r > 0 ? ";" : "") + Row(table, r);
    return out;
}

} // namespace

class CellTableTest : public QObject {
    Q_OBJECT
private slots:
    // Runs "at:removed:added" over rows d0..d4; the added rows are n1, n2, ... in order.
    void rowRunsReplaced_data() {
        // Positions count rows of the table as it was before the first run, and the runs stand in
        // ascending order without overlapping.
        QTest::addColumn<QByteArray>("runs");
        QTest::addColumn<QByteArray>("rows");
        QTest::newRow("one row for two")
            << QByteArray("2:1:2") << QByteArray("d0|l0|m0;d1|l1|m1;n1||;n2||;d3|l3|m3;d4|l4|m4");
        // Position 5 is the end of the original five rows, so n1 is appended, even though the
        // first run has left just four.
        QTest::newRow("at the start and the end")
            << QByteArray("0:1:0 5:0:1") << QByteArray("d1|l1|m1;d2|l2|m2;d3|l3|m3;d4|l4|m4;n1||");
        // n1 goes in before d1, d1 stays, d2 and d3 give way to n2, and d4 is dropped: four rows
        // remain.
        QTest::newRow("three runs")
            << QByteArray("1:0:1 2:2:1 4:1:0") << QByteArray("d0|l0|m0;n1||;d1|l1|m1;n2||");
        QTest::newRow("every row") << QByteArray("0:5:0") << QByteArray("");
        QTest::newRow("nothing removed or added")
            << QByteArray("3:0:0") << QByteArray("d0|l0|m0;d1|l1|m1;d2|l2|m2;d3|l3|m3;d4|l4|m4");
    }
    void rowRunsReplaced() {
        QFETCH(QByteArray, runs);
        QFETCH(QByteArray, rows);
        std::vector<RowRun> parsed;
        std::vector<std::string> added;
        for (const QByteArray& run : runs.split(' ')) {
            const QList<QByteArray> n = run.split(':');
            parsed.push_back({n[0].toInt(), n[1].toInt(), n[2].toInt()});
            // An added row takes three entries, its name and two empty cells. The number comes
            // from the entries so far, so it runs on across the runs: 0 entries give n1, 3 give
            // n2.
            for (int a = 0; a < parsed.back().added; ++a)
                added.insert(added.end(), {"n" + std::to_string(added.size() / 3 + 1), "", ""});
        }
        // The views are made only once the list is complete, since a vector that grows moves its
        // strings and would leave earlier views dangling.
        const std::vector<std::string_view> views(added.begin(), added.end());
        CellTable table(3, 5);
        Fill(table, 5);
        // A row written past the count is no row of the table: it never comes back.
        table.SetCell(1, 6, "stray");
        PlainCells plain;
        plain.table.SetRowCount(5);
        Fill(plain.table, 5);
        // The added cells lie in one flat list, and the 3 says how many of them make up a row.
        // Both storages get the same input and must agree.
        table.ReplaceRowRuns(parsed.data(), int(parsed.size()), views.data(), 3);
        plain.ReplaceRowRuns(parsed.data(), int(parsed.size()), views.data(), 3);
        QCOMPARE(Rows(table), rows);
        QCOMPARE(Rows(plain.table), rows);
        // Grows the table over the place where the stray text was written: with one row replaced
        // by two, six rows become nine and row 6 is inside. After the run that removes every row
        // there are just three, and the read past the count must be empty as well.
        table.SetRowCount(table.RowCount() + 3);
        QCOMPARE(table.Cell(1, 6), std::string_view());
    }

    void cellWritesKeepTheOtherCells_data() {
        QTest::addColumn<int>("col");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("row");
        // A longer first cell pushes the two behind it along within the row's block, and their
        // texts must come through unharmed.
        QTest::newRow("first cell longer")
            << 0 << QByteArray("date and time") << QByteArray("date and time|log|memo");
        QTest::newRow("middle cell shorter") << 1 << QByteArray("L") << QByteArray("d|L|memo");
        QTest::newRow("last cell emptied") << 2 << QByteArray() << QByteArray("d|log|");
        QTest::newRow("same length in place") << 1 << QByteArray("LOG") << QByteArray("d|LOG|memo");
        // Both lengths are given because of the NUL: four bytes of text, and six bytes of d|log|
        // before them in the expected row.
        QTest::newRow("NUL and bytes above 0x7F kept")
            << 2 << QByteArray("a\0\x81\x5c", 4) << QByteArray("d|log|a\0\x81\x5c", 10);
    }
    void cellWritesKeepTheOtherCells() {
        QFETCH(int, col);
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, row);
        CellTable table(3, 2);
        table.SetCell(0, 1, "d");
        table.SetCell(1, 1, "log");
        table.SetCell(2, 1, "memo");
        table.SetCell(col, 1, std::string_view(text.constData(), text.size()));
        QCOMPARE(Row(table, 1), row);
        // The neighbouring row was not written and must still read as empty cells.
        QCOMPARE(Row(table, 0), QByteArray("||"));
    }

    void textMayComeFromTheTable_data() {
        QTest::addColumn<int>("fromCol");
        QTest::addColumn<int>("fromRow");
        QTest::addColumn<int>("toCol");
        QTest::addColumn<QByteArray>("row1");
        QTest::newRow("same cell") << 1 << 1 << 1 << QByteArray("date|a log text|memo");
        // The text grows the very row it is read from, so rewriting must not overwrite or release
        // the source before it has been copied.
        QTest::newRow("other cell of the row, growing")
            << 1 << 1 << 2 << QByteArray("date|a log text|a log text");
        QTest::newRow("other cell of the row, shrinking")
            << 2 << 1 << 1 << QByteArray("date|memo|memo");
        QTest::newRow("cell of another row")
            << 0 << 2 << 0 << QByteArray("second date|a log text|memo");
    }
    void textMayComeFromTheTable() {
        QFETCH(int, fromCol);
        QFETCH(int, fromRow);
        QFETCH(int, toCol);
        QFETCH(QByteArray, row1);
        CellTable table(3, 3);
        table.SetCell(0, 1, "date");
        table.SetCell(1, 1, "a log text");
        table.SetCell(2, 1, "memo");
        table.SetCell(0, 2, "second date");
        // Cell returns a view and not a copy, so SetCell receives text that may lie in the block
        // it is about to replace.
        table.SetCell(toCol, 1, table.Cell(fromCol, fromRow));
        QCOMPARE(Row(table, 1), row1);
        QCOMPARE(Row(table, 2), QByteArray("second date||"));
    }

    // A whole-row write leaves nothing of the old row: columns beyond the count given are emptied,
    // and a count of 0 clears the row.
    void wholeRowWritesEmptyTheRest_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("none") << 0 << QByteArray("||");
        QTest::newRow("one") << 1 << QByteArray("A||");
        QTest::newRow("two") << 2 << QByteArray("A|BB|");
        QTest::newRow("three") << 3 << QByteArray("A|BB|CCC");
        // The fourth text has no column and is ignored; it must not spill into another row.
        QTest::newRow("more than the columns") << 4 << QByteArray("A|BB|CCC");
    }
    void wholeRowWritesEmptyTheRest() {
        QFETCH(int, count);
        QFETCH(QByteArray, row);
        CellTable table(3, 2);
        table.SetCell(0, 1, "old date");
        table.SetCell(1, 1, "old log");
        table.SetCell(2, 1, "old memo");
        const std::string_view cells[] = {"A", "BB", "CCC", "DDDD"};
        table.SetRowCells(1, cells, count);
        QCOMPARE(Row(table, 1), row);
    }

    void rowsPastTheCountKeepWhatWasWritten() {
        CellTable table(3, 2);
        // Row 3 lies past the count of 2. Writing there does not raise the count, but the text is
        // kept and appears once the count takes the row in; row 2, passed over, comes up empty.
        table.SetCell(1, 3, "ahead");
        QCOMPARE(table.RowCount(), 2);
        table.SetRowCount(4);
        QCOMPARE(Row(table, 3), QByteArray("|ahead|"));
        QCOMPARE(Row(table, 2), QByteArray("||"));
    }

    void droppedRowsComeBackEmpty_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QByteArray>("lastKept");
        QTest::newRow("one row of five") << 5 << 4 << QByteArray("d3|l3|m3");
        // Dropping 4998 of 5000 rows is the case in which the storage can be compacted, and the
        // two rows kept must survive that.
        QTest::newRow("most of a large table") << 5000 << 2 << QByteArray("d1|l1|m1");
    }
    void droppedRowsComeBackEmpty() {
        QFETCH(int, rows);
        QFETCH(int, keep);
        QFETCH(QByteArray, lastKept);
        CellTable table(3, rows);
        Fill(table, rows);
        table.SetRowCount(keep);
        // Growing back to the old size would bring the old texts to light again if dropping rows
        // merely lowered the count.
        table.SetRowCount(rows);
        QCOMPARE(Row(table, 0), QByteArray("d0|l0|m0"));
        QCOMPARE(Row(table, keep - 1), lastKept);
        // The first dropped row and the last one are both checked; with five rows and four kept
        // they are the same row.
        QCOMPARE(Row(table, keep), QByteArray("||"));
        QCOMPARE(Row(table, rows - 1), QByteArray("||"));
        // The rows kept stay writable after the table gave its room back.
        table.SetCell(1, 1, "again");
        QCOMPARE(Row(table, 1), QByteArray("d1|again|m1"));
    }

    void moveRowShiftsTheRowsBetween_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QByteArray>("order");
        // The digit at place r names the original row now standing there. Moving 1 to 3 takes row
        // 1 out, shifts rows 2 and 3 up by one and puts it behind them: 02314.
        QTest::newRow("down") << 1 << 3 << QByteArray("02314");
        QTest::newRow("up") << 3 << 1 << QByteArray("03124");
        QTest::newRow("to the end") << 0 << 4 << QByteArray("12340");
        QTest::newRow("onto itself") << 2 << 2 << QByteArray("01234");
    }
    void moveRowShiftsTheRowsBetween() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QByteArray, order);
        CellTable table(3, 5);
        Fill(table, 5);
        table.MoveRow(from, to);
        for (int r = 0; r < 5; ++r) {
            const char n = order[r];
            // Puts the expected digit into the pattern, so order 2 stands for d2|l2|m2; the cells
            // of a row have to travel together.
            QCOMPARE(Row(table, r), QByteArray("dN|lN|mN").replace('N', n));
        }
    }

    void longCellsAndEmptyRows() {
        // A row far longer than the arena's blocks comes from the heap and goes back
        // there when dropped, rewritten or moved.
        CellTable table(3, 4);
        const std::string big(5000, 'x');
        table.SetCell(2, 1, big);
        table.SetCell(0, 1, "stamp");
        QCOMPARE(table.Cell(2, 1).size(), size_t{5000});
        QCOMPARE(table.Cell(0, 1), "stamp"sv);
        // Rows 2 and 3 move up by one, so row 1 is now the former row 2, which is empty.
        table.MoveRow(1, 3);
        QCOMPARE(table.Cell(2, 3).size(), size_t{5000});
        QCOMPARE(Row(table, 1), QByteArray("||"));
        // Shrinks the row from over 5000 bytes to a few; the stamp in its first cell must be
        // carried over.
        table.SetCell(2, 3, "short");
        QCOMPARE(Row(table, 3), QByteArray("stamp||short"));
        // A second long row is dropped by lowering the count instead of being rewritten, and must
        // not return when the count goes up again.
        table.SetCell(2, 2, big);
        table.SetRowCount(1);
        table.SetRowCount(4);
        QCOMPARE(Row(table, 2), QByteArray("||"));
        QCOMPARE(Row(table, 3), QByteArray("||"));
    }

    void copiesAreIndependent() {
        CellTable table(3, 3);
        Fill(table, 3);
        // The copy needs row blocks of its own; with shared ones the write to it would show in the
        // original.
        CellTable copy(table);
        copy.SetCell(1, 1, "changed");
        QCOMPARE(Row(table, 1), QByteArray("d1|l1|m1"));
        QCOMPARE(Row(copy, 1), QByteArray("d1|changed|m1"));
        CellTable moved(std::move(copy));
        QCOMPARE(Row(moved, 2), QByteArray("d2|l2|m2"));
        // Assigns over a table that already holds rows, whose old content has to give way
        // completely.
        table = moved;
        QCOMPARE(Row(table, 1), QByteArray("d1|changed|m1"));
    }

    void manyRowsAcrossManyChunks() {
        // Enough rows for the arena to take chunks of every size, then most dropped.
        const int rows = 300000;
        CellTable table(3, 2);
        // Room is reserved for the final size, while the count stays at 2 and is raised row by row
        // below.
        table.Reserve(rows);
        for (int r = 1; r < rows; ++r) {
            const std::string n = std::to_string(r);
            // Held in a variable because the array below stores views; a temporary would be gone
            // before SetRowCells reads it.
            const std::string memo = "memo " + n;
            const std::string_view cells[] = {"2024/01/02 03:04:05", n, memo};
            table.SetRowCells(r, cells, 3);
            // From row 2 on, a row is written while still past the count and then taken in, which
            // relies on such rows keeping their text. Row 0 is left empty.
            table.SetRowCount(r + 1);
        }
        QCOMPARE(table.RowCount(), rows);
        QCOMPARE(Row(table, 1), QByteArray("2024/01/02 03:04:05|1|memo 1"));
        QCOMPARE(Row(table, 123456), QByteArray("2024/01/02 03:04:05|123456|memo 123456"));
        QCOMPARE(Row(table, rows - 1), QByteArray("2024/01/02 03:04:05|299999|memo 299999"));
        // Moves the last row across nearly the whole table: rows 1 to 299998 shift down by one, so
        // the former row 1 is found at 2.
        table.MoveRow(rows - 1, 1);
        QCOMPARE(Row(table, 1), QByteArray("2024/01/02 03:04:05|299999|memo 299999"));
        QCOMPARE(Row(table, 2), QByteArray("2024/01/02 03:04:05|1|memo 1"));
        // Keeps rows 0 to 2 and drops 299997, after which the moved order must still hold.
        table.SetRowCount(3);
        QCOMPARE(Row(table, 2), QByteArray("2024/01/02 03:04:05|1|memo 1"));
        table.SetRowCount(rows);
        QCOMPARE(Row(table, 3), QByteArray("||"));
    }
};

QTEST_APPLESS_MAIN(CellTableTest)
#include "tst_celltable.moc"
