// Rendering the log as plain aligned text or HTML table rows.

#include "export/TextExport.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/grid/CellTable.h"
#include "platform/text/Cp932.h"
#include "platform/text/TextCodec.h"
#include "storage/LightStr.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QTest>
#include <initializer_list>
#include <string>
#include <string_view>

using namespace std::literals;

namespace {

// Renders small grids through RenderExport and compares the resulting lines byte for byte. Grid
// builds the cells, Settings and ShortYear the options, and Render runs the export into a fresh
// list and hands back its lines; a few checks call RenderExport themselves, because they need a
// list that already holds something, a vector, or the lines left after an exception. Expected text
// is spelled in the log's own encoding, through J for Shift-JIS and U8 or escapes for UTF-8. The
// year is a constant passed to every rendering, so it does not change with the day of the run.
constexpr int kYear = 2024;

// Copies the bytes by their length, so the result stays valid after the string or list entry it
// came from is gone.
QByteArray B(std::string_view s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The same text differs in length by encoding: 会議 is four bytes here and six from U8, which is why
// expected paddings differ between the two kinds of log.
QByteArray J(const QString& text) {
    return B(cp932::Bytes(text));
}

QByteArray U8(const QString& text) {
    return text.toUtf8();
}

QByteArray Blanks(int n) {
    return QByteArray(n, ' ');
}

QByteArrayList Lines(const TLightStrings& list) {
    QByteArrayList lines;
    for (int i = 0; i < list.FCount(); ++i)
        lines << B(list.Get(i));
    return lines;
}

// With yy/MM/dd a date is eight characters, as wide as the blanks that stand in for a missing one,
// so stamped and unstamped rows line up.
FormatSettings ShortYear() {
    FormatSettings fs = FormatSettings::Default();
    fs.ShortDateFormat = "yy/MM/dd";
    fs.LongTimeFormat = "H:mm:ss";
    return fs;
}

// Rows 1 and up of a three-column grid, each given as date, log and memo.
CellTable Grid(std::initializer_list<std::initializer_list<QByteArray>> rows) {
    // One row more than given: row 0 is left unset, and the export starts at row 1, as the
    // two-entry example shows with its three rows and two lines.
    CellTable grid(3, static_cast<int>(rows.size()) + 1);
    int row = 1;
    for (const auto& cells : rows) {
        int col = 0;
        // The view lasts only as long as the arrays in the caller's braces. A fourth cell in a row
        // would address column 3, past the last one.
        for (const QByteArray& cell : cells)
            grid.SetCell(col++, row, std::string_view(cell.constData(), cell.size()));
        ++row;
    }
    return grid;
}

// The grid of the worked example: a stamped and an unstamped entry.
CellTable ExampleGrid() {
    // The unstamped entry has a single blank as its date, not an empty cell. The Log width is 8,
    // from Callback, against the four bytes of 会議.
    return Grid({{B("01/05/03 9:05:03"), J(QStringLiteral("会議")), B("room-12")},
                 {B(" "), B("Callback"), B("")}});
}

// An exception from the export passes straight through and the lines rendered so far are lost with
// the local list, so checks of a rejected stamp do not go through here.
QByteArrayList Render(const GridCells& grid, const ExportSettings& settings,
                      const FormatSettings& fs = ShortYear(),
                      TextEncoding encoding = TextEncoding::Cp932) {
    TLightStrings out;
    RenderExport(grid, settings, encoding, fs, kYear, out);
    return Lines(out);
}

// As the layout tables below show, date mode 1 leaves the date out, 2 writes the date and 3 the
// date and time. Break mode 1 puts the date on a line of its own, 2 the memo, 3 every field, and 4
// keeps an entry on one line.
ExportSettings Settings(int dateMode, int breakMode, bool table, bool blankLine = false) {
    ExportSettings s;
    s.DateMode = dateMode;
    s.BreakMode = breakMode;
    s.Table = table;
    s.BlankLine = blankLine;
    return s;
}

// Counts the reads of each column, to see how many passes a rendering makes.
class CountingGrid : public GridCells {
public:
    // Keeps a reference and no copy, so the wrapped grid must outlive this one.
    explicit CountingGrid(const GridCells& cells) : FCells(cells) {}
    int ColCount() const override { return FCells.ColCount(); }
    int RowCount() const override { return FCells.RowCount(); }
    // QFAIL records the failure and returns from this method alone; the export itself runs on.
    void SetRowCount(int) override { QFAIL("the export changed the grid"); }
    std::string_view Cell(int col, int row) const override {
        // The interface makes Cell const, hence the mutable counters. The column is used as an
        // index unchecked, so it must be 0 to 2.
        ++Reads[col];
        return FCells.Cell(col, row);
    }
    void SetCell(int, int, std::string_view) override { QFAIL("the export changed the grid"); }

    mutable int Reads[3] = {0, 0, 0};

private:
    const GridCells& FCells;
};

} // namespace

class TestTextExport : public QObject {
    Q_OBJECT

private slots:
    // QTest finds a table by adding _data to the test's name at run time, so a misspelt table slot
    // compiles and is simply not used for its test.
    void logFieldsPadToTheLongest_data();
    void logFieldsPadToTheLongest();

    void workedExample_data();
    void workedExample();
    void vectorGetsTheSameLines();
    void utf8Log_data();
    void utf8Log();
    void utf8Columns_data();
    void utf8Columns();

    void everyLayout_data();
    void everyLayout();

