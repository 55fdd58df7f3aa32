// The row merge's rules, case by case: a log changed here ("mine") and on another
// machine ("theirs") from one base, and a sync tool's conflict copy beside the log. Rows
// are "stamp|log|memo"; a stamp is "H:mm" or "yyyy/MM/dd H:mm:ss".

#include "MergeRows.h"

#include "merge/RowMerge.h"

#include <QTest>

using merge::MergedRow;
using namespace mergetest;

namespace {

// The base most cases start from: stamps ten minutes apart and empty memos. Cases mostly edit or
// delete 9:10 or 9:20, and append after 9:20, so the row touched tells which rule is at work.
const QStringList kBase = {"9:00|a|", "9:10|b|", "9:20|c|"};

// The three-way merge of logs written as text: its rows as text and its counts.
std::pair<QStringList, QString> Merged(const QStringList& base, const QStringList& mine,
                                       const QStringList& theirs) {
    // The tables need names that live to the end of the function: a merge::Rows points at its
    // table, and Rendered reads the cells through it after the merge is done.
    const CellTable baseTable = TableOf(base);
    const CellTable mineTable = TableOf(mine);
    const CellTable theirsTable = TableOf(theirs);
    // The base goes in as keys alone, while both sides go in as rows. Mine comes before theirs,
    // and the order matters: the counts tell what the merge does to mine.
    const merge::MergeResult result = merge::Merge3(
        merge::KeysOf(RowsOf(baseTable)), RowsOf(mineTable), RowsOf(theirsTable), StampKey());
    // Rendered must get the same stretches as the merge did, since the result names its rows by
    // index within them.
    return {Rendered(result, RowsOf(mineTable), RowsOf(theirsTable)), Counts(result)};
}

} // namespace

