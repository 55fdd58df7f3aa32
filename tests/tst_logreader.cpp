// Log files as other programs write them: what rows they open as, what the open left out
// and where, and the bytes a save then writes. The program's own form reads as always.

#include "platform/Errors.h"
#include "platform/grid/CellTable.h"
#include "storage/LightStr.h"
#include "storage/LogFile.h"
#include "storage/LogLine.h"
#include "storage/LogReader.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>
#include <string>
#include <string_view>

using Rows = QList<QByteArrayList>;
using Lines = QList<qint64>;
// The encoding chosen in the open dialog, or none for its guess.
using Chosen = std::optional<TextEncoding>;
Q_DECLARE_METATYPE(Chosen)

namespace {

std::string_view View(const QByteArray& a) {
    return std::string_view(a.constData(), static_cast<size_t>(a.size()));
}

QByteArray B(std::string_view s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

Rows RowsOf(const CellTable& grid, int count) {
    Rows rows;
    for (int r = 1; r <= count; ++r)
        rows.append({B(grid.Cell(0, r)), B(grid.Cell(1, r)), B(grid.Cell(2, r))});
    return rows;
}

// What a save writes for the grid's rows in the form the open found.
QByteArray Saved(CellTable& grid, int count, const LogFileForm& form) {
    TLightStrings lines;
    for (int r = 1; r <= count; ++r)
        lines.AddWritten([&](GrowingBuffer& out) { AppendRowLine(grid, r, out, form.encoding); });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.csv"));
    SaveLogFile(lines, path, form, nullptr);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return file.readAll();
}

const Chosen kGuessed;
const Chosen kShiftJis = TextEncoding::Cp932;
const Chosen kUtf8 = TextEncoding::Utf8;

// Shift-JIS bytes of 会議 and 資料, and their UTF-8 bytes.
const QByteArray kKaigiSjis = "\x89\xef\x8b\x63";
const QByteArray kShiryoSjis = "\x8e\x91\x97\xbf";
const QByteArray kKaigiUtf8 = "\xe4\xbc\x9a\xe8\xad\xb0";
const QByteArray kShiryoUtf8 = "\xe8\xb3\x87\xe6\x96\x99";

// A grid that keeps nothing and fails once it has been given failAt rows.
class FailingGrid : public GridCells {
public:
    explicit FailingGrid(long long failAt) : FFailAt(failAt) {}
    long long given = 0;

    int ColCount() const override { return 3; }
    int RowCount() const override { return 2; }
    void SetRowCount(int) override {}
    std::string_view Cell(int, int) const override { return {}; }
    void SetCell(int, int, std::string_view) override {}
    void SetRowsCells(int, int count, const std::string_view*, int) override {
        given += count;
        if (given >= FFailAt)
            throw std::runtime_error("grid full");
    }

private:
    long long FFailAt;
};

} // namespace

class TestLogReader : public QObject {
    Q_OBJECT

private slots:
    void filesFromOtherPrograms_data();
    void filesFromOtherPrograms();
    void encodingGuess_data();
    void encodingGuess();
    void chosenEncodingWins();
    void utf8LogRoundTrips_data();
    void utf8LogRoundTrips();
    void unclosedQuoteTakesItsLineOnly();
    void largeFileGuessedWhileRead_data();
    void largeFileGuessedWhileRead();
    void largeFileSplitBesideWriting();
    void largeFileFailures();
    void invalidPlaces_data();
    void invalidPlaces();
};

void TestLogReader::filesFromOtherPrograms_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<qint64>("fieldsLeft");
    QTest::addColumn<qint64>("bytesLeft");
    QTest::addColumn<Lines>("linesLeft");
    QTest::addColumn<qint64>("lineCount");
    QTest::addColumn<bool>("afterEndMark");
    QTest::addColumn<QByteArray>("saved");

    const QByteArray own =
        "\"2026/12/14 9:05:33\"," + kKaigiSjis + "," + kShiryoSjis + "\r\n\" \",Callback,\" \"\r\n";
    QTest::newRow("the program's own form")
        << own << Rows{{"2026/12/14 9:05:33", kKaigiSjis, kShiryoSjis}, {" ", "Callback", " "}}
        << qint64(0) << qint64(0) << Lines{} << qint64(0) << false << own;