    void placeholderRowIsTwentyFiveBlanks();
    void widthsCountBytes();
    void blankFillsKeepTheirSizeWithLongerDates();
    void dateWithoutTimeShowsMidnight();
    void twelveHourTimeGetsNoLeadingBlank_data();
    void twelveHourTimeGetsNoLeadingBlank();
    void shortTimeGetsNoLeadingBlank();
    void readsTheLogColumnAtMostTwice_data();
    void readsTheLogColumnAtMostTwice();
    void tableTrimsFields();
    void blankLinesInsideTable();
    void rejectedStampStopsDatedModes_data();
    void rejectedStampStopsDatedModes();
    void rejectedStampOfUtf8LogNamedAsShown();
    void rejectedStampIgnoredWithoutDate();
    void appendsToWhatTheListHolds();
    void gridIsNotChanged();
};

void TestTextExport::logFieldsPadToTheLongest_data() {
    // Each row's Log text, and its field as the plain one-line layout without dates
    // writes it, before the separator.
    QTest::addColumn<QByteArrayList>("logs");
    QTest::addColumn<QByteArrayList>("padded");
    // The encoding travels as an int and is cast back in the test, so the enum needs no metatype
    // here.
    QTest::addColumn<int>("encoding");
    const int sjis = int(TextEncoding::Cp932);
    const int utf8 = int(TextEncoding::Utf8);

    QTest::newRow("pads") << QByteArrayList{B("ab"), B("abcde")}
                          << QByteArrayList{B("ab   "), B("abcde")} << sjis;
    QTest::newRow("exact") << QByteArrayList{B("abc"), B("xyz")}
                           << QByteArrayList{B("abc"), B("xyz")} << sjis;
    QTest::newRow("the longest is never shortened")
        << QByteArrayList{B("abcd"), B("a")} << QByteArrayList{B("abcd"), B("a   ")} << sjis;
    QTest::newRow("empty") << QByteArrayList{B(""), B("abcd")}
                           << QByteArrayList{B("    "), B("abcd")} << sjis;
    // With a width of zero the field vanishes, but the separator and the memo still follow it.
    QTest::newRow("all empty: zero width")
        << QByteArrayList{B(""), B("")} << QByteArrayList{B(""), B("")} << sjis;
    // 会議 is four bytes in Shift-JIS, so two blanks bring it to the six of the other text.
    QTest::newRow("double-byte counts two")
        << QByteArrayList{J(QStringLiteral("会議")), B("abcdef")}
        << QByteArrayList{J(QStringLiteral("会議")) + "  ", B("abcdef")} << sjis;
    // The text counts with its own blanks: " a " is three bytes and gets one more to reach four.
    QTest::newRow("trailing blanks kept")
        << QByteArrayList{B(" a "), B("abcd")} << QByteArrayList{B(" a  "), B("abcd")} << sjis;

    // A UTF-8 log pads by the columns its texts take on screen, not by their bytes.
    QTest::newRow("UTF-8: a Japanese character takes two columns")
        << QByteArrayList{U8(QStringLiteral("会議")), B("abcdef")}
        << QByteArrayList{U8(QStringLiteral("会議")) + "  ", B("abcdef")} << utf8;
    // 会議会議 is twelve bytes but eight columns, so the seven-letter text gets one blank; counting
    // bytes would give it five.
    QTest::newRow("UTF-8: the longest by columns, not bytes")
        << QByteArrayList{U8(QStringLiteral("会議会議")), B("abcdefg")}
        << QByteArrayList{U8(QStringLiteral("会議会議")), B("abcdefg ")} << utf8;
    // Three half-width characters take three columns in nine bytes, leaving two blanks up to the
    // width of five.
    QTest::newRow("UTF-8: half-width katakana takes one column")
        << QByteArrayList{U8(QStringLiteral("ｶﾞｽ")), B("abcde")}
        << QByteArrayList{U8(QStringLiteral("ｶﾞｽ")) + "  ", B("abcde")} << utf8;
    QTest::newRow("UTF-8: an emoji takes two columns")
        << QByteArrayList{U8(QStringLiteral("😀ok")), B("abcde")}
        << QByteArrayList{U8(QStringLiteral("😀ok")) + " ", B("abcde")} << utf8;
    // The letter and its mark are three bytes but one column, so two blanks follow; by bytes the
    // field would already look full.
    QTest::newRow("UTF-8: a combining mark takes none")
        << QByteArrayList{U8(QStringLiteral("e\u0301")), B("abc")}
        << QByteArrayList{U8(QStringLiteral("e\u0301")) + "  ", B("abc")} << utf8;
    // FF takes the one column of its replacement mark and x another, so two blanks reach the width
    // of four.
    QTest::newRow("UTF-8: a byte that starts no character takes one")
        << QByteArrayList{B("\xFFx"), B("abcd")} << QByteArrayList{B("\xFFx  "), B("abcd")} << utf8;
    // The columns after a text of ambiguous characters and emoji sequences stay in line.
    QTest::newRow("UTF-8: ♥ and ☎ take two columns, as ★ does")
        << QByteArrayList{U8(QStringLiteral("♥☎")), U8(QStringLiteral("★abc"))}
        << QByteArrayList{U8(QStringLiteral("♥☎")) + " ", U8(QStringLiteral("★abc"))} << utf8;
    // The thumb with its skin tone takes two columns and the three joined people two more. Four of
    // five columns are taken, and one blank is added.
    QTest::newRow("UTF-8: an emoji with a skin tone and a family take two each")
        << QByteArrayList{U8(QStringLiteral("👍🏽👨\u200D👩\u200D👧")), B("abcde")}
        << QByteArrayList{U8(QStringLiteral("👍🏽👨\u200D👩\u200D👧")) + " ", B("abcde")}
        << utf8;
}

void TestTextExport::logFieldsPadToTheLongest() {
    QFETCH(QByteArrayList, logs);
    QFETCH(QByteArrayList, padded);
    QFETCH(int, encoding);
    // The date is blank and left out by date mode 1, so a line begins directly with the Log field
    // under test.
    CellTable grid = Grid({{B(" "), logs[0], B("m")}, {B(" "), logs[1], B("m")}});
    // Four blanks separate two fields. The memo after them marks where the padded field ends, so a
    // wrong width shows as a shifted "m".
    QByteArrayList expected;
    for (const QByteArray& field : padded)
        expected << field + B("    m");
    QCOMPARE(Render(grid, Settings(1, 4, false), ShortYear(), TextEncoding(encoding)), expected);
}

void TestTextExport::workedExample_data() {
    QTest::addColumn<int>("dateMode");
    QTest::addColumn<int>("breakMode");
    QTest::addColumn<bool>("table");
    QTest::addColumn<bool>("blankLine");
    QTest::addColumn<QByteArrayList>("lines");

    const QByteArray kaigi = J(QStringLiteral("会議"));

    // The time is filled to eight characters, so 9:05:03 gets a second blank before it and the
    // stamp is 17 wide. An unstamped row has 17 blanks and the separator's four, 21 in all. After
    // 会議 come four blanks of padding and four of separator.
    QTest::newRow("default") << 3 << 4 << false << false
                             << QByteArrayList{B("01/05/03  9:05:03    ") + kaigi +
                                                   B("        room-12"),
                                               B("                     Callback    ")};
    // The missing date still gets its line, filled with eight blanks, and an empty line follows
    // each entry, the last one too.
    QTest::newRow("date only, break after date, blank line")
        << 2 << 1 << false << true
        << QByteArrayList{
               B("01/05/03"), kaigi + B("        room-12"), B(""), B("        "), B("Callback    "),
               B("")};
    // Without a date the table has no date cell at all, and neither padding nor separators go into
    // the cells.
    QTest::newRow("no date, one line, table")
        << 1 << 4 << true << false
        << QByteArrayList{B("<TABLE BORDER=2>"),
                          B("<TR><TD>") + kaigi + B("</TD><TD>room-12</TD></TR>"),
                          B("<TR><TD>Callback</TD><TD></TD></TR>"), B("</TABLE>")};
    // The memo's row spans both cells of the row above, so each entry keeps the table two columns
    // wide, even when the memo is empty.
    QTest::newRow("date and time, memo alone, table")
        << 3 << 2 << true << false
        << QByteArrayList{B("<TABLE BORDER=2>"),
                          B("<TR><TD>01/05/03  9:05:03</TD><TD>") + kaigi + B("</TD></TR>"),
                          B("<TR><TD COLSPAN=2>room-12</TD></TR>"),
                          B("<TR><TD></TD><TD>Callback</TD></TR>"),
                          B("<TR><TD COLSPAN=2></TD></TR>"),
                          B("</TABLE>")};
}

void TestTextExport::workedExample() {
    QFETCH(int, dateMode);
    QFETCH(int, breakMode);
    QFETCH(bool, table);
    QFETCH(bool, blankLine);
    QFETCH(QByteArrayList, lines);

    const CellTable grid = ExampleGrid();
    QCOMPARE(Render(grid, Settings(dateMode, breakMode, table, blankLine)), lines);
}

// A UTF-8 log's lines are UTF-8 bytes, its Log column padded by the columns on screen:
// 会議 four, ｶﾞｽ代😀 seven (three half-width katakana, a kanji, an emoji), Callback eight.
void TestTextExport::utf8Log_data() {
    QTest::addColumn<bool>("table");
    QTest::addColumn<QByteArrayList>("lines");
    // The second Log text is sixteen bytes but seven columns, so it gets one blank of padding
    // before the four of the separator. By bytes it would be the longest and would push the other
    // rows out. 18:00:00 is already eight characters and takes no filling blank.
    QTest::newRow("plain") << false
                           << QByteArrayList{
                                  B("01/05/03  9:05:03    \xE4\xBC\x9A\xE8\xAD\xB0        room-12"),
                                  B("01/05/03 18:00:00    \xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xBD"
                                    "\xE4\xBB\xA3\xF0\x9F\x98\x80     \xE6\xB8\x88"),
                                  B("                     Callback    ")};
    QTest::newRow("table")
        << true
        << QByteArrayList{B("<TABLE BORDER=2>"),
                          B("<TR><TD>01/05/03  9:05:03</TD><TD>\xE4\xBC\x9A\xE8\xAD\xB0</TD>"
                            "<TD>room-12</TD></TR>"),
                          B("<TR><TD>01/05/03 18:00:00</TD><TD>\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xBD"
                            "\xE4\xBB\xA3\xF0\x9F\x98\x80</TD><TD>\xE6\xB8\x88</TD></TR>"),
                          B("<TR><TD></TD><TD>Callback</TD><TD></TD></TR>"), B("</TABLE>")};
}

void TestTextExport::utf8Log() {
    QFETCH(bool, table);
    QFETCH(QByteArrayList, lines);
    const CellTable grid =
        Grid({{B("01/05/03 9:05:03"), U8(QStringLiteral("会議")), B("room-12")},
              {B("01/05/03 18:00:00"), U8(QStringLiteral("ｶﾞｽ代😀")), U8(QStringLiteral("済"))},
              {B(" "), B("Callback"), B("")}});
    QCOMPARE(Render(grid, Settings(3, 4, table), ShortYear(), TextEncoding::Utf8), lines);
}

// The expected widths hold for the UTF-8 reading; the test then reads the same bytes a second time
// as Shift-JIS.
void TestTextExport::utf8Columns_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("columns");
    QTest::newRow("ASCII") << B("room-12") << 7;
    QTest::newRow("hiragana and kanji") << B("\xE3\x81\x82\xE4\xBC\x9A") << 4; // あ会
    QTest::newRow("half-width katakana and its mark") << B("\xEF\xBD\xB6\xEF\xBE\x9E") << 2; // ｶﾞ
    QTest::newRow("full-width letter") << B("\xEF\xBC\xA1") << 2;                            // Ａ
    QTest::newRow("wave dash") << B("\xE3\x80\x9C") << 2;                                    // 〜
    QTest::newRow("kanji beyond the basic plane") << B("\xF0\xA0\xAE\xB7") << 2;             // 𠮷
    QTest::newRow("emoji") << B("\xF0\x9F\x98\x80") << 2;                                    // 😀
    QTest::newRow("hot beverage, shown as a picture") << B("\xE2\x98\x95") << 2;             // ☕
    // East Asian width A: wide in a Japanese font, whether or not Shift-JIS holds it.
    QTest::newRow("black star") << B("\xE2\x98\x85") << 2;                          // ★
    QTest::newRow("heart suit") << B("\xE2\x99\xA5") << 2;                          // ♥
    QTest::newRow("white heart suit") << B("\xE2\x99\xA1") << 2;                    // ♡
    QTest::newRow("telephone") << B("\xE2\x98\x8E") << 2;                           // ☎
    QTest::newRow("em dash") << B("\xE2\x80\x94") << 2;                             // —
    QTest::newRow("double vertical line") << B("\xE2\x80\x96") << 2;                // ‖
    QTest::newRow("Greek alpha and circled one") << B("\xCE\xB1\xE2\x91\xA0") << 4; // α①
    QTest::newRow("Latin letter of width N") << B("\xC3\xA7") << 1;                 // ç
    QTest::newRow("half-width katakana") << B("\xEF\xBD\xB6") << 1;                 // ｶ
    // An emoji sequence is one picture.
    QTest::newRow("thumbs up, medium skin tone")
        << B("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD") << 2; // 👍🏽
    // Two zero-width joiners bind the three emoji into one picture, so the width is 2 and not 2 +
    // 2 + 2.
    QTest::newRow("family, joined") << B("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"
                                         "\xE2\x80\x8D\xF0\x9F\x91\xA7")
                                    << 2; // 👨‍👩‍👧
    // The selector U+FE0F takes no column itself but widens the heart before it from one to two,
    // as the next row shows by leaving it out.
    QTest::newRow("heavy heart with the emoji selector")
        << B("\xE2\x9D\xA4\xEF\xB8\x8F") << 2;                            // ❤️
    QTest::newRow("heavy heart alone, narrow") << B("\xE2\x9D\xA4") << 1; // ❤
    QTest::newRow("flag of two regional indicators")
        << B("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5") << 2; // 🇯🇵
    // Regional indicators pair up from the left: the first two make a flag of two columns, and the
    // third, left alone, counts one.
    QTest::newRow("three regional indicators: a flag and one alone")
        << B("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5\xF0\x9F\x87\xAF") << 3;
    // A digit, the selector and the enclosing keycap U+20E3 become one picture of two columns,
    // though the digit by itself takes one.
    QTest::newRow("keycap one") << B("1\xEF\xB8\x8F\xE2\x83\xA3") << 2; // 1️⃣
    // Two rules at once: the selector after the white flag, and a joiner to the rainbow. The whole
    // chain still takes two columns.
    QTest::newRow("rainbow flag") << B("\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D"
                                       "\xF0\x9F\x8C\x88")
                                  << 2; // 🏳️‍🌈
    // A kanji cannot carry a skin tone, so the two widths add up: 2 + 2.
    QTest::newRow("a skin tone after a kanji is a picture of its own")
        << B("\xE4\xBC\x9A\xF0\x9F\x8F\xBD") << 4; // 会🏽
    // Joining needs an emoji on both sides. Here the joiner takes no column, and the emoji and the
    // kanji count two each.
    QTest::newRow("a joiner does not join a kanji to an emoji")
        << B("\xF0\x9F\x98\x80\xE2\x80\x8D\xE4\xBC\x9A") << 4; // 😀 ZWJ 会
    // The heart with its selector takes 2, the letter 1 and the thumb with its tone 2. The letter
    // ends the first sequence, so nothing carries over into the second.
    QTest::newRow("emoji sequences and ASCII between") << B("\xE2\x9D\xA4\xEF\xB8\x8F"
                                                            "a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD")
                                                       << 5;    // ❤️a👍🏽
    QTest::newRow("hangul syllable") << B("\xEA\xB0\x80") << 2; // 가
    QTest::newRow("e and a combining acute") << B("e\xCC\x81") << 1;
    QTest::newRow("combining voiced mark") << B("\xE3\x81\x8B\xE3\x82\x99") << 2; // が
    QTest::newRow("zero-width joiner") << B("\xE2\x80\x8D") << 0;
    // E3 81 lacks its third byte and 82 has no lead byte, so three refused bytes and the x give
    // one column each.
    QTest::newRow("cut-off character and a stray byte, a mark each byte")
        << B("\xE3\x81x\x82") << 4;
}