class RowMergeTest : public QObject {
    Q_OBJECT
private slots:
    // The counts are seen from mine: a row theirs appended is "added 1", while one mine appended
    // counts nothing because it is already there. "same as mine" or "same as theirs" follows when
    // the merged rows equal that side's, and both follow when all three agree.
    void threeWay_data() {
        // The column names must match the QFETCH names in threeWay(), and each row streams its
        // values in this order.
        QTest::addColumn<QStringList>("base");
        QTest::addColumn<QStringList>("mine");
        QTest::addColumn<QStringList>("theirs");
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<QString>("counts");

        QTest::newRow("both unchanged")
            << kBase << kBase << kBase << kBase
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine same as theirs";
        QTest::newRow("theirs appended three")
            << kBase << kBase << (kBase + QStringList{"9:30|d|", "9:40|e|", "9:50|f|"})
            << (kBase + QStringList{"9:30|d|", "9:40|e|", "9:50|f|"})
            << "added 3 changed 0 deleted 0 conflicts 0 back 0 same as theirs";
        // The rows appended on both sides interleave as 9:30, 9:40, 9:50, 9:55, 10:00. Stamps
        // compare as times: as plain text "10:00" would sort ahead of "9:30". Just theirs' three
        // rows count as added.
        QTest::newRow("appended on both, ordered by stamp")
            << kBase << (kBase + QStringList{"9:40|mine 1|", "9:55|mine 2|"})
            << (kBase + QStringList{"9:30|theirs 1|", "9:50|theirs 2|", "10:00|theirs 3|"})
            << (kBase + QStringList{"9:30|theirs 1|", "9:40|mine 1|", "9:50|theirs 2|",
                                    "9:55|mine 2|", "10:00|theirs 3|"})
            << "added 3 changed 0 deleted 0 conflicts 0 back 0";
        // A row that both sides appended alike is kept once, and mine already has it, so nothing
        // is added.
        QTest::newRow("same row appended on both")
            << kBase << (kBase + QStringList{"9:30|d|memo"}) << (kBase + QStringList{"9:30|d|memo"})
            << (kBase + QStringList{"9:30|d|memo"})
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine same as theirs";
        // The shared 9:30 row is kept once and the rows after it still go by stamp, theirs' 9:40
        // before mine's 9:45.
        QTest::newRow("same row and others appended on both")
            << kBase << (kBase + QStringList{"9:30|d|", "9:45|mine|"})
            << (kBase + QStringList{"9:30|d|", "9:40|theirs|"})
            << (kBase + QStringList{"9:30|d|", "9:40|theirs|", "9:45|mine|"})
            << "added 1 changed 0 deleted 0 conflicts 0 back 0";
        // Without stamps to order them, the shared rows keep mine's order. Theirs holds the same
        // rows, yet the result is not "same as theirs", because that suffix needs the same order
        // too.
        QTest::newRow("same rows appended on both in another order")
            << kBase << (kBase + QStringList{"|x|", "|y|"}) << (kBase + QStringList{"|y|", "|x|"})
            << (kBase + QStringList{"|x|", "|y|"})
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine";
        // The edit touches the very place where theirs appends. The two must not run together into
        // one conflicting change. The edit is mine's own, so changed stays 0.
        QTest::newRow("mine edited the last row, theirs appended")
            << kBase << QStringList{"9:00|a|", "9:10|b|", "9:20|c edited|"}
            << (kBase + QStringList{"9:30|d|"})
            << QStringList{"9:00|a|", "9:10|b|", "9:20|c edited|", "9:30|d|"}
            << "added 1 changed 0 deleted 0 conflicts 0 back 0";
        // The mirror of the case before: now the edit comes from theirs and counts as changed,
        // while the appended row is mine's and counts nothing.
        QTest::newRow("theirs edited the last row, mine appended")
            << kBase << (kBase + QStringList{"9:30|d|"})
            << QStringList{"9:00|a|", "9:10|b|", "9:20|c edited|"}
            << QStringList{"9:00|a|", "9:10|b|", "9:20|c edited|", "9:30|d|"}
            << "added 0 changed 1 deleted 0 conflicts 0 back 0";
        QTest::newRow("theirs edited a cell")
            << kBase << kBase << QStringList{"9:00|a|", "9:10|b|memo", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b|memo", "9:20|c|"}
            << "added 0 changed 1 deleted 0 conflicts 0 back 0 same as theirs";
        QTest::newRow("mine edited a cell")
            << kBase << QStringList{"9:00|a|", "9:10|b|memo", "9:20|c|"} << kBase
            << QStringList{"9:00|a|", "9:10|b|memo", "9:20|c|"}
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine";
        // A new stamp does not make a new row: 9:10 turned into 9:15 counts as one changed row,
        // not as one deleted and one added.
        QTest::newRow("theirs edited a stamp")
            << kBase << kBase << QStringList{"9:00|a|", "9:15|b|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:15|b|", "9:20|c|"}
            << "added 0 changed 1 deleted 0 conflicts 0 back 0 same as theirs";
        QTest::newRow("same edit on both")
            << kBase << QStringList{"9:00|a|", "9:10|b|memo", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b|memo", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b|memo", "9:20|c|"}
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine same as theirs";
        // Neither version may be lost, so both stay, mine's first. Each marked row counts, which
        // makes one clash "conflicts 2".
        QTest::newRow("same cell edited differently")
            << kBase << QStringList{"9:00|a|", "9:10|b mine|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b theirs|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b mine| [conflict]", "9:10|b theirs| [conflict]",
                           "9:20|c|"}
            << "added 0 changed 0 deleted 0 conflicts 2 back 0";
        // Mine changed the log cell and theirs the memo, so the cells combine into one row without
        // a conflict. It counts as changed because mine gains theirs' memo.
        QTest::newRow("different cells of one row edited on each side")
            << kBase << QStringList{"9:00|a|", "9:10|b mine|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b|memo theirs", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b mine|memo theirs", "9:20|c|"}
            << "added 0 changed 1 deleted 0 conflicts 0 back 0";
        // No unchanged row stands between the two edits, so they form one changed stretch. The
        // rows in it must still be paired one by one, or this would end in a conflict.
        QTest::newRow("edits of different rows next to each other")
            << kBase << QStringList{"9:00|a|", "9:10|b mine|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b|", "9:20|c theirs|"}
            << QStringList{"9:00|a|", "9:10|b mine|", "9:20|c theirs|"}
            << "added 0 changed 1 deleted 0 conflicts 0 back 0";
        // An edit outlives a deletion on the other side, but is marked. Just one version exists,
        // so conflicts is 1, against 2 where both sides edited. The mark does not stop the result
        // from being "same as mine".
        QTest::newRow("theirs deleted a row mine edited")
            << kBase << QStringList{"9:00|a|", "9:10|b mine|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b mine| [conflict]", "9:20|c|"}
            << "added 0 changed 0 deleted 0 conflicts 1 back 0 same as mine";
        // The edited row returns to mine as a conflict and is not counted as added.
        QTest::newRow("mine deleted a row theirs edited")
            << kBase << QStringList{"9:00|a|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b theirs|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b theirs| [conflict]", "9:20|c|"}
            << "added 0 changed 0 deleted 0 conflicts 1 back 0 same as theirs";
        QTest::newRow("theirs deleted a row mine left alone")
            << kBase << kBase << QStringList{"9:00|a|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:20|c|"}
            << "added 0 changed 0 deleted 1 conflicts 0 back 0 same as theirs";
        // The base shows that the row was there and mine removed it, so it stays away. In twoWay,
        // where there is no base, such a row comes back.
        QTest::newRow("mine deleted a row theirs left alone")
            << kBase << QStringList{"9:00|a|", "9:20|c|"} << kBase
            << QStringList{"9:00|a|", "9:20|c|"}
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine";
        QTest::newRow("same row deleted on both")
            << kBase << QStringList{"9:00|a|", "9:20|c|"} << QStringList{"9:00|a|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:20|c|"}
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine same as theirs";
        QTest::newRow("theirs deleted one row and appended another")
            << kBase << kBase << QStringList{"9:00|a|", "9:20|c|", "9:30|d|"}
            << QStringList{"9:00|a|", "9:20|c|", "9:30|d|"}
            << "added 1 changed 0 deleted 1 conflicts 0 back 0 same as theirs";
        // Mine's order stands although 9:20 now comes before 9:10: stamps place rows that the
        // sides inserted, they do not sort the whole log again.
        QTest::newRow("mine moved a row, theirs edited another")
            << QStringList{"9:00|a|", "9:10|b|", "9:20|c|", "9:30|d|"}
            << QStringList{"9:00|a|", "9:20|c|", "9:10|b|", "9:30|d|"}
            << QStringList{"9:00|a|", "9:10|b|", "9:20|c|", "9:30|d theirs|"}
            << QStringList{"9:00|a|", "9:20|c|", "9:10|b|", "9:30|d theirs|"}
            << "added 0 changed 1 deleted 0 conflicts 0 back 0";
        // There is no count for moves. A row moved by theirs shows up as one deleted at its old
        // place and one added at its new one.
        QTest::newRow("theirs moved a row mine left alone")
            << QStringList{"9:00|a|", "9:10|b|", "9:20|c|", "9:30|d|"}
            << QStringList{"9:00|a|", "9:10|b|", "9:20|c|", "9:30|d|"}
            << QStringList{"9:00|a|", "9:20|c|", "9:10|b|", "9:30|d|"}
            << QStringList{"9:00|a|", "9:20|c|", "9:10|b|", "9:30|d|"}
            << "added 1 changed 0 deleted 1 conflicts 0 back 0 same as theirs";
        // Two different new rows with one stamp are no conflict: both stay, and the tie goes to
        // mine.
        QTest::newRow("equal stamps: mine first")
            << kBase << (kBase + QStringList{"9:30|mine|"}) << (kBase + QStringList{"9:30|theirs|"})
            << (kBase + QStringList{"9:30|mine|", "9:30|theirs|"})
            << "added 1 changed 0 deleted 0 conflicts 0 back 0";
        // A row without a stamp travels with the row before it on its own side: theirs' note stays
        // behind 9:30 and mine's behind 9:40. Notes count as rows, hence "added 3".
        QTest::newRow("unstamped rows stay after the row they followed")
            << kBase << (kBase + QStringList{"9:40|mine|", "|mine's note|"})
            << (kBase + QStringList{"9:30|theirs|", "|theirs' note|", "9:50|theirs 2|"})
            << (kBase + QStringList{"9:30|theirs|", "|theirs' note|", "9:40|mine|", "|mine's note|",
                                    "9:50|theirs 2|"})
            << "added 3 changed 0 deleted 0 conflicts 0 back 0";
        // Mine's note has no stamped row before it among the appended ones, so it stays right
        // behind the base's 9:20 and ahead of theirs' 9:25.
        QTest::newRow("unstamped rows right after the base row stay first")
            << kBase << (kBase + QStringList{"|mine's note|"})
            << (kBase + QStringList{"9:25|theirs|"})
            << (kBase + QStringList{"|mine's note|", "9:25|theirs|"})
            << "added 1 changed 0 deleted 0 conflicts 0 back 0";
        // "someday" can't be read as a stamp, so its row follows 9:40 as an unstamped one would,
        // and theirs' 9:45 goes after both.
        QTest::newRow("stamps that are no stamps count as none")
            << kBase << (kBase + QStringList{"9:40|mine|", "someday|mine 2|"})
            << (kBase + QStringList{"9:30|theirs|", "9:45|theirs 2|"})
            << (kBase +
                QStringList{"9:30|theirs|", "9:40|mine|", "someday|mine 2|", "9:45|theirs 2|"})
            << "added 2 changed 0 deleted 0 conflicts 0 back 0";
        // The date takes part in the order: by time of day alone, 0:10 would wrongly go before
        // 23:55.
        QTest::newRow("full stamps across days")
            << QStringList{"2026/12/17 23:50:00|a|"}
            << QStringList{"2026/12/17 23:50:00|a|", "2026/12/18 0:10:00|mine|"}
            << QStringList{"2026/12/17 23:50:00|a|", "2026/12/17 23:55:00|theirs|"}
            << QStringList{"2026/12/17 23:50:00|a|", "2026/12/17 23:55:00|theirs|",
                           "2026/12/18 0:10:00|mine|"}
            << "added 1 changed 0 deleted 0 conflicts 0 back 0";
        // Equal rows are told apart by number alone: from three, mine has one more and theirs one
        // fewer, so three remain. Mine's four lose one, which is the "deleted 1".
        QTest::newRow("repeated rows: one added here, one deleted there")
            << QStringList{"9:00|a|", "9:00|a|", "9:00|a|"}
            << QStringList{"9:00|a|", "9:00|a|", "9:00|a|", "9:00|a|"}
            << QStringList{"9:00|a|", "9:00|a|"} << QStringList{"9:00|a|", "9:00|a|", "9:00|a|"}
            << "added 0 changed 0 deleted 1 conflicts 0 back 0";
        // With no base every row is new on its side. The 9:00 row that both hold must be matched
        // between the sides, or it would appear twice.
        QTest::newRow("empty base: what both hold kept once")
            << QStringList{} << QStringList{"9:00|a|", "9:20|mine|"}
            << QStringList{"9:00|a|", "9:10|theirs|"}
            << QStringList{"9:00|a|", "9:10|theirs|", "9:20|mine|"}
            << "added 1 changed 0 deleted 0 conflicts 0 back 0";
        // Mine deleted everything and theirs touched nothing, so the deletions stand and the log
        // stays empty.
        QTest::newRow("empty mine, theirs unchanged")
            << kBase << QStringList{} << kBase << QStringList{}
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine";
        // Just the row theirs edited returns, as a conflict. The two untouched rows stay deleted,
        // so the result equals neither side.
        QTest::newRow("empty mine, theirs edited a row")
            << kBase << QStringList{} << QStringList{"9:00|a|", "9:10|b theirs|", "9:20|c|"}
            << QStringList{"9:10|b theirs| [conflict]"}
            << "added 0 changed 0 deleted 0 conflicts 1 back 0";
        // An empty theirs gets no special treatment: it reads as all three rows deleted there, and
        // mine loses them.
        QTest::newRow("empty theirs, mine unchanged")
            << kBase << kBase << QStringList{} << QStringList{}
            << "added 0 changed 0 deleted 3 conflicts 0 back 0 same as theirs";
        QTest::newRow("all empty")
            << QStringList{} << QStringList{} << QStringList{} << QStringList{}
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as "
               "mine same as theirs";
    }

    void threeWay() {
        QFETCH(QStringList, base);
        QFETCH(QStringList, mine);
        QFETCH(QStringList, theirs);
        QFETCH(QStringList, merged);
        QFETCH(QString, counts);
        // The rows are compared as text with their marks, so a missing "[conflict]" fails the case
        // even when the cells are right.
        const auto [rows, counted] = Merged(base, mine, theirs);
        QCOMPARE(rows, merged);
        QCOMPARE(counted, counts);
    }

    // Only the rows named take part: a side may be a stretch of a larger grid.
    void rowsAreAStretchOfTheGrid() {
        const CellTable base = TableOf(kBase);
        const CellTable mine = TableOf(QStringList{"x|header|"} + kBase + QStringList{"9:30|d|"});
        const CellTable theirs = TableOf(QStringList{"9:00|a|", "9:10|b|", "9:20|c edited|", "y|"});
        // The numbers are the first row and the count of rows. Here 1 and 4 skip the header and
        // take 9:00 to 9:30; below, 0 and 3 leave out "y". If a bound were ignored, the header or
        // "y" would turn up in the result as an inserted row.
        const merge::Rows mineRows{&mine, 1, 4};
        const merge::Rows theirsRows{&theirs, 0, 3};
        const merge::MergeResult result =
            merge::Merge3(merge::KeysOf(RowsOf(base)), mineRows, theirsRows, StampKey());
        QCOMPARE(Rendered(result, mineRows, theirsRows),
                 (QStringList{"9:00|a|", "9:10|b|", "9:20|c edited|", "9:30|d|"}));
        // Indices count from the stretch's first row.
        QCOMPARE(result.rows.back().mine, 3);
    }

    // A row changed in different cells on both sides is one row, its cells from each side.
    void cellsFromEachSide() {
        // Mine changes the stamp and theirs the memo of the log's one row, so no unchanged row
        // nearby helps to pair the two versions.
        const CellTable base = TableOf({"9:00|a|m"});
        const CellTable mine = TableOf({"9:05|a|m"});
        const CellTable theirs = TableOf({"9:00|a|m theirs"});
        const merge::MergeResult result =
            merge::Merge3(merge::KeysOf(RowsOf(base)), RowsOf(mine), RowsOf(theirs), StampKey());
        // QCOMPARE returns from the test when it fails, so rows[0] below is not reached with an
        // empty result.
        QCOMPARE(result.rows.size(), size_t(1));
        const MergedRow& row = result.rows[0];
        QCOMPARE(row.from, MergedRow::From::Cells);
        // One bit for each cell, the first cell lowest: 0b100 takes the memo from theirs, and the
        // clear bits leave the stamp and the log with mine.
        QCOMPARE(row.theirsCells, uint8_t(0b100));
        QCOMPARE(row.mine, 0);
        QCOMPARE(row.theirs, 0);
    }

    // A long log with changes far apart on both sides: the runs between them line up.
    void scatteredChangesInALongLog() {
        // 3000 rows a minute apart, each with a text of its own. Row i gets the stamp i / 60 : i %
        // 60, so row 100 is 1:40, row 1500 is 25:00 and row 2500 is 41:40.
        QStringList base;
        for (int i = 0; i < 3000; ++i)
            base << QStringLiteral("%1:%2|t%3|")
                        .arg(i / 60)
                        .arg(i % 60, 2, 10, QLatin1Char('0'))
                        .arg(i);
        QStringList mine = base;
        mine[100] = QStringLiteral("1:40|t100 mine|");
        mine[1500] = QStringLiteral("25:00|t1500 mine|");
        // Row 2500 is edited before row 700 is removed, because the removal moves each later row
        // up by one. The other way round, index 2500 would hit t2501.
        QStringList theirs = base;
        theirs[2500] = QStringLiteral("41:40|t2500|memo");
        theirs.removeAt(700);
        theirs << QStringLiteral("50:00|theirs 1|") << QStringLiteral("50:01|theirs 2|");
        // The expected log starts from mine, which has the edits of rows 100 and 1500 already.
        // Theirs' changes are then repeated in the same order, for the same reason of indices.
        QStringList merged = mine;
        merged[2500] = QStringLiteral("41:40|t2500|memo");
        merged.removeAt(700);
        merged << QStringLiteral("50:00|theirs 1|") << QStringLiteral("50:01|theirs 2|");

        const auto [rows, counts] = Merged(base, mine, theirs);
        QCOMPARE(rows, merged);
        // Two rows appended, one memo and one removal come from theirs. Mine's two edits count
        // nothing.
        QCOMPARE(counts, QStringLiteral("added 2 changed 1 deleted 1 conflicts 0 back 0"));
    }

    // One row repeated all through: no row is unique to anchor on.
    void aLongLogOfOneRepeatedRow() {
        // The size matters as much as the rows: with 100000 equal rows, comparing each row with
        // each other row would take far too long.
        const QStringList base(100000, QStringLiteral("|x|"));
        const QStringList mine = base + QStringList{QStringLiteral("|y|")};
        // Theirs lacks ten copies. Which ten the merge takes as deleted can't be seen in the
        // result, since all copies read alike, so the test pins just the number.
        const QStringList theirs = base.mid(10);
        const auto [rows, counts] = Merged(base, mine, theirs);
        QCOMPARE(rows, theirs + QStringList{QStringLiteral("|y|")});
        QCOMPARE(counts, QStringLiteral("added 0 changed 0 deleted 10 conflicts 0 back 0"));
    }

    // Pairs of rows that differ as little as possible. Rows are matched by key, so two different
    // rows with one key would be taken for the same row and a change would be lost.
    void keysTellCellsApart_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Joined without a boundary, both rows would read "9:00abc", so the key must take in where
        // each cell ends.
        QTest::newRow("text moved across a cell boundary") << "9:00|ab|c"
                                                           << "9:00|a|bc";
        QTest::newRow("cells swapped") << "9:00|a|b"
                                       << "9:00|b|a";
        QTest::newRow("a trailing NUL-free byte") << "9:00|a|"
                                                  << "9:00|a |";
        // The log texts agree in their first 100 characters, which catches a key made from just
        // the start of a cell.
        QTest::newRow("long texts differing in the last byte")
            << "9:00|" + QString(100, 'x') + "1|"
            << "9:00|" + QString(100, 'x') + "2|";
    }

    void keysTellCellsApart() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        // The third row repeats the first, to show that a key depends on the cells and not on the
        // row's place in the table.
        const CellTable table = TableOf({first, second, first});
        // Just the whole-row part has to differ here. The equal rows below are compared by the
        // full key.
        QVERIFY(merge::KeyOf(table, 0).row != merge::KeyOf(table, 1).row);
        QCOMPARE(merge::KeyOf(table, 0), merge::KeyOf(table, 2));
    }

