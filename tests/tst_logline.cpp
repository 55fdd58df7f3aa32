// Log file lines: a grid row to its line and a line back into a row.

#include "platform/grid/CellTable.h"
#include "platform/text/Cp932.h"
#include "storage/LogLine.h"
#include "storage/LogReader.h"

#include <QByteArray>
#include <QTest>
#include <string>
#include <string_view>

using namespace std::literals;

namespace {

// The length comes from the view, so a NUL inside the bytes survives only if the literal carries
// the sv suffix; a plain literal with a NUL in it is cut there before it gets here. The result is
// a copy, so the view may end afterwards.
QByteArray B(std::string_view s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// Japanese program texts in the code page's bytes.
QByteArray J(const QString& text) {
    // The converter's result need only last for this one expression, because B copies its bytes.
    return B(cp932::Bytes(text));
}

// A view into the array's own bytes, NULs included: the array must outlive it.
std::string_view View(const QByteArray& a) {
    return std::string_view(a.constData(), static_cast<size_t>(a.size()));
}

QByteArray CellOf(const CellTable& grid, int col, int row) {
    return B(grid.Cell(col, row));
}

} // namespace

// The two directions are tested apart and then joined: RowToLine writes a grid row as a line,
// LineToRow reads a line into a row, and roundTrip feeds the one to the other. Qt Test pairs a
// slot with the one of the same name ending in _data, running it once for each row of that table,
// so the names must be changed together. The last test leaves tables and tries short lines
// exhaustively.
class TestLogLine : public QObject {
    Q_OBJECT

private slots:
    void japaneseTextsAreShiftJisBytes();

    void rowToLine_data();
    void rowToLine();
    void appendRowLineAppendsToWhatIsThere();
    void rowToLineTouchesOnlyItsRow();

    void lineToRow_data();
    void lineToRow();
    void lineToRowEmptiesTheRowFirst();

    void roundTrip_data();
    void roundTrip();