void TestTextExport::utf8Columns() {
    QFETCH(QByteArray, text);
    QFETCH(int, columns);
    const std::string_view bytes(text.constData(), static_cast<size_t>(text.size()));
    QCOMPARE(textcodec::DisplayColumns(bytes, TextEncoding::Utf8), size_t(columns));
    // Read as Shift-JIS, the columns equal the byte count for each of these texts: あ会 is four
    // columns in UTF-8 but six here, one for each byte.
    QCOMPARE(textcodec::DisplayColumns(bytes, TextEncoding::Cp932), size_t(text.size()));
}

void TestTextExport::vectorGetsTheSameLines() {
    const CellTable grid = ExampleGrid();
    // The overload that fills a vector has to give the lines the list gets. Default settings stand
    // for date and time on one line without a table, as in the first worked example.
    std::vector<std::string> out;
    RenderExport(grid, ExportSettings(), TextEncoding::Cp932, ShortYear(), kYear, out);
    // The size is compared first because a failure leaves the slot, so the indexing below cannot
    // reach past the vector's end.
    QCOMPARE(out.size(), size_t(2));
    QCOMPARE(B(out[0]),
             B("01/05/03  9:05:03    ") + J(QStringLiteral("会議")) + B("        room-12"));
    QCOMPARE(B(out[1]), B("                     Callback    "));
}