    QTest::newRow("LF alone, as git and editors write it")
        << QByteArray("\"2026/12/14 9:05:33\",a,b\n\"2026/12/15 10:00:00\",c,d\n\" \",e,f\n")
        << Rows{{"2026/12/14 9:05:33", "a", "b"},
                {"2026/12/15 10:00:00", "c", "d"},
                {" ", "e", "f"}}
        << qint64(0) << qint64(0) << Lines{} << qint64(0) << false
        << QByteArray("\"2026/12/14 9:05:33\",a,b\n\"2026/12/15 10:00:00\",c,d\n\" \",e,f\n");

    QTest::newRow("CR LF with LF lines appended by a script")
        << QByteArray("\"2026/12/14 9:05:33\",a,b\r\nx,y,z\nu,v,w\n")
        << Rows{{"2026/12/14 9:05:33", "a", "b"}, {"x", "y", "z"}, {"u", "v", "w"}} << qint64(0)
        << qint64(0) << Lines{} << qint64(0) << false
        << QByteArray("\"2026/12/14 9:05:33\",a,b\r\nx,y,z\r\nu,v,w\r\n");

    QTest::newRow("a spreadsheet's export: header, five columns")
        << QByteArray("Date,Log,Memo,Who,Where\r\n2026/12/16,call,ok,Sato,Tokyo\r\n")
        << Rows{{"Date", "Log", "Memo"}, {"2026/12/16", "call", "ok"}} << qint64(4) << qint64(17)
        << Lines{1, 2} << qint64(2) << false
        << QByteArray("Date,Log,Memo\r\n2026/12/16,call,ok\r\n");

    QTest::newRow("a stamp typed by hand, its blank splitting it")
        << QByteArray("2026/12/16 9:05:33," + kKaigiSjis + "," + kShiryoSjis + "\n")
        << Rows{{"2026/12/16", "9:05:33", kKaigiSjis}} << qint64(1) << qint64(4) << Lines{1}
        << qint64(1) << false << QByteArray("2026/12/16,9:05:33," + kKaigiSjis + "\n");

    QTest::newRow("multi-line cell with LF")
        << QByteArray("\"2026/12/14 9:05:33\",\"line one\nline two\",m\r\nx,y,z\r\n")
        << Rows{{"2026/12/14 9:05:33", "line one\nline two", "m"}, {"x", "y", "z"}} << qint64(0)
        << qint64(0) << Lines{} << qint64(0) << false
        << QByteArray("\"2026/12/14 9:05:33\",\"line one\nline two\",m\r\nx,y,z\r\n");

    QTest::newRow("multi-line cell with CR LF, a quote inside")
        << QByteArray("a,\"one\r\ntwo \"\"2\"\"\",c\r\nx,y,z\r\n")
        << Rows{{"a", "one\r\ntwo \"2\"", "c"}, {"x", "y", "z"}} << qint64(0) << qint64(0)
        << Lines{} << qint64(0) << false << QByteArray("a,\"one\r\ntwo \"\"2\"\"\",c\r\nx,y,z\r\n");

    QTest::newRow("a NUL mid-line")
        << QByteArray("a,b\0c,d,e\r\nx,y,z\r\n", 18) << Rows{{"a", "b", ""}, {"x", "y", "z"}}
        << qint64(0) << qint64(5) << Lines{1} << qint64(1) << false
        << QByteArray("a,b,\" \"\r\nx,y,z\r\n");

    QTest::newRow("Ctrl-Z mid-file")
        << QByteArray("a,b,c\r\nd,e,f\r\n\x1ag,h,i\r\n") << Rows{{"a", "b", "c"}, {"d", "e", "f"}}
        << qint64(0) << qint64(7) << Lines{3} << qint64(1) << true
        << QByteArray("a,b,c\r\nd,e,f\r\n");