    // With no base, a row found just in the copy may have been deleted from the log or never have
    // reached it. It is put in, marked "[came back]" and counted under back, not added. In the
    // counts "mine" is the log and "theirs" the copy.
    void twoWay_data() {
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QStringList>("copy");
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<QString>("counts");

        QTest::newRow("copy same as the log")
            << kBase << kBase << kBase
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine same as theirs";
        QTest::newRow("a row the log deleted comes back")
            << QStringList{"9:00|a|", "9:20|c|"} << kBase
            << QStringList{"9:00|a|", "9:10|b| [came back]", "9:20|c|"}
            << "added 0 changed 0 deleted 0 conflicts 0 back 1 same as theirs";
        // Rows from the copy are placed by stamp like appended ones: 9:30 goes before the log's
        // 9:40 and 9:50 after it.
        QTest::newRow("rows only in the copy go in by stamp")
            << (kBase + QStringList{"9:40|log|"})
            << (kBase + QStringList{"9:30|copy|", "9:50|copy 2|"})
            << (kBase +
                QStringList{"9:30|copy| [came back]", "9:40|log|", "9:50|copy 2| [came back]"})
            << "added 0 changed 0 deleted 0 conflicts 0 back 2";
        // Without a base nothing tells which side edited the log text, so both versions stay and
        // both are counted.
        QTest::newRow("a row that differs: both versions, the log's first")
            << QStringList{"9:00|a|", "9:10|b log|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b copy|", "9:20|c|"}
            << QStringList{"9:00|a|", "9:10|b log| [conflict]", "9:10|b copy| [conflict]",
                           "9:20|c|"}
            << "added 0 changed 0 deleted 0 conflicts 2 back 0";
        // A row the copy lacks is no deletion: this merge leaves the log's own rows in place.
        QTest::newRow("rows only in the log stay")
            << (kBase + QStringList{"9:30|d|"}) << kBase << (kBase + QStringList{"9:30|d|"})
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine";
        // The 9:10 and 9:00 rows are in both, so the copy's other order must not bring either of
        // them back a second time. The log's order stands.
        QTest::newRow("rows in both in another order kept once")
            << QStringList{"9:00|a|", "9:10|b|"} << QStringList{"9:10|b|", "9:00|a|"}
            << QStringList{"9:00|a|", "9:10|b|"}
            << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as mine";
        QTest::newRow("empty log") << QStringList{} << QStringList{"9:00|a|", "9:10|b|"}
                                   << QStringList{"9:00|a| [came back]", "9:10|b| [came back]"}
                                   << "added 0 changed 0 deleted 0 conflicts 0 back 2 same as "
                                      "theirs";
        QTest::newRow("empty copy") << kBase << QStringList{} << kBase
                                    << "added 0 changed 0 deleted 0 conflicts 0 back 0 same as "
                                       "mine";
    }

    void twoWay() {
        QFETCH(QStringList, log);
        QFETCH(QStringList, copy);
        QFETCH(QStringList, merged);
        QFETCH(QString, counts);
        const CellTable logTable = TableOf(log);
        const CellTable copyTable = TableOf(copy);
        // The log goes first: its version leads in a conflict, and its rows are the ones that stay
        // unmarked.
        const merge::MergeResult result =
            merge::Merge2(RowsOf(logTable), RowsOf(copyTable), StampKey());
        QCOMPARE(Rendered(result, RowsOf(logTable), RowsOf(copyTable)), merged);
        QCOMPARE(Counts(result), counts);
    }
};

// The merge works on tables alone, so the tests run without a GUI application and need no display.
QTEST_GUILESS_MAIN(RowMergeTest)
#include "tst_rowmerge.moc"