// Covers each pairing of three date modes and four break modes, plain and as a table: 24 rows from
// one grid. An entry yields the same number of lines whether its memo is filled or empty.
void TestTextExport::everyLayout_data() {
    QTest::addColumn<int>("dateMode");
    QTest::addColumn<int>("breakMode");
    QTest::addColumn<bool>("table");
    QTest::addColumn<QByteArrayList>("lines");

    // Rendered from a grid of two rows: (01/02/03 4:05:06, x, m) and
    // (01/02/03 10:20:30, yyy, empty); the Log width is 3.
    const QByteArray open = B("<TABLE BORDER=2>");
    const QByteArray close = B("</TABLE>");

    // With no date on a single line, its separator goes as well, so the line starts with the Log
    // text. After x come two blanks of padding and four of separator.
    QTest::newRow("plain, one line, no date")
        << 1 << 4 << false << QByteArrayList{B("x      m"), B("yyy    ")};
    QTest::newRow("plain, one line, date only")
        << 2 << 4 << false << QByteArrayList{B("01/02/03    x      m"), B("01/02/03    yyy    ")};
    QTest::newRow("plain, one line, date and time")
        << 3 << 4 << false
        << QByteArrayList{B("01/02/03  4:05:06    x      m"), B("01/02/03 10:20:30    yyy    ")};

    // The line for the date stays when no date is wanted, only empty, so an entry still takes two
    // lines.
    QTest::newRow("plain, date alone, no date")
        << 1 << 1 << false << QByteArrayList{B(""), B("x      m"), B(""), B("yyy    ")};
    QTest::newRow("plain, date alone, date only")
        << 2 << 1 << false
        << QByteArrayList{B("01/02/03"), B("x      m"), B("01/02/03"), B("yyy    ")};
    QTest::newRow("plain, date alone, date and time")
        << 3 << 1 << false
        << QByteArrayList{B("01/02/03  4:05:06"), B("x      m"), B("01/02/03 10:20:30"),
                          B("yyy    ")};

    // Unlike the single line, this layout keeps the separator after the absent date, so the line
    // starts with four blanks. The Log text is padded to 3 although nothing follows it.
    QTest::newRow("plain, memo alone, no date")
        << 1 << 2 << false << QByteArrayList{B("    x  "), B("m"), B("    yyy"), B("")};
    QTest::newRow("plain, memo alone, date only")
        << 2 << 2 << false
        << QByteArrayList{B("01/02/03    x  "), B("m"), B("01/02/03    yyy"), B("")};
    QTest::newRow("plain, memo alone, date and time")
        << 3 << 2 << false
        << QByteArrayList{B("01/02/03  4:05:06    x  "), B("m"), B("01/02/03 10:20:30    yyy"),
                          B("")};

    // Nothing stands beside the Log text here, so x is not padded to the width of yyy.
    QTest::newRow("plain, every field alone, no date")
        << 1 << 3 << false << QByteArrayList{B(""), B("x"), B("m"), B(""), B("yyy"), B("")};
    QTest::newRow("plain, every field alone, date only")
        << 2 << 3 << false
        << QByteArrayList{B("01/02/03"), B("x"), B("m"), B("01/02/03"), B("yyy"), B("")};
    QTest::newRow("plain, every field alone, date and time")
        << 3 << 3 << false << QByteArrayList{B("01/02/03  4:05:06"), B("x"),   B("m"),
                                             B("01/02/03 10:20:30"), B("yyy"), B("")};

    // No date means no cell for it, which leaves two cells in each row. The other break modes keep
    // an empty cell in its place.
    QTest::newRow("table, one line, no date")
        << 1 << 4 << true
        << QByteArrayList{open, B("<TR><TD>x</TD><TD>m</TD></TR>"),
                          B("<TR><TD>yyy</TD><TD></TD></TR>"), close};
    QTest::newRow("table, one line, date only")
        << 2 << 4 << true
        << QByteArrayList{open, B("<TR><TD>01/02/03</TD><TD>x</TD><TD>m</TD></TR>"),
                          B("<TR><TD>01/02/03</TD><TD>yyy</TD><TD></TD></TR>"), close};
    QTest::newRow("table, one line, date and time")
        << 3 << 4 << true
        << QByteArrayList{open, B("<TR><TD>01/02/03  4:05:06</TD><TD>x</TD><TD>m</TD></TR>"),
                          B("<TR><TD>01/02/03 10:20:30</TD><TD>yyy</TD><TD></TD></TR>"), close};

    // The date's row spans two cells to match the Log and memo row below it, and it stays, empty,
    // when the date is left out.
    QTest::newRow("table, date alone, no date")
        << 1 << 1 << true
        << QByteArrayList{open,
                          B("<TR><TD COLSPAN=2></TD></TR>"),
                          B("<TR><TD>x</TD><TD>m</TD></TR>"),
                          B("<TR><TD COLSPAN=2></TD></TR>"),
                          B("<TR><TD>yyy</TD><TD></TD></TR>"),
                          close};
    QTest::newRow("table, date alone, date only")
        << 2 << 1 << true
        << QByteArrayList{open,
                          B("<TR><TD COLSPAN=2>01/02/03</TD></TR>"),
                          B("<TR><TD>x</TD><TD>m</TD></TR>"),
                          B("<TR><TD COLSPAN=2>01/02/03</TD></TR>"),
                          B("<TR><TD>yyy</TD><TD></TD></TR>"),
                          close};
    QTest::newRow("table, date alone, date and time")
        << 3 << 1 << true
        << QByteArrayList{open,
                          B("<TR><TD COLSPAN=2>01/02/03  4:05:06</TD></TR>"),
                          B("<TR><TD>x</TD><TD>m</TD></TR>"),
                          B("<TR><TD COLSPAN=2>01/02/03 10:20:30</TD></TR>"),
                          B("<TR><TD>yyy</TD><TD></TD></TR>"),
                          close};

    // The empty date cell stays so that the row has the two cells the memo's COLSPAN=2 below it
    // counts on.
    QTest::newRow("table, memo alone, no date")
        << 1 << 2 << true
        << QByteArrayList{open,
                          B("<TR><TD></TD><TD>x</TD></TR>"),
                          B("<TR><TD COLSPAN=2>m</TD></TR>"),
                          B("<TR><TD></TD><TD>yyy</TD></TR>"),
                          B("<TR><TD COLSPAN=2></TD></TR>"),
                          close};
    QTest::newRow("table, memo alone, date only")
        << 2 << 2 << true
        << QByteArrayList{open,
                          B("<TR><TD>01/02/03</TD><TD>x</TD></TR>"),
                          B("<TR><TD COLSPAN=2>m</TD></TR>"),
                          B("<TR><TD>01/02/03</TD><TD>yyy</TD></TR>"),
                          B("<TR><TD COLSPAN=2></TD></TR>"),
                          close};
    QTest::newRow("table, memo alone, date and time")
        << 3 << 2 << true
        << QByteArrayList{open,
                          B("<TR><TD>01/02/03  4:05:06</TD><TD>x</TD></TR>"),
                          B("<TR><TD COLSPAN=2>m</TD></TR>"),
                          B("<TR><TD>01/02/03 10:20:30</TD><TD>yyy</TD></TR>"),
                          B("<TR><TD COLSPAN=2></TD></TR>"),
                          close};

    // With one field in each row the table has a single column, so no COLSPAN is written.
    QTest::newRow("table, every field alone, no date") << 1 << 3 << true
                                                       << QByteArrayList{open,
                                                                         B("<TR><TD></TD></TR>"),
                                                                         B("<TR><TD>x</TD></TR>"),
                                                                         B("<TR><TD>m</TD></TR>"),
                                                                         B("<TR><TD></TD></TR>"),
                                                                         B("<TR><TD>yyy</TD></TR>"),
                                                                         B("<TR><TD></TD></TR>"),
                                                                         close};
    QTest::newRow("table, every field alone, date only")
        << 2 << 3 << true
        << QByteArrayList{open,
                          B("<TR><TD>01/02/03</TD></TR>"),
                          B("<TR><TD>x</TD></TR>"),
                          B("<TR><TD>m</TD></TR>"),
                          B("<TR><TD>01/02/03</TD></TR>"),
                          B("<TR><TD>yyy</TD></TR>"),
                          B("<TR><TD></TD></TR>"),
                          close};
    QTest::newRow("table, every field alone, date and time")
        << 3 << 3 << true
        << QByteArrayList{open,
                          B("<TR><TD>01/02/03  4:05:06</TD></TR>"),
                          B("<TR><TD>x</TD></TR>"),
                          B("<TR><TD>m</TD></TR>"),
                          B("<TR><TD>01/02/03 10:20:30</TD></TR>"),
                          B("<TR><TD>yyy</TD></TR>"),
                          B("<TR><TD></TD></TR>"),
                          close};
}