    QTest::newRow("Ctrl-Z as the last byte")
        << QByteArray("a,b,c\r\nd,e,f\r\n\x1a") << Rows{{"a", "b", "c"}, {"d", "e", "f"}}
        << qint64(0) << qint64(0) << Lines{} << qint64(0) << false
        << QByteArray("a,b,c\r\nd,e,f\r\n");

    QTest::newRow("an unclosed quote, more lines after it")
        << QByteArray("a,\"b c\r\nd,e,f\r\ng,h,i\r\n")
        << Rows{{"a", "b c", ""}, {"d", "e", "f"}, {"g", "h", "i"}} << qint64(0) << qint64(0)
        << Lines{} << qint64(0) << false << QByteArray("a,\"b c\",\" \"\r\nd,e,f\r\ng,h,i\r\n");

    QTest::newRow("an empty line and a line of blanks")
        << QByteArray("a,b,c\n\n  \nd,e,f\n")
        << Rows{{"a", "b", "c"}, {"", "", ""}, {"", "", ""}, {"d", "e", "f"}} << qint64(0)
        << qint64(0) << Lines{} << qint64(0) << false
        << QByteArray("a,b,c\n\" \",\" \",\" \"\n\" \",\" \",\" \"\nd,e,f\n");

    QTest::newRow("LF then CR: two line ends")
        << QByteArray("a,b,c\n\rd,e,f\r\n") << Rows{{"a", "b", "c"}, {"", "", ""}, {"d", "e", "f"}}
        << qint64(0) << qint64(0) << Lines{} << qint64(0) << false
        << QByteArray("a,b,c\r\n\" \",\" \",\" \"\r\nd,e,f\r\n");

    QTest::newRow("more than five lines with fields left out")
        << QByteArray("1,2,3,4\n1,2,3,4\nok\n1,2,3,4\n1,2,3,4\n1,2,3,4\n1,2,3,4\n")
        << Rows{{"1", "2", "3"}, {"1", "2", "3"}, {"ok", "", ""}, {"1", "2", "3"},
                {"1", "2", "3"}, {"1", "2", "3"}, {"1", "2", "3"}}
        << qint64(6) << qint64(6) << Lines{1, 2, 4, 5, 6} << qint64(6) << false
        << QByteArray("1,2,3\n1,2,3\nok,\" \",\" \"\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n");

    // A sixth line with a field left out, and a byte 26 on it: one line, not two.
    QTest::newRow("Ctrl-Z on the last of more than five lines left out")
        << QByteArray("1,2,3,4\n1,2,3,4\n1,2,3,4\n1,2,3,4\n1,2,3,4\n1,2,3,4\x1a!")
        << Rows{{"1", "2", "3"}, {"1", "2", "3"}, {"1", "2", "3"}, {"1", "2", "3"},
                {"1", "2", "3"}, {"1", "2", "3"}}
        << qint64(6) << qint64(7) << Lines{1, 2, 3, 4, 5} << qint64(6) << true
        << QByteArray("1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n1,2,3\n");

    // A lead byte whose second byte would be the line end: written back it would take the
    // comma or the closing quote after it, so it is left out and told.
    QTest::newRow("a lone Shift-JIS lead byte before a line end")
        << QByteArray("a\x81\r\nx,y,z\r\n") << Rows{{"a", "", ""}, {"x", "y", "z"}}
        << qint64(0) << qint64(1) << Lines{1} << qint64(1) << false
        << QByteArray("a,\" \",\" \"\r\nx,y,z\r\n");
    QTest::newRow("an unclosed quote ending in a lone lead byte")
        << QByteArray("a,b,\"c\x81\r\nx,y\r\n") << Rows{{"a", "b", "c"}, {"x", "y", ""}}
        << qint64(0) << qint64(1) << Lines{1} << qint64(1) << false
        << QByteArray("a,b,c\r\nx,y,\" \"\r\n");

    QTest::newRow("left out after a multi-line cell counts the file's lines")
        << QByteArray("a,\"b\nc\",d\nw,x,y,z\n") << Rows{{"a", "b\nc", "d"}, {"w", "x", "y"}}
        << qint64(1) << qint64(1) << Lines{3} << qint64(1) << false
        << QByteArray("a,\"b\nc\",d\nw,x,y\n");