    void anyShortLineParsesIntoLeftPackedCells();
};

void TestLogLine::japaneseTextsAreShiftJisBytes() {
    // The tables below spell Japanese texts through the converter; pin the bytes once.
    QCOMPARE(J(QStringLiteral("会議")), B("\x89\xEF\x8B\x63"sv));
    QCOMPARE(J(QStringLiteral("表")), B("\x95\x5C"sv));

    CellTable grid;
    grid.SetCell(0, 1, "2001/05/12 9:05:33");
    grid.SetCell(1, 1, "\x89\xEF\x8B\x63"sv);
    grid.SetCell(2, 1, "\x8E\x91\x97\xBF\x82\xF0\x8F\x80\x94\xF5"sv);
    // The stamp is quoted because of the blank between date and time. The two-byte texts hold no
    // blank, comma or quote, so they go out as they are.
    QCOMPARE(
        B(RowToLine(grid, 1)),
        B("\"2001/05/12 9:05:33\",\x89\xEF\x8B\x63,\x8E\x91\x97\xBF\x82\xF0\x8F\x80\x94\xF5"sv));
}

// RowToLine also changes the grid: a cell with nothing but blanks in it is left holding a single
// blank. So each entry gives three cells, the line expected, and then the three cells as they must
// stand afterwards.
void TestLogLine::rowToLine_data() {
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("memo");
    QTest::addColumn<QByteArray>("line");
    // The cells as the grid holds them afterwards.
    QTest::addColumn<QByteArray>("dateAfter");
    QTest::addColumn<QByteArray>("logAfter");
    QTest::addColumn<QByteArray>("memoAfter");

    const QByteArray kaigi = J(QStringLiteral("会議"));
    const QByteArray shiryo = J(QStringLiteral("資料を準備"));
    const QByteArray hatchu = J(QStringLiteral("発注, \"至急\""));

    QTest::newRow("stamp quoted, japanese plain")
        << B("2001/05/12 9:05:33") << kaigi << shiryo
        << B("\"2001/05/12 9:05:33\",") + kaigi + "," + shiryo << B("2001/05/12 9:05:33") << kaigi
        << shiryo;
    // The blank keeps the place of an empty cell. The reader skips empty fields, so a line a,,b
    // comes back as a and b in the first two cells, with the third empty.
    QTest::newRow("empty cells become quoted blanks")
        << B("") << hatchu << B("")
        << B("\" \",\"") + J(QStringLiteral("発注, \"\"至急\"\"")) + "\",\" \"" << B(" ") << hatchu
        << B(" ");
    QTest::newRow("ascii fields") << B("2001/05/12 18:00:00") << B("done") << B("ok")
                                  << B("\"2001/05/12 18:00:00\",done,ok")
                                  << B("2001/05/12 18:00:00") << B("done") << B("ok");
    QTest::newRow("placeholder row")
        << B("") << B("") << B("") << B("\" \",\" \",\" \"") << B(" ") << B(" ") << B(" ");
    // Tab, CR, LF, NUL and 0x1F count as blanks here, so each of these cells is replaced by one
    // blank, in the line and in the grid.
    QTest::newRow("blank-only cells become one blank")
        << B("\t") << B("  \r\n") << B("\0 \x1F"sv) << B("\" \",\" \",\" \"") << B(" ") << B(" ")
        << B(" ");
    QTest::newRow("leading blanks kept")
        << B("x") << B("  abc") << B("y") << B("x,\"  abc\",y") << B("x") << B("  abc") << B("y");
    QTest::newRow("line feed inside")
        << B("x") << B("a\nb") << B("y") << B("x,\"a\nb\",y") << B("x") << B("a\nb") << B("y");
    // Each quote is doubled and the field then wrapped in two more: a cell of one quote becomes
    // four, and a""b gets four between its letters.
    QTest::newRow("quotes doubled")
        << B("\"") << B("a\"\"b") << B("q\"") << B("\"\"\"\",\"a\"\"\"\"b\",\"q\"\"\"") << B("\"")
        << B("a\"\"b") << B("q\"");
    QTest::newRow("comma quotes") << B("a,b") << B(",") << B("c") << B("\"a,b\",\",\",c")
                                  << B("a,b") << B(",") << B("c");
    // 0x01 lies below the blank and forces quotes; 0x7F does not.
    QTest::newRow("control byte quotes")
        << B("a\x01"sv) << B("b\x7F"sv) << B("c") << B("\"a\x01\",b\x7F,c"sv) << B("a\x01"sv)
        << B("b\x7F"sv) << B("c");
    // A NUL among other bytes neither forces quotes nor makes the cell blank. The reader ends a
    // line at a NUL, so the roundTrip table has no such cell.
    QTest::newRow("nul alone stays plain")
        << B("a\0b"sv) << B("c") << B("d") << B("a\0b,c,d"sv) << B("a\0b"sv) << B("c") << B("d");
    QTest::newRow("second byte 0x5C")
        << J(QStringLiteral("表")) << J(QStringLiteral("ソ")) << B("x")
        << J(QStringLiteral("表,ソ,x")) << J(QStringLiteral("表")) << J(QStringLiteral("ソ"))
        << B("x");
    // Invalid Shift-JIS, but it shows the stepping: a lead byte takes the following
    // byte with it, so neither the blank nor the quote after it counts.
    QTest::newRow("lead byte hides blank and quote")
        << B("a\x81 b"sv) << B("\x81\"") << B("c") << B("a\x81 b,\x81\",c"sv) << B("a\x81 b"sv)
        << B("\x81\"") << B("c");
    // In Shift-JIS this space is 0x81 0x40, a two-byte character, so the cell is not taken for
    // blank and stays as it is.
    QTest::newRow("ideographic space is text")
        << J(QStringLiteral("　")) << B("x") << B("y") << J(QStringLiteral("　,x,y"))
        << J(QStringLiteral("　")) << B("x") << B("y");
}

void TestLogLine::rowToLine() {
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, memo);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, dateAfter);
    QFETCH(QByteArray, logAfter);
    QFETCH(QByteArray, memoAfter);

    // Three columns and two rows; the tests leave row 0 alone and work from row 1.
    CellTable grid(3, 2);
    grid.SetCell(0, 1, View(date));
    grid.SetCell(1, 1, View(log));
    grid.SetCell(2, 1, View(memo));

    QCOMPARE(B(RowToLine(grid, 1)), line);
    // These checks must come after the RowToLine call, which is what turns blank cells into one
    // blank.
    QCOMPARE(CellOf(grid, 0, 1), dateAfter);
    QCOMPARE(CellOf(grid, 1, 1), logAfter);
    QCOMPARE(CellOf(grid, 2, 1), memoAfter);
}