void TestTextExport::everyLayout() {
    QFETCH(int, dateMode);
    QFETCH(int, breakMode);
    QFETCH(bool, table);
    QFETCH(QByteArrayList, lines);

    const CellTable grid =
        Grid({{B("01/02/03 4:05:06"), B("x"), B("m")}, {B("01/02/03 10:20:30"), B("yyy"), B("")}});
    QCOMPARE(Render(grid, Settings(dateMode, breakMode, table)), lines);
}

void TestTextExport::placeholderRowIsTwentyFiveBlanks() {
    // Row 1 exists but no cell of it is set. It renders as 17 blanks for the stamp, a Log width of
    // zero and two separators of four: 17 + 4 + 0 + 4 = 25.
    const CellTable grid(3, 2);
    QCOMPARE(Render(grid, ExportSettings()), QByteArrayList{Blanks(25)});
}

void TestTextExport::widthsCountBytes() {
    // A double-byte character counts two; the width is taken untrimmed, so the blanks at
    // the end of "ab" make it the longest text at eight bytes, and that text is never cut.
    const CellTable grid = Grid({{B(""), J(QStringLiteral("会議")), B("a")},
                                 {B(""), J(QStringLiteral("日本語")), B("b")},
                                 {B(""), B("ab      "), B("c")},
                                 {B(""), B("z"), B("")}});
    // The width is 8, so 会議 at four bytes gets four blanks, 日本語 at six gets two and z gets seven,
    // each followed by the four of the separator. The parentheses around the list keep the commas
    // inside its braces from splitting the macro's arguments.
    QCOMPARE(Render(grid, Settings(1, 4, false)),
             (QByteArrayList{J(QStringLiteral("会議")) + B("        a"),
                             J(QStringLiteral("日本語")) + B("      b"), B("ab          c"),
                             B("z           ")}));
    // Each field on its own line: nothing padded.
    QCOMPARE(Render(grid, Settings(1, 3, false)),
             (QByteArrayList{B(""), J(QStringLiteral("会議")), B("a"), B(""),
                             J(QStringLiteral("日本語")), B("b"), B(""), B("ab      "), B("c"),
                             B(""), B("z"), B("")}));
}