    QTest::newRow("a Shift-JIS lead byte before a line end inside quotes")
        << QByteArray("\"r\x96\n\",b,c\r\n") << Rows{{"r\x96\n", "b", "c"}} << qint64(0)
        << qint64(0) << Lines{} << qint64(0) << false
        << QByteArray("\"r\x96\n\",b,c\r\n");
    QTest::newRow("a Shift-JIS lead byte before a comma keeps it")
        << QByteArray("a\x81,b,c\r\n") << Rows{{"a\x81,b", "c", ""}} << qint64(0) << qint64(0)
        << Lines{} << qint64(0) << false << QByteArray("a\x81,b,c,\" \"\r\n");
}

void TestLogReader::filesFromOtherPrograms() {
    QFETCH(QByteArray, file);
    QFETCH(Rows, rows);
    CellTable grid(3, 2);
    const LogReading reading = ReadLogRows(View(file), std::nullopt, grid, 1);
    QCOMPARE(reading.rows, rows.size());
    QCOMPARE(RowsOf(grid, reading.rows), rows);
    QTEST(static_cast<qint64>(reading.leftOut.fields), "fieldsLeft");
    QTEST(static_cast<qint64>(reading.leftOut.bytes), "bytesLeft");
    QFETCH(Lines, linesLeft);
    QTEST(static_cast<qint64>(reading.leftOut.lineCount), "lineCount");
    QCOMPARE(Lines(reading.leftOut.firstLines.begin(), reading.leftOut.firstLines.end()),
             linesLeft);
    QTEST(reading.leftOut.afterEndMark, "afterEndMark");
    QCOMPARE(reading.leftOut.Any(), !linesLeft.isEmpty());
    QTEST(Saved(grid, reading.rows, reading.form), "saved");
}

void TestLogReader::encodingGuess_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QByteArrayList>("firstRow");

    QTest::newRow("Shift-JIS with kanji") << QByteArray("a," + kKaigiSjis + ",b\r\n") << false
                                          << false << QByteArrayList{"a", kKaigiSjis, "b"};
    // ｶﾞ in Shift-JIS: valid UTF-8? B6 DE is not; it reads as Shift-JIS.
    QTest::newRow("Shift-JIS half-width katakana")
        << QByteArray("\xb6\xde,x,y\r\n") << false << false << QByteArrayList{"\xb6\xde", "x", "y"};
    QTest::newRow("ASCII only") << QByteArray("a,b,c\n") << false << false
                                << QByteArrayList{"a", "b", "c"};
    QTest::newRow("UTF-8 without a mark")
        << QByteArray(kKaigiUtf8 + "," + kShiryoUtf8 + ",x\n") << true << false
        << QByteArrayList{kKaigiUtf8, kShiryoUtf8, "x"};
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xef\xbb\xbf" + kKaigiUtf8 + ",b,c\r\n")
                                       << true << true << QByteArrayList{kKaigiUtf8, "b", "c"};
    QTest::newRow("a mark and nothing else multi-byte")
        << QByteArray("\xef\xbb\xbf"
                      "a,b,c\r\n")
        << true << true << QByteArrayList{"a", "b", "c"};
    // A UTF-8 character whose last byte is a Shift-JIS lead byte, before a comma: in UTF-8
    // the comma separates.
    QTest::newRow("UTF-8 ending in a lead byte value before a comma")
        << QByteArray("\xe4\xbc\x9a,b,c\n") << true << false
        << QByteArrayList{"\xe4\xbc\x9a", "b", "c"};
    QTest::newRow("invalid UTF-8: a lone continuation byte")
        << QByteArray(kKaigiUtf8 + "\x80,b,c\n") << false << false
        << QByteArrayList{kKaigiUtf8 + "\x80", "b", "c"};
    QTest::newRow("invalid UTF-8: an overlong form")
        << QByteArray("\xc0\xaf,b,c\n") << false << false << QByteArrayList{"\xc0\xaf", "b", "c"};
    QTest::newRow("invalid UTF-8: a surrogate half")
        << QByteArray("\xed\xa0\x80,b,c\n") << false << false
        << QByteArrayList{"\xed\xa0\x80", "b", "c"};
    QTest::newRow("invalid UTF-8: cut off at the end")
        << QByteArray("a,b,\xe4\xbc") << false << false << QByteArrayList{"a", "b", "\xe4\xbc"};
}

