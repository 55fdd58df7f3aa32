// Log lines longer than one sixteen-byte search step, with delimiters right where a
// double-byte character's second byte stands: they belong to the character, wherever the
// steps fall.

#include "platform/grid/CellTable.h"
#include "storage/LogLine.h"
#include "storage/LogReader.h"

#include <QByteArray>
#include <QTest>
#include <string_view>

namespace {

// Copies the bytes, so a compared value stays whole even if the grid's own text later moves.
QByteArray B(std::string_view s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Copies nothing: the array must outlive the view and stay unchanged while it is in use.
std::string_view View(const QByteArray& a) {
    return std::string_view(a.constData(), static_cast<size_t>(a.size()));
}

// Fills indexes 0 to 14, so a lead byte added next is the last byte of the first step and its
// second byte opens the next one.
const QByteArray kFifteen(15, 'a');

} // namespace

class LongLogLineTest : public QObject {
    Q_OBJECT
private slots:
    void lineToRow_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("memo");
        // 81 stands at index 15 and its comma at 16, so the first delimiter that counts is the
        // blank at 18.
        QTest::newRow("comma as second byte at the step's end")
            << kFifteen + "\x81,b c" << kFifteen + "\x81,b" << QByteArray("c") << QByteArray();
        QTest::newRow("comma of its own at the step's end")
            << kFifteen + ",\x81,b" << kFifteen << QByteArray("\x81,b") << QByteArray();
        // The lead bytes at 15 and 16 pair up, so the one at 17 takes the blank at 18 and only the
        // comma at 20 separates. Looking one byte back is not enough; the run has to be counted.
        QTest::newRow("blank as second byte after a pair of lead bytes")
            << kFifteen + "\x81\x81\x81 x,y" << kFifteen + "\x81\x81\x81 x" << QByteArray("y")
            << QByteArray();
        // The quote at index 16 belongs to 81, so nothing closes the field and the rest of the
        // line, comma included, goes to the date.
        QTest::newRow("closing quote as second byte leaves the field open")
            << "\"" + QByteArray(14, 'q') + "\x81\",b" << QByteArray(14, 'q') + "\x81\",b"
            << QByteArray() << QByteArray();
        // The two quotes stand at 15 and 16, one on each side of the step's edge, and must still
        // read as a single quote.
        QTest::newRow("doubled quotes across the step")
            << "\"" + QByteArray(14, 'q') + "\"\"" + QByteArray(20, 'r') + "\",x,y"
            << QByteArray(14, 'q') + "\"" + QByteArray(20, 'r') << QByteArray("x")
            << QByteArray("y");
        QTest::newRow("three long fields")
            << "\"2024/01/02 03:04:05\"," + QByteArray(40, 'l') + "," + QByteArray(33, 'm')
            << QByteArray("2024/01/02 03:04:05") << QByteArray(40, 'l') << QByteArray(33, 'm');
    }
    void lineToRow() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, date);
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, memo);
        CellTable grid(3, 2);
        // A line with fewer than three fields must empty the cells it does not reach; without this
        // text, a memo left untouched would pass as empty.
        grid.SetCell(2, 1, "left from before");
        LineToRow(View(line), grid, 1);
        QCOMPARE(B(grid.Cell(0, 1)), date);
        QCOMPARE(B(grid.Cell(1, 1)), log);
        QCOMPARE(B(grid.Cell(2, 1)), memo);
    }

    void rowToLine_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("blank as second byte needs no quotes")
            << kFifteen + "\x81 z" << kFifteen + "\x81 z";
        // The blank at 17 is a character of its own and calls for the enclosing quotes, while the
        // quote at 16 is half of a character and stays single.
        QTest::newRow("quote as second byte is not doubled") << kFifteen + "\x81\" z"
                                                             << "\"" + kFifteen + "\x81\" z\"";
        QTest::newRow("quote of its own past the step is doubled")
            << QByteArray(17, 'a') + "\""
            << "\"" + QByteArray(17, 'a') + "\"\"\"";
        QTest::newRow("long Japanese text stays plain")
            << QByteArray(
                   "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad\x82\xaf")
            << QByteArray(
                   "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad\x82\xaf");
    }
    void rowToLine() {
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, field);
        CellTable grid(3, 2);
        grid.SetCell(0, 1, "d");
        grid.SetCell(1, 1, View(log));
        grid.SetCell(2, 1, "m");
        QCOMPARE(B(RowToLine(grid, 1)), "d," + field + ",m");
    }

    void blankCellsFilledInTurn_data() {
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArray>("memo");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("first two empty")
            << QByteArray() << QByteArray() << QByteArray("x") << QByteArray("\" \",\" \",x");
        // A cell of blanks and tabs counts as empty too: whatever its length, it is written as one
        // quoted blank.
        QTest::newRow("first and last blank") << QByteArray(" \t") << QByteArray("log")
                                              << QByteArray("  ") << QByteArray("\" \",log,\" \"");
        QTest::newRow("all empty")
            << QByteArray() << QByteArray() << QByteArray() << QByteArray("\" \",\" \",\" \"");
    }
    void blankCellsFilledInTurn() {
        // Each blank written moves the row's texts; the cells after it are read anew.
        QFETCH(QByteArray, date);
        QFETCH(QByteArray, log);
        QFETCH(QByteArray, memo);
        QFETCH(QByteArray, line);
        CellTable grid(3, 2);
        grid.SetCell(0, 1, View(date));
        grid.SetCell(1, 1, View(log));
        grid.SetCell(2, 1, View(memo));
        QCOMPARE(B(RowToLine(grid, 1)), line);
    }
};

QTEST_APPLESS_MAIN(LongLogLineTest)
#include "tst_logline_long.moc"