void TestLogLine::appendRowLineAppendsToWhatIsThere() {
    CellTable grid(3, 3);
    grid.SetCell(0, 1, "a");
    grid.SetCell(1, 1, "b c");
    grid.SetCell(2, 1, "d");
    std::string out = "x,y,z\r\n";
    // AppendRowLine neither clears the string nor ends the line: the caller adds the CR LF between
    // rows. Row 2 was never filled, so it comes out as three quoted blanks.
    AppendRowLine(grid, 1, out);
    out += "\r\n";
    AppendRowLine(grid, 2, out);
    QCOMPARE(B(out), B("x,y,z\r\na,\"b c\",d\r\n\" \",\" \",\" \""));
}

// Only row 2 is written out, so only its empty cells turn into blanks. The rows on both sides stay
// empty and no row is added.
void TestLogLine::rowToLineTouchesOnlyItsRow() {
    CellTable grid(3, 4);
    RowToLine(grid, 2);
    QCOMPARE(CellOf(grid, 0, 1), B(""));
    QCOMPARE(CellOf(grid, 2, 3), B(""));
    QCOMPARE(CellOf(grid, 1, 2), B(" "));
    QCOMPARE(grid.RowCount(), 4);
}

// Fields fill the cells from the left, and cells without a field end up empty. Outside quotes,
// blanks and control bytes separate fields just as commas do.
void TestLogLine::lineToRow_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("memo");

    const QByteArray kaigi = J(QStringLiteral("会議"));
    const QByteArray shiryo = J(QStringLiteral("資料を準備"));

    QTest::newRow("written stamped row") << B("\"2001/05/12 9:05:33\",") + kaigi + "," + shiryo
                                         << B("2001/05/12 9:05:33") << kaigi << shiryo;
    QTest::newRow("written unstamped row")
        << B("\" \",\"") + J(QStringLiteral("発注, \"\"至急\"\"")) + "\",\" \"" << B(" ")
        << J(QStringLiteral("発注, \"至急\"")) << B(" ");
    QTest::newRow("written ascii row")
        << B("\"2001/05/12 18:00:00\",done,ok") << B("2001/05/12 18:00:00") << B("done") << B("ok");
    QTest::newRow("fourth field dropped") << B("a,b,c,d") << B("a") << B("b") << B("c");
    QTest::newRow("leading comma shifts left") << B(",x,y") << B("x") << B("y") << B("");
    QTest::newRow("blank separates") << B("a b") << B("a") << B("b") << B("");
    QTest::newRow("pair in quotes") << B("\"a\"\"b\",c") << B("a\"b") << B("c") << B("");
    QTest::newRow("empty log line of blanks")
        << B("\" \",\" \",\" \"") << B(" ") << B(" ") << B(" ");
    QTest::newRow("leading blanks in quotes")
        << B("x,\"  abc\",y") << B("x") << B("  abc") << B("y");
    QTest::newRow("line feed in quotes") << B("x,\"a\nb\",y") << B("x") << B("a\nb") << B("y");
    // Outside quotes a line feed only separates, so d is a fourth field and is dropped with what
    // follows it.
    QTest::newRow("lines joined by lone line feeds")
        << B("a,b,c\nd,e,f\ng,h,i") << B("a") << B("b") << B("c");
    // A NUL ends the whole line, not just the field: c and d are not read.
    QTest::newRow("nul ends plain text") << B("a,b\0c,d"sv) << B("a") << B("b") << B("");
    QTest::newRow("nul ends a quoted field") << B("x,\"ab\0cd\",y"sv) << B("x") << B("ab") << B("");
    QTest::newRow("nul at start") << B("\0a,b,c"sv) << B("") << B("") << B("");
    // A lead byte takes a following comma, blank or quote with it, but not a NUL, which still ends
    // the line.
    QTest::newRow("nul after a lead byte") << B("a\x81\0b,c"sv) << B("a\x81"sv) << B("") << B("");
    QTest::newRow("unclosed quote takes the rest") << B("\"abc") << B("abc") << B("") << B("");
    QTest::newRow("unclosed quote keeps its pairs")
        << B("x,\"a\"\"b, c") << B("x") << B("a\"b, c") << B("");
    // The closing quote ends the field by itself, so b begins the next one without a separator.
    QTest::newRow("bytes after closing quote start a field")
        << B("\"a\"b,c") << B("a") << B("b") << B("c");
    // Neither empty pair of quotes uses up a cell, so x and y move to the left.
    QTest::newRow("empty quoted field takes no cell")
        << B("\"\",x,\"\",y") << B("x") << B("y") << B("");
    QTest::newRow("two commas") << B("a,,b") << B("a") << B("b") << B("");
    QTest::newRow("trailing comma") << B("a,") << B("a") << B("") << B("");
    QTest::newRow("empty line") << B("") << B("") << B("") << B("");
    QTest::newRow("only blanks and controls") << B(" \t\x01\n\x1A "sv) << B("") << B("") << B("");
    QTest::newRow("blanks around commas") << B(" \ta ,\t b\x1F,  c ") << B("a") << B("b") << B("c");
    // A quote opens a quoted field only as its first byte; further in it is plain text.
    QTest::newRow("quote inside plain text") << B("a\"b,c") << B("a\"b") << B("c") << B("");
    QTest::newRow("delete byte is text") << B("\x7F,b"sv) << B("\x7F"sv) << B("b") << B("");
    QTest::newRow("second byte 0x5C") << J(QStringLiteral("表,\"ソ\",x")) << J(QStringLiteral("表"))
                                      << J(QStringLiteral("ソ")) << B("x");
    QTest::newRow("lead byte hides comma") << B("\x81,b,c"sv) << B("\x81,b"sv) << B("c") << B("");
    QTest::newRow("lead byte hides blank") << B("\x81 b c"sv) << B("\x81 b"sv) << B("c") << B("");
    // The first quote after 0x81 belongs to that lead byte; the second one closes the field.
    QTest::newRow("lead byte hides quote in quotes")
        << B("\"\x81\"\",x"sv) << B("\x81\""sv) << B("x") << B("");
    QTest::newRow("lead byte at end of line") << B("a,b\x81"sv) << B("a") << B("b\x81"sv) << B("");
    QTest::newRow("lead byte at end of quoted field")
        << B("a,\"b\x81"sv) << B("a") << B("b\x81"sv) << B("");
    QTest::newRow("lone lead byte") << B("\x81"sv) << B("\x81"sv) << B("") << B("");
    QTest::newRow("lone quote") << B("\"") << B("") << B("") << B("");
    // The last two quotes read as a doubled one, and the field then ends with the line, unclosed.
    QTest::newRow("quote pair at end") << B("\"a\"\"") << B("a\"") << B("") << B("");
}