void TestLogReader::encodingGuess() {
    QFETCH(QByteArray, file);
    QFETCH(bool, utf8);
    QFETCH(bool, mark);
    QFETCH(QByteArrayList, firstRow);
    QCOMPARE(GuessEncoding(View(file)) == TextEncoding::Utf8, utf8);
    CellTable grid(3, 2);
    const LogReading reading = ReadLogRows(View(file), std::nullopt, grid, 1);
    QCOMPARE(reading.form.encoding == TextEncoding::Utf8, utf8);
    QCOMPARE(reading.form.byteOrderMark, mark);
    QCOMPARE(RowsOf(grid, 1).first(), firstRow);
}

void TestLogReader::chosenEncodingWins() {
    // ﾃｱ in Shift-JIS is C3 B1, which is also UTF-8 (ñ): such a file guesses wrong, and
    // the user's choice reads it right.
    const QByteArray file = "\xc3\xb1,x,y\r\n";
    CellTable grid(3, 2);
    QCOMPARE(ReadLogRows(View(file), std::nullopt, grid, 1).form.encoding, TextEncoding::Utf8);
    const LogReading chosen = ReadLogRows(View(file), TextEncoding::Cp932, grid, 1);
    QCOMPARE(chosen.form.encoding, TextEncoding::Cp932);
    QCOMPARE(B(grid.Cell(0, 1)), QByteArray("\xc3\xb1"));
    // Chosen as Shift-JIS, a mark is two characters of the text, not a mark.
    const QByteArray marked = "\xef\xbb\xbf"
                              "a,b\r\n";
    const LogReading asSjis = ReadLogRows(View(marked), TextEncoding::Cp932, grid, 1);
    QVERIFY(!asSjis.form.byteOrderMark);
    QCOMPARE(B(grid.Cell(0, 1)), QByteArray("\xef\xbb\xbf"
                                            "a"));
}

void TestLogReader::utf8LogRoundTrips_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("mark, CR LF, quotes, emoji")
        << QByteArray("\xef\xbb\xbf\"2026/12/16 9:05:33\"," + kKaigiUtf8 +
                      ",\"\xe2\x99\xa5 \xf0\x9f\x98\x80\"\r\n\" \",\xf0\xa0\xae\xb7,\" \"\r\n");
    QTest::newRow("no mark, LF, a multi-line cell")
        << QByteArray("a," + kShiryoUtf8 + ",\"one\ntwo\"\nb,c,d\n");
    // A first cell starting with U+FEFF in a file without the mark: written quoted, so
    // the next open does not take it for the mark.
    QTest::newRow("a first cell starting with the mark's character")
        << QByteArray("\"\xef\xbb\xbf" "a\",b,c\n");
    // 会 ends in 9A, a Shift-JIS lead byte: the blank and the quotes after it still count.
    QTest::newRow("a blank and quotes right after a character")
        << QByteArray("a,\"\xe4\xbc\x9a \"\"q\"\"\xe4\xbc\x9a\"\"\",c\n");
}

void TestLogReader::utf8LogRoundTrips() {
    QFETCH(QByteArray, file);
    CellTable grid(3, 2);
    const LogReading reading = ReadLogRows(View(file), std::nullopt, grid, 1);
    QCOMPARE(reading.form.encoding, TextEncoding::Utf8);
    QVERIFY(!reading.leftOut.Any());
    QCOMPARE(Saved(grid, reading.rows, reading.form), file);
}