void TestTextExport::blankFillsKeepTheirSizeWithLongerDates() {
    const CellTable grid =
        Grid({{B("2001/05/03 9:05:03"), B("a"), B("m")}, {B(""), B("b"), B("n")}});
    const FormatSettings fs = FormatSettings::Default(); // yyyy/MM/dd, H:mm:ss
    // The fill for a missing date stays at eight blanks although the date is now ten characters.
    // With the separator that makes 12, so b stands two columns to the left of a.
    QCOMPARE(Render(grid, Settings(2, 4, false), fs),
             (QByteArrayList{B("2001/05/03    a    m"), B("            b    n")}));
    // The same holds with the time: 17 blanks and the separator's four make 21, while the stamp
    // above is 19 characters wide.
    QCOMPARE(
        Render(grid, Settings(3, 4, false), fs),
        (QByteArrayList{B("2001/05/03  9:05:03    a    m"), B("                     b    n")}));
}

void TestTextExport::dateWithoutTimeShowsMidnight() {
    // A stamp that holds only a date is accepted, and its time counts as 0:00:00. That shows with
    // date mode 3, where the one-digit hour gets its filling blank, and not with mode 2.
    const CellTable grid = Grid({{B("01/05/03"), B("a"), B("m")}});
    QCOMPARE(Render(grid, Settings(3, 4, false)), QByteArrayList{B("01/05/03  0:00:00    a    m")});
    QCOMPARE(Render(grid, Settings(2, 4, false)), QByteArrayList{B("01/05/03    a    m")});
}