void TestLogLine::lineToRow() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, memo);

    CellTable grid(3, 2);
    LineToRow(View(line), grid, 1);
    QCOMPARE(CellOf(grid, 0, 1), date);
    QCOMPARE(CellOf(grid, 1, 1), log);
    QCOMPARE(CellOf(grid, 2, 1), memo);
}

// With one field in the line, the other two cells of row 1 must lose their old text, while row 2
// keeps its own.
void TestLogLine::lineToRowEmptiesTheRowFirst() {
    CellTable grid(3, 3);
    for (int col = 0; col < 3; ++col) {
        grid.SetCell(col, 1, "old");
        grid.SetCell(col, 2, "keep");
    }
    LineToRow("new", grid, 1);
    QCOMPARE(CellOf(grid, 0, 1), B("new"));
    QCOMPARE(CellOf(grid, 1, 1), B(""));
    QCOMPARE(CellOf(grid, 2, 1), B(""));
    QCOMPARE(CellOf(grid, 1, 2), B("keep"));
}

// No cell here is empty, since an empty one would come back as a blank.
void TestLogLine::roundTrip_data() {
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QByteArray>("memo");

    QTest::newRow("stamp and japanese")
        << B("2001/05/12 9:05:33") << J(QStringLiteral("会議")) << J(QStringLiteral("資料を準備"));
    QTest::newRow("quotes and commas") << B("\"") << J(QStringLiteral("発注, \"至急\"")) << B(",,");
    QTest::newRow("blanks kept inside") << B(" ") << B("  abc") << B("abc\t ");
    QTest::newRow("line feeds") << B("\nx") << B("a\nb") << B("\nx\n");
    QTest::newRow("second byte 0x5C")
        << J(QStringLiteral("表示")) << J(QStringLiteral("ソース")) << B("C:\\x");
    QTest::newRow("control bytes") << B("\x01z") << B("a\x1F b") << B("\x7F");
}