void TestLogReader::unclosedQuoteTakesItsLineOnly() {
    // One quote that nothing closes, then many lines: it takes its own line only, and the
    // lines after it read as lines.
    QByteArray file = "\"abc,d\n";
    for (int i = 0; i < 200000; ++i)
        file += "x,y,z\n";
    CellTable grid(3, 2);
    const LogReading reading = ReadLogRows(View(file), std::nullopt, grid, 1);
    QCOMPARE(reading.rows, 200001);
    QCOMPARE(B(grid.Cell(0, 1)), QByteArray("abc,d"));
    QCOMPARE(B(grid.Cell(2, 200001)), QByteArray("z"));
}

void TestLogReader::largeFileGuessedWhileRead_data() {
    // A megabyte and more of plain lines between a first line and a last part: the first
    // bytes alone can't tell what the whole file is.
    QByteArray middle;
    for (int i = 0; i < 200000; ++i)
        middle += "a,b,c\n";
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QByteArrayList>("firstRow");
    QTest::addColumn<QByteArrayList>("lastRow");
    QTest::addColumn<qint64>("bytesLeft");

    QTest::newRow("UTF-8 throughout")
        << QByteArray("\xe4\xbc\x9a,x,y\n" + middle + kShiryoUtf8 + ",z\n") << true << 200002
        << QByteArrayList{"\xe4\xbc\x9a", "x", "y"} << QByteArrayList{kShiryoUtf8, "z", ""}
        << qint64(0);
    QTest::newRow("plain ASCII") << QByteArray(middle) << false << 200000
                                 << QByteArrayList{"a", "b", "c"} << QByteArrayList{"a", "b", "c"}
                                 << qint64(0);
    // Shift-JIS at the end: the lead byte 81 takes the closing quote, so the quoted field
    // runs on to the next quote, two lines down, and the rows are fewer than UTF-8 gives.
    QTest::newRow("UTF-8 first, Shift-JIS last")
        << QByteArray("\xe4\xbc\x9a,x,y\n" + middle + "\"a\x81\",b\nc,d\n\"e\n\x1a!!") << false
        << 200002 << QByteArrayList{"\xe4\xbc\x9a,x", "y", ""}
        << QByteArrayList{"a\x81\",b\nc,d\n", "e", ""} << qint64(2);
}

void TestLogReader::largeFileGuessedWhileRead() {
    QFETCH(QByteArray, file);
    QFETCH(int, rows);
    CellTable grid(3, 2);
    const LogReading reading = ReadLogRows(View(file), std::nullopt, grid, 1);
    QTEST(reading.form.encoding == TextEncoding::Utf8, "utf8");
    QCOMPARE(reading.rows, rows);
    QTEST(RowsOf(grid, 1).first(), "firstRow");
    QTEST(QByteArrayList({B(grid.Cell(0, rows)), B(grid.Cell(1, rows)), B(grid.Cell(2, rows))}),
          "lastRow");
    QTEST(static_cast<qint64>(reading.leftOut.bytes), "bytesLeft");
    // Nothing of a first reading stays in the rows past the last.
    for (int r = rows + 1; r <= rows + 3; ++r)
        QCOMPARE(B(grid.Cell(0, r)), QByteArray());
}

void TestLogReader::largeFileSplitBesideWriting() {
    // More than a megabyte, every line with a doubled quote and a fourth field: the texts
    // joined from the quotes and the counts of what was left out come through whole
    // however the rows are split up on their way to the grid.
    QByteArray file;
    for (int i = 0; i < 60000; ++i)
        file += "\"q\"\"" + QByteArray::number(i) + "\"\"\",b,c,extra\r\n";
    QVERIFY(file.size() > (1 << 20));
    CellTable grid(3, 2);
    const LogReading reading = ReadLogRows(View(file), std::nullopt, grid, 1);
    QCOMPARE(reading.rows, 60000);
    for (int r = 1; r <= 60000; ++r) {
        if (B(grid.Cell(0, r)) != "q\"" + QByteArray::number(r - 1) + "\"")
            QFAIL(qPrintable(QStringLiteral("row %1 reads %2").arg(r).arg(B(grid.Cell(0, r)))));
    }
    QCOMPARE(B(grid.Cell(2, 60000)), QByteArray("c"));
    QCOMPARE(static_cast<qint64>(reading.leftOut.fields), qint64(60000));
    QCOMPARE(static_cast<qint64>(reading.leftOut.bytes), qint64(300000));
    QCOMPARE(static_cast<qint64>(reading.leftOut.lineCount), qint64(60000));
    QCOMPARE(Lines(reading.leftOut.firstLines.begin(), reading.leftOut.firstLines.end()),
             (Lines{1, 2, 3, 4, 5}));
    QCOMPARE(reading.form.lineEnds, LineEnds::CrLf);
}