// The markers are written in the log's encoding, and read in it from a Date cell.
void TestTextExport::twelveHourTimeGetsNoLeadingBlank_data() {
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("morning");
    QTest::addColumn<QByteArray>("afternoon");
    // The two tables' bytes spell the same markers, 午前 and 午後, four bytes each in Shift-JIS and
    // six in UTF-8.
    QTest::newRow("Shift-JIS") << int(TextEncoding::Cp932) << QByteArray("\x8C\xDF\x91\x4F")
                               << QByteArray("\x8C\xDF\x8C\xE3");
    QTest::newRow("UTF-8") << int(TextEncoding::Utf8) << QByteArray("\xE5\x8D\x88\xE5\x89\x8D")
                           << QByteArray("\xE5\x8D\x88\xE5\xBE\x8C");
}

void TestTextExport::twelveHourTimeGetsNoLeadingBlank() {
    QFETCH(int, encoding);
    QFETCH(QByteArray, morning);
    QFETCH(QByteArray, afternoon);
    FormatSettings fs = ShortYear();
    fs.LongTimeFormat = "h:mm:ss AMPM";
    // The first stamp has no marker and the second carries 午後, so one row checks that the marker
    // is written and the other that it is also read.
    const CellTable grid = Grid({{B("01/05/03 9:05:03"), B("a"), B("")},
                                 {B("01/05/03 6:00:00 ") + afternoon, B("b"), B("")}});
    // One blank stands between date and time although the hour has one digit. With H:mm:ss the
    // same 9:05:03 would get a second one. Break mode 3 keeps padding out of the comparison.
    QCOMPARE(Render(grid, Settings(3, 3, false), fs, TextEncoding(encoding)),
             (QByteArrayList{B("01/05/03 9:05:03 ") + morning, B("a"), B(""),
                             B("01/05/03 6:00:00 ") + afternoon, B("b"), B("")}));
}

void TestTextExport::shortTimeGetsNoLeadingBlank() {
    FormatSettings fs = ShortYear();
    // Without seconds the time is 9:05, and it too follows the date after a single blank; the
    // seconds of the cell are dropped.
    fs.LongTimeFormat = "H:mm";
    const CellTable grid = Grid({{B("01/05/03 9:05:03"), B("a"), B("")}});
    QCOMPARE(Render(grid, Settings(3, 3, false), fs),
             (QByteArrayList{B("01/05/03 9:05"), B("a"), B("")}));
}

void TestTextExport::readsTheLogColumnAtMostTwice_data() {
    QTest::addColumn<int>("breakMode");
    QTest::addColumn<int>("logReads");

    // Ten rows: a width pass and a rendering pass, or the rendering pass alone.
    QTest::newRow("one line") << 4 << 20;
    QTest::newRow("date alone") << 1 << 20;
    QTest::newRow("memo alone") << 2 << 20;
    QTest::newRow("every field alone") << 3 << 10;
}

void TestTextExport::readsTheLogColumnAtMostTwice() {
    QFETCH(int, breakMode);
    QFETCH(int, logReads);

    // Eleven rows are the unset row 0 and ten entries. The memo cells are left unset, since only
    // the number of reads matters.
    CellTable cells(3, 11);
    for (int row = 1; row <= 10; ++row) {
        cells.SetCell(0, row, "01/05/03 9:05:03");
        cells.SetCell(1, row, "log");
    }
    CountingGrid grid(cells);
    Render(grid, Settings(3, breakMode, false));
    // The bounds are upper limits, so a rendering that reads less still passes. The message gives
    // the count that was measured.
    QVERIFY2(grid.Reads[1] <= logReads, qPrintable(QString::number(grid.Reads[1])));
    QVERIFY2(grid.Reads[0] <= 10, qPrintable(QString::number(grid.Reads[0])));
    QVERIFY2(grid.Reads[2] <= 10, qPrintable(QString::number(grid.Reads[2])));
}

void TestTextExport::tableTrimsFields() {
    // Blanks and control bytes go from both ends of every field; the ideographic space
    // is text and stays, and so do the two blanks inside a stamp.
    const CellTable grid =
        Grid({{B(" 01/05/03 9:05:03"), B("  a b\t"), B("\n") + J(QStringLiteral("　m")) + B(" ")}});
    // "  a b\t" loses its ends but keeps the blank between a and b. The ideographic space is the
    // bytes 81 40 in Shift-JIS, both above the blank's 0x20, so a trim of blanks and control bytes
    // leaves it.
    QCOMPARE(Render(grid, Settings(3, 4, true)),
             (QByteArrayList{B("<TABLE BORDER=2>"),
                             B("<TR><TD>01/05/03  9:05:03</TD><TD>a b</TD><TD>") +
                                 J(QStringLiteral("　m")) + B("</TD></TR>"),
                             B("</TABLE>")}));
    // The same fields in plain text stand as they are.
    QCOMPARE(Render(grid, Settings(1, 4, false)),
             QByteArrayList{B("  a b\t    \n") + J(QStringLiteral("　m")) + B(" ")});
}