void TestLogLine::roundTrip() {
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, log);
    QFETCH(QByteArray, memo);

    CellTable grid(3, 3);
    grid.SetCell(0, 1, View(date));
    grid.SetCell(1, 1, View(log));
    grid.SetCell(2, 1, View(memo));
    // Read back into another row, so what arrives in row 2 owes nothing to the cells written to
    // row 1.
    LineToRow(RowToLine(grid, 1), grid, 2);
    QCOMPARE(CellOf(grid, 0, 2), date);
    QCOMPARE(CellOf(grid, 1, 2), log);
    QCOMPARE(CellOf(grid, 2, 2), memo);
}

void TestLogLine::anyShortLineParsesIntoLeftPackedCells() {
    // Every line of up to four bytes from the bytes that matter to the parser. Whatever
    // the line, a NUL never reaches a cell and no empty cell stands left of a filled one.
    const char alphabet[] = {'\0', ' ', '"', ',', 'a', '\n', '\x81', '\x5C'};
    // The array is a brace list with no closing NUL added, so its size is exactly the 8 letters.
    constexpr int kLetters = sizeof alphabet;
    CellTable grid(3, 2);
    int lines = 0;
    for (int length = 0; length <= 4; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= kLetters;
        for (int n = 0; n < combinations; ++n) {
            // The digits of n in base 8, lowest first, pick the letters: for length 2, n = 10
            // gives digits 2 and 1, a quote and then a blank.
            std::string line;
            for (int i = 0, rest = n; i < length; ++i, rest /= kLetters)
                line.push_back(alphabet[rest % kLetters]);
            // One grid serves all the lines, which works because LineToRow empties the row first.
            LineToRow(line, grid, 1);
            ++lines;
            bool sawEmpty = false;
            for (int col = 0; col < 3; ++col) {
                const std::string_view cell = grid.Cell(col, 1);
                // The failing line is shown in hex, as it may hold NULs and control bytes.
                QVERIFY2(cell.find('\0') == std::string_view::npos, qPrintable(B(line).toHex()));
                QVERIFY2(cell.size() <= line.size(), qPrintable(B(line).toHex()));
                if (cell.empty())
                    sawEmpty = true;
                else
                    QVERIFY2(!sawEmpty, qPrintable(B(line).toHex()));
            }
        }
    }
    // 1 + 8 + 64 + 512 + 4096, for lengths 0 to 4; a change to the alphabet or the longest length
    // changes this sum.
    QCOMPARE(lines, 4681);
}

QTEST_MAIN(TestLogLine)
#include "tst_logline.moc"