void TestLogReader::largeFileFailures() {
    QByteArray file;
    for (int i = 0; i < 200000; ++i)
        file += "a,b,c\n";
    // The grid refuses rows part-way: its error comes out, and the reading stops.
    FailingGrid refusing(5000);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             ReadLogRows(View(file), std::nullopt, refusing, 1));
    QVERIFY(refusing.given < 200000);
    // More rows than a log may hold: the list's range error.
    FailingGrid taking(1LL << 40);
    try {
        ReadLogRows(View(file), std::nullopt, taking, TLightStrings::MaxListSize - 1000);
        QFAIL("no error for rows past the most a log holds");
    } catch (const Exception& e) {
        // 「インデックスがリストの範囲を超えています」 in Shift-JIS, from its first character.
        QCOMPARE(QByteArray::fromStdString(e.Message()).left(4), QByteArray("\x83\x43\x83\x93"));
    }
    QVERIFY(taking.given <= 1000);
}

void TestLogReader::invalidPlaces_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Chosen>("chosen");
    QTest::addColumn<bool>("readAsUtf8");
    QTest::addColumn<qint64>("places");
    QTest::addColumn<qint64>("lineCount");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<bool>("validInOther");
    QTest::addColumn<qint64>("utf8Until");

    QTest::newRow("the program's own form")
        << QByteArray("\"2026/12/14 9:05:33\"," + kKaigiSjis + "," + kShiryoSjis + "\r\n")
        << kGuessed << false << qint64(0) << qint64(0) << Lines{} << false << qint64(0);
    QTest::newRow("UTF-8 read as UTF-8")
        << QByteArray(kKaigiUtf8 + "," + kShiryoUtf8 + "\n") << kUtf8 << true << qint64(0)
        << qint64(0) << Lines{} << false << qint64(0);
    // 会議 is 89 EF 8B 63: 89 starts nothing, EF 8B wants a third byte and gets "c"; 資料
    // is 8E 91 97 BF, four bytes that start nothing.
    QTest::newRow("Shift-JIS read as UTF-8")
        << QByteArray("\"2026/12/14 9:05:33\"," + kKaigiSjis + "," + kShiryoSjis +
                      "\r\nx,y,z\r\na," + kKaigiSjis + "\r\n")
        << kUtf8 << true << qint64(8) << qint64(2) << Lines{1, 3} << true << qint64(0);
    // 会 is E4 BC 9A: E4 BC is a character, and the lead byte 9A takes the comma on line 2
    // and the CR on line 4 (there, as a lone lead byte, it is also left out); 資料 reads as
    // three characters.
    QTest::newRow("UTF-8 read as Shift-JIS")
        << QByteArray("a,b,c\r\n\xe4\xbc\x9a,x,y\r\n" + kShiryoUtf8 + ",z\r\nr,\xe4\xbc\x9a\r\n")
        << kShiftJis << false << qint64(2) << qint64(2) << Lines{2, 4} << true << qint64(0);
    // Each longest run of bytes that begins no character counts once: E4 BC, F0 9F 98, C0,
    // AF, ED (whose A0 would make a surrogate), A0, 80, FF.
    QTest::newRow("UTF-8's invalid runs, each counted once")
        << QByteArray("\xe4\xbc,\xf0\x9f\x98\n\xc0\xaf\xed\xa0\x80\xff\n") << kUtf8 << true
        << qint64(8) << qint64(2) << Lines{1, 2} << false << qint64(0);
    // Sixteen bytes at a time: a lead byte before "!" on line 1, and after a run of lead
    // bytes the count of them decides; 亜 (88 9F) ends in a lead byte's value and still
    // pairs up. Lines end in CR alone.
    QTest::newRow("Shift-JIS: lead bytes counted across long lines")
        << QByteArray("0123456789abcdefghij\x81!,x\r0123456789abcdefghij\x81\x81\x81,x\r"
                      "0123456789abcdefghij\x81\x81,\x88\x9f,x\r")
        << kShiftJis << false << qint64(2) << qint64(2) << Lines{1, 2} << false << qint64(0);
    QTest::newRow("a lead byte as the file's last byte")
        << QByteArray("a,b\nc,d\x81") << kShiftJis << false << qint64(1) << qint64(1) << Lines{2}
        << false << qint64(0);
    // Guessed Shift-JIS, as a file of two encodings is: its UTF-8 head is where that
    // reading finds places, and the line where it stops being UTF-8 is told.
    QTest::newRow("a UTF-8 head, a Shift-JIS tail")
        << QByteArray("\xe4\xbc\x9a,x,y\na,b,c\n" + kKaigiSjis + ",z\n") << kGuessed << false
        << qint64(1) << qint64(1) << Lines{1} << false << qint64(3);
    // A few Shift-JIS characters that are UTF-8 as well (ﾃｱ is C3 B1) make no UTF-8 head.
    QTest::newRow("a Shift-JIS head that happens to be UTF-8")
        << QByteArray("\xc3\xb1,x\n" + kKaigiSjis + "\x81,y\n") << kGuessed << false << qint64(1)
        << qint64(1) << Lines{2} << false << qint64(0);

    // Large files, read beside their check for UTF-8: 20,000 lines of UTF-8, then a
    // megabyte of Shift-JIS.
    QByteArray mixed;
    for (int i = 0; i < 20000; ++i)
        mixed += "\xe4\xbc\x9a,x,y\n";
    for (int i = 0; i < 150000; ++i)
        mixed += kKaigiSjis + ",z\n";
    QTest::newRow("large: a UTF-8 head, a Shift-JIS tail")
        << mixed << kGuessed << false << qint64(20000) << qint64(20000) << Lines{1, 2, 3, 4, 5}
        << false << qint64(20001);
    QByteArray plain;
    for (int i = 0; i < 200000; ++i)
        plain += "a,b,c\n";
    QTest::newRow("large: Shift-JIS read as UTF-8")
        << QByteArray(plain + "\x89\xef,x\n") << kUtf8 << true << qint64(2) << qint64(1)
        << Lines{200001} << true << qint64(0);
    QTest::newRow("large: UTF-8 read as UTF-8")
        << QByteArray(plain + kKaigiUtf8 + ",x\n") << kUtf8 << true << qint64(0) << qint64(0)
        << Lines{} << false << qint64(0);
}

void TestLogReader::invalidPlaces() {
    QFETCH(QByteArray, file);
    QFETCH(Chosen, chosen);
    QFETCH(bool, readAsUtf8);
    CellTable grid(3, 2);
    const LogReading reading = ReadLogRows(View(file), chosen, grid, 1);
    QCOMPARE(reading.form.encoding == TextEncoding::Utf8, readAsUtf8);
    const InvalidBytes& invalid = reading.leftOut.invalid;
    QCOMPARE(invalid.readAs, reading.form.encoding);
    QTEST(static_cast<qint64>(invalid.places), "places");
    QTEST(static_cast<qint64>(invalid.lineCount), "lineCount");
    QTEST(Lines(invalid.firstLines.begin(), invalid.firstLines.end()), "lines");
    QTEST(invalid.validInOther, "validInOther");
    QTEST(static_cast<qint64>(invalid.utf8Until), "utf8Until");
    QCOMPARE(reading.leftOut.AnyToTell(), reading.leftOut.Any() || invalid.places > 0);
}

QTEST_GUILESS_MAIN(TestLogReader)
#include "tst_logreader.moc"