void TestTextExport::blankLinesInsideTable() {
    const CellTable grid = Grid({{B(" "), B("a"), B("m")}, {B(" "), B("<b>&"), B("")}});
    // Each entry is followed by its empty line, so the last one falls before the closing tag, and
    // none stands between the opening tag and the first entry.
    QCOMPARE(Render(grid, Settings(1, 4, true, true)),
             (QByteArrayList{B("<TABLE BORDER=2>"), B("<TR><TD>a</TD><TD>m</TD></TR>"), B(""),
                             B("<TR><TD><b>&</TD><TD></TD></TR>"), B(""), B("</TABLE>")}));
}

void TestTextExport::rejectedStampStopsDatedModes_data() {
    QTest::addColumn<int>("dateMode");
    QTest::addColumn<bool>("table");
    // These are the lines already in the list when the second entry's stamp is refused. The third
    // entry has a valid stamp but must not appear.
    QTest::addColumn<QByteArrayList>("linesBefore");

    QTest::newRow("date only, plain") << 2 << false << QByteArrayList{B("01/05/03    a    m")};
    QTest::newRow("date and time, plain")
        << 3 << false << QByteArrayList{B("01/05/03  9:05:03    a    m")};
    // The rendering stops in the middle of the table, so the opening tag and one row are there and
    // the closing tag is not.
    QTest::newRow("date and time, table")
        << 3 << true
        << QByteArrayList{B("<TABLE BORDER=2>"),
                          B("<TR><TD>01/05/03  9:05:03</TD><TD>a</TD><TD>m</TD></TR>")};
}

void TestTextExport::rejectedStampStopsDatedModes() {
    QFETCH(int, dateMode);
    QFETCH(bool, table);
    QFETCH(QByteArrayList, linesBefore);

    const CellTable grid = Grid({{B("01/05/03 9:05:03"), B("a"), B("m")},
                                 {B(" next week "), B("b"), B("n")},
                                 {B("01/05/04 10:00:00"), B("c"), B("o")}});
    // Declared outside the try block, so the lines written before the exception can still be
    // compared after it.
    TLightStrings out;
    try {
        RenderExport(grid, Settings(dateMode, 4, table), TextEncoding::Cp932, ShortYear(), kYear,
                     out);
        // Reached only if no exception came; without it, a stamp that was accepted would be
        // noticed only through the lines at the end.
        QFAIL("the stamp was accepted");
    } catch (const EConvertError& e) {
        // The message quotes the cell with the blanks at both its ends, not a trimmed copy.
        QCOMPARE(B(e.Message()), J(QStringLiteral("' next week ' は日付または時刻ではありません")));
    }
    // The export does not take back what it has already added when it throws, so a caller finds
    // the first lines in its list.
    QCOMPARE(Lines(out), linesBefore);
}

void TestTextExport::rejectedStampOfUtf8LogNamedAsShown() {
    // 来週 and a character Shift-JIS lacks, in a UTF-8 log: the message, Shift-JIS like
    // every message, names the cell with 来週 readable and ? for the emoji.
    const CellTable grid = Grid({{B("\xE6\x9D\xA5\xE9\x80\xB1\xF0\x9F\x98\x80"), B("b"), B("n")}});
    TLightStrings out;
    try {
        RenderExport(grid, Settings(3, 4, false), TextEncoding::Utf8, ShortYear(), kYear, out);
        QFAIL("the stamp was accepted");
    } catch (const EConvertError& e) {
        // 97 88 8F 54 is 来週 in Shift-JIS, and the emoji's four bytes shrink to a single '?'. The
        // cell is therefore converted from UTF-8 before it goes into the message; its raw bytes
        // would not match.
        QCOMPARE(B(e.Message()),
                 B("'\x97\x88\x8f\x54?' \x82\xcd\x93\xfa\x95\x74\x82\xdc\x82\xbd\x82\xcd"
                   "\x8e\x9e\x8d\x8f\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1"));
    }
}

void TestTextExport::rejectedStampIgnoredWithoutDate() {
    const CellTable grid =
        Grid({{B("01/05/03 9:05:03"), B("a"), B("m")}, {B("next week"), B("b"), B("n")}});
    // Date mode 1 does not need the stamp, so a cell that is no date stops nothing and both
    // entries are rendered.
    QCOMPARE(Render(grid, Settings(1, 4, false)), (QByteArrayList{B("a    m"), B("b    n")}));
    // The same holds where the date has a line of its own: the line is written empty and the
    // cell's text does not show up in it.
    QCOMPARE(Render(grid, Settings(1, 1, false)),
             (QByteArrayList{B(""), B("a    m"), B(""), B("b    n")}));
}

void TestTextExport::appendsToWhatTheListHolds() {
    const CellTable grid = Grid({{B(""), B("a"), B("m")}});
    TLightStrings out;
    // The line added beforehand has to stay first: the export does not clear the list, and a
    // caller who wants only the new lines must pass an empty one, as Render does.
    out.Add("kept");
    RenderExport(grid, Settings(1, 4, false), TextEncoding::Cp932, ShortYear(), kYear, out);
    QCOMPARE(Lines(out), (QByteArrayList{B("kept"), B("a    m")}));
}

void TestTextExport::gridIsNotChanged() {
    CellTable grid = ExampleGrid();
    grid.SetCell(2, 2, "");
    // This mode trims fields, reads stamps and adds blank lines, which gives the export the most
    // occasions to write back into the cells.
    Render(grid, Settings(3, 4, true, true));
    // The missing date is still a single blank, neither trimmed to nothing nor widened to the
    // fill.
    QCOMPARE(B(grid.Cell(0, 2)), B(" "));
    QCOMPARE(B(grid.Cell(1, 1)), J(QStringLiteral("会議")));
    QCOMPARE(B(grid.Cell(2, 2)), B(""));
    // Row 0 and two entries: the blank lines went into the output and not into the grid.
    QCOMPARE(grid.RowCount(), 3);
}

QTEST_MAIN(TestTextExport)
#include "tst_textexport.moc"
