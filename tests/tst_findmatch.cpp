// Finding text in the log's cells: whole characters of the code page, case and width
// folded by default, the count of matching cells and where a search lands.

#include "find/CellMatcher.h"
#include "find/CellSearch.h"
#include "platform/grid/CellTable.h"
#include "platform/text/Cp932.h"

#include <QTest>
#include <random>

using Bytes = QList<QByteArray>;

namespace {

// The QByteArray copies the bytes, since the string from cp932::Bytes is gone on return. Passing
// the length keeps the copy from ending at a zero byte.
QByteArray Sj(const QString& text) {
    const std::string bytes = cp932::Bytes(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QByteArray U8(const QString& text) {
    return text.toUtf8();
}

// A log of Date, Log and Memo cells filled row by row from row 1.
CellTable Log(const Bytes& cells) {
    // Rounds up, so a last row that is only partly given still gets its row: 3 cells make 1 row
    // and 4 make 2.
    const int rows = static_cast<int>((cells.size() + 2) / 3);
    // One row more than the data needs, because row 0 is the header.
    CellTable table(3, rows + 1);
    // The word Date stands in the header so that the row "header row left out" has something it
    // could wrongly find.
    table.SetCell(0, 0, "Date");
    // Cells run Date, Log, Memo and then on to the next row. Cell 5 lands at column 5 % 3 = 2 and
    // row 5 / 3 + 1 = 2. The length goes along with the pointer, as the cells hold raw bytes.
    for (qsizetype i = 0; i < cells.size(); ++i)
        table.SetCell(static_cast<int>(i % 3), static_cast<int>(i / 3) + 1,
                      std::string_view(cells[i].constData(), static_cast<size_t>(cells[i].size())));
    return table;
}

// The view borrows the bytes, so the QByteArray must outlive it. The callers here pass variables
// that last through the call.
std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// Rows store these as int. search() turns Next into Forward and anything else into Backward.
enum Way { Next, Previous };
// The log's encoding, as a table column holds it.
enum Encoding { Sjis = int(TextEncoding::Cp932), Utf8 = int(TextEncoding::Utf8) };
// Bits that can be combined, where a set bit means the difference counts and a clear one means it
// is folded away. Both is Case | Width, so running from 0 to 3 covers all the combinations.
enum Distinct { None = 0, Case = 1, Width = 2, Both = 3 };

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row. Renaming one of
// a pair without the other parts the test from its rows.
class FindMatchTest : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void queryStates_data();
    void queryStates();
    void quickScanAgreesWithFoldingEveryCell_data();
    void quickScanAgreesWithFoldingEveryCell();
    void stepsEndAtTheDeadlineAndGoOn();
};

// Values in a row must follow the order and the types of the columns. Positions are (column, row)
// with row 1 the first row of data. The index counts matching cells from the top, starting at 1,
// and a miss is written as none, 0, 0, false. Most rows put the start where the expected cell is
// not simply the first one looked at.
void FindMatchTest::search_data() {
    // The enums travel as int, so the rows must cast them: Qt Test checks a value's type against
    // its column when the row is filled.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<Bytes>("cells");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<QPoint>("start"); // (col, row)
    QTest::addColumn<int>("way");
    QTest::addColumn<QPoint>("found"); // (-1, -1) for none
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("wrapped");

    const QPoint none(-1, -1);
    // The second byte, 5C, is also the code of the backslash, so a plain byte search would see a
    // backslash in both of these characters.
    const QByteArray so("\x83\x5C");                // ソ
    const QByteArray hyo("\x95\x5C");               // 表
    const QByteArray kaigiHalf("\xB6\xB2\xB7\xDE"); // ｶｲｷﾞ, the voiced mark separate

    // From (1, 1) the search passes (2, 1) and (0, 2) before it reaches (1, 2), all without going
    // round the end, so wrapped is false.
    QTest::newRow("full-width letters for abc")
        << int(Sjis) << Bytes{"", "x", "", "", Sj("ＡＢＣ"), ""} << "abc" << int(None)
        << QPoint(1, 1) << int(Next) << QPoint(1, 2) << 1 << 1 << false;
    // The start is the last cell, so going forward wraps to the top. The x on both sides shows
    // that a match may lie inside a cell.
    QTest::newRow("upper case for abc")
        << int(Sjis) << Bytes{"", "xABCx", ""} << "abc" << int(None) << QPoint(2, 1) << int(Next)
        << QPoint(1, 1) << 1 << 1 << true;
    // The two numbers differ in the last digit alone, so a count of 1 shows that the folded digits
    // are still compared one by one.
    QTest::newRow("full-width digits find half-width")
        << int(Sjis) << Bytes{"", Sj("資料999996"), "", "", Sj("会議 資料999997"), "x"}
        << QStringLiteral("資料９９９９９７") << int(None) << QPoint(1, 1) << int(Next)
        << QPoint(1, 2) << 1 << 1 << false;
    // The bytes B7 DE have to join into one voiced kana before they can equal the single
    // full-width one in the query.
    QTest::newRow("half-width kana with a separate voiced mark")
        << int(Sjis) << Bytes{"", "a", "", "", kaigiHalf + Sj("資料"), ""}
        << QStringLiteral("カイギ") << int(None) << QPoint(1, 1) << int(Next) << QPoint(1, 2) << 1
        << 1 << false;
    QTest::newRow("half-width query finds full-width voiced kana")
        << int(Sjis) << Bytes{"", Sj("カイギ"), ""} << QStringLiteral("ｶｲｷﾞ") << int(None)
        << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1 << 1 << true;
    // Were the voiced mark taken as a character of its own, the first three characters of the
    // half-width cell would match here.
    QTest::newRow("a voiced kana is not its unvoiced one")
        << int(Sjis) << Bytes{"", kaigiHalf, Sj("カイギ")} << QStringLiteral("カイキ") << int(None)
        << QPoint(1, 1) << int(Next) << none << 0 << 0 << false;
    // Folding width turns half-width katakana into full-width katakana and goes no further, so the
    // Memo cell is not counted.
    QTest::newRow("hiragana is not katakana")
        << int(Sjis) << Bytes{"", Sj("かいぎ"), Sj("ｶｲｷﾞ")} << QStringLiteral("かいぎ") << int(None)
        << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1 << 1 << true;
    QTest::newRow("width told apart")
        << int(Sjis) << Bytes{"", kaigiHalf, Sj("カイギ"), "", Sj("ＡＢＣ"), "ABC"}
        << QStringLiteral("カイギ") << int(Width) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1
        << 1 << false;
    // Matches are abc at (2, 1) and its full-width form at (1, 2). Both cells in capitals stay
    // out, which gives index 1 of 2.
    QTest::newRow("case told apart, width folded")
        << int(Sjis) << Bytes{"", Sj("ＡＢＣ"), "abc", "", Sj("ａｂｃ"), "ABC"} << "abc"
        << int(Case) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 2 << false;
    // The same cells as in the row before, but now the two full-width cells match, at (1, 1) and
    // (1, 2). The one found is therefore the second of 2.
    QTest::newRow("width told apart, case folded")
        << int(Sjis) << Bytes{"", Sj("ＡＢＣ"), "abc", "", Sj("ａｂｃ"), "ABC"}
        << QStringLiteral("ａｂｃ") << int(Width) << QPoint(2, 1) << int(Next) << QPoint(1, 2) << 2
        << 2 << false;
    // The start cell matches too but is stepped over, so the search lands on match 2 of 3. The
    // space in "don e" keeps that cell out.
    QTest::newRow("all four spellings of done")
        << int(Sjis) << Bytes{"", "DONE", Sj("ｄｏｎｅ"), "", Sj("Ｄone"), "don e"} << "done"
        << int(None) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 2 << 3 << false;

    // Second bytes of 0x40 to 0x7E are never characters of their own.
    QTest::newRow("backslash never in ソ or 表")
        << int(Sjis) << Bytes{"", so + hyo, hyo + "x", "", so + "\\" + so, ""} << "\\" << int(None)
        << QPoint(1, 1) << int(Next) << QPoint(1, 2) << 1 << 1 << false;
    // In (2, 1) the bytes are 95 5C 5C: the first 5C belongs to the kanji and the second is a real
    // backslash. With the lone one at (2, 2) that makes 2.
    QTest::newRow("backslash byte for byte")
        << int(Sjis) << Bytes{"", so, hyo + "\\", "", so + hyo, "\\"} << "\\" << int(Both)
        << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 2 << false;
    // The pair 83 5C occurs in both cells, so characters must be counted off from the cell's
    // start. The second cell splits into 83 83 and 83 5C, and there the match is real.
    QTest::newRow("ソ after a second byte of 0x83")
        << int(Sjis)
        // 83 83 5C: ャ then a real backslash, so no ソ.
        << Bytes{"", QByteArray("\x83\x83\x5C"), QByteArray("\x83\x83\x83\x5C")} << "ソ"
        << int(Both) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 1 << false;
    QTest::newRow("at sign never in a second byte")
        << int(Sjis) << Bytes{"", QByteArray("\x83\x40"), QByteArray("\x89\x40"), "", "a@b", ""}
        << "@" << int(None) << QPoint(1, 1) << int(Next) << QPoint(1, 2) << 1 << 1 << false;
    // The second cell shows that the wave dash does not fold to the tilde either.
    QTest::newRow("tilde never in ×")
        << int(Sjis) << Bytes{"", QByteArray("\x81\x7E"), Sj("〜")} << "~" << int(None)
        << QPoint(1, 1) << int(Next) << none << 0 << 0 << false;
    // The first cell has 5C only as a second byte, so the count of 1 comes from the full-width
    // backslash alone.
    QTest::newRow("full-width backslash folds to backslash")
        << int(Sjis) << Bytes{"", so, Sj("＼")} << "\\" << int(None) << QPoint(1, 1) << int(Next)
        << QPoint(2, 1) << 1 << 1 << false;

    // A lone lead byte is a character of its own and never matches.
    QTest::newRow("lone lead byte at a cell's end, backslash in the next cell")
        << int(Sjis) << Bytes{"", QByteArray("ab\x83"), "\\"} << "ソ" << int(None) << QPoint(1, 1)
        << int(Next) << none << 0 << 0 << false;
    // The same cells as in the row before. The lead byte that ends one cell must not swallow the
    // first byte of the next.
    QTest::newRow("the next cell's backslash is real")
        << int(Sjis) << Bytes{"", QByteArray("ab\x83"), "\\"} << "\\" << int(Both) << QPoint(1, 1)
        << int(Next) << QPoint(2, 1) << 1 << 1 << false;
    // A space, 20, is too low to be a second byte, so 83 stands alone and the space after it is
    // still there to be found.
    QTest::newRow("lead byte before a byte that can't follow it")
        << int(Sjis) << Bytes{"", QByteArray("\x83 x"), ""} << " x" << int(Both) << QPoint(2, 1)
        << int(Next) << QPoint(1, 1) << 1 << 1 << true;

    // Where a search lands.
    const Bytes five{"", "a1", "a2", "", "b", "a3", "", "a4", "", "", "b", "a5"};
    // The matches lie at (1, 1), (2, 1), (2, 2), (1, 3) and (2, 4), numbered 1 to 5 in that order.
    // The start is match 3, so the next one is 4.
    QTest::newRow("next after the start") << int(Sjis) << five << "a" << int(None) << QPoint(2, 2)
                                          << int(Next) << QPoint(1, 3) << 4 << 5 << false;
    QTest::newRow("next wraps to the top") << int(Sjis) << five << "a" << int(None) << QPoint(2, 4)
                                           << int(Next) << QPoint(1, 1) << 1 << 5 << true;
    // The index still counts from the top when searching backward: the match before number 4 is
    // number 3.
    QTest::newRow("previous before the start")
        << int(Sjis) << five << "a" << int(None) << QPoint(1, 3) << int(Previous) << QPoint(2, 2)
        << 3 << 5 << false;
    QTest::newRow("previous wraps to the end")
        << int(Sjis) << five << "a" << int(None) << QPoint(1, 1) << int(Previous) << QPoint(2, 4)
        << 5 << 5 << true;
    // The start cell is looked at last, after a full round, so it is found again and counts as
    // wrapped.
    QTest::newRow("the only match is the start cell")
        << int(Sjis) << Bytes{"", "x", "a"} << "a" << int(None) << QPoint(2, 1) << int(Next)
        << QPoint(2, 1) << 1 << 1 << true;
    // The hit is in column 0, which the search reaches on its way from row 1 to row 2.
    QTest::newRow("Date cells are searched, header row left out")
        << int(Sjis) << Bytes{"2024/05/01", "x", "", "2024/05/02", "y", ""} << "05/02" << int(None)
        << QPoint(1, 1) << int(Next) << QPoint(0, 2) << 1 << 1 << false;
    // The word is there in row 0, but neither found nor counted. A search without a match reports
    // no wrap, although it has been all the way round.
    QTest::newRow("header row left out") << int(Sjis) << Bytes{"", "x", ""} << "Date" << int(None)
                                         << QPoint(1, 1) << int(Next) << none << 0 << 0 << false;

    // A UTF-8 log: the same folds, over code points.
    QTest::newRow("UTF-8: full-width letters for abc")
        << int(Utf8) << Bytes{"", "x", "", "", U8("ＡＢＣ"), ""} << "abc" << int(None)
        << QPoint(1, 1) << int(Next) << QPoint(1, 2) << 1 << 1 << false;
    QTest::newRow("UTF-8: upper case for abc")
        << int(Utf8) << Bytes{"", "xABCx", ""} << "abc" << int(None) << QPoint(2, 1) << int(Next)
        << QPoint(1, 1) << 1 << 1 << true;
    QTest::newRow("UTF-8: full-width digits find half-width")
        << int(Utf8) << Bytes{"", U8("資料999996"), "", "", U8("会議 資料999997"), "x"}
        << QStringLiteral("資料９９９９９７") << int(None) << QPoint(1, 1) << int(Next)
        << QPoint(1, 2) << 1 << 1 << false;
    QTest::newRow("UTF-8: half-width kana with a separate voiced mark")
        << int(Utf8) << Bytes{"", "a", "", "", U8("ｶｲｷﾞ資料"), ""} << QStringLiteral("カイギ")
        << int(None) << QPoint(1, 1) << int(Next) << QPoint(1, 2) << 1 << 1 << false;
    QTest::newRow("UTF-8: half-width query finds full-width voiced kana")
        << int(Utf8) << Bytes{"", U8("カイギ"), ""} << QStringLiteral("ｶｲｷﾞ") << int(None)
        << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1 << 1 << true;
    QTest::newRow("UTF-8: a voiced kana is not its unvoiced one")
        << int(Utf8) << Bytes{"", U8("ｶｲｷﾞ"), U8("カイギ")} << QStringLiteral("カイキ") << int(None)
        << QPoint(1, 1) << int(Next) << none << 0 << 0 << false;
    // The query is the bare kana, so the first cell would match if its mark were split off. Only
    // the second one counts.
    QTest::newRow("UTF-8: ｶﾞ is one character, not ｶ and a mark")
        << int(Utf8) << Bytes{"", U8("ｶﾞ"), U8("ｶ")} << QStringLiteral("カ") << int(None)
        << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 1 << false;
    QTest::newRow("UTF-8: hiragana is not katakana")
        << int(Utf8) << Bytes{"", U8("かいぎ"), U8("ｶｲｷﾞ")} << QStringLiteral("かいぎ") << int(None)
        << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1 << 1 << true;
    QTest::newRow("UTF-8: width told apart")
        << int(Utf8) << Bytes{"", U8("ｶｲｷﾞ"), U8("カイギ"), "", U8("ＡＢＣ"), "ABC"}
        << QStringLiteral("カイギ") << int(Width) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1
        << 1 << false;
    QTest::newRow("UTF-8: case told apart, width folded")
        << int(Utf8) << Bytes{"", U8("ＡＢＣ"), "abc", "", U8("ａｂｃ"), "ABC"} << "abc"
        << int(Case) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 2 << false;
    QTest::newRow("UTF-8: width told apart, case folded")
        << int(Utf8) << Bytes{"", U8("ＡＢＣ"), "abc", "", U8("ａｂｃ"), "ABC"}
        << QStringLiteral("ａｂｃ") << int(Width) << QPoint(2, 1) << int(Next) << QPoint(1, 2) << 2
        << 2 << false;
    // With nothing folded, one of the four spellings is left.
    QTest::newRow("UTF-8: both told apart")
        << int(Utf8) << Bytes{"", U8("ＡＢＣ"), "abc", "", U8("ａｂｃ"), "ABC"} << "ABC"
        << int(Both) << QPoint(1, 1) << int(Next) << QPoint(2, 2) << 1 << 1 << false;
    QTest::newRow("UTF-8: all four spellings of done")
        << int(Utf8) << Bytes{"", "DONE", U8("ｄｏｎｅ"), "", U8("Ｄone"), "don e"} << "done"
        << int(None) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 2 << 3 << false;
    // These letters take four bytes in UTF-8 and two units in a QString, so the fold has to work
    // on whole code points. Both cells match, and the one after the start is the second.
    QTest::newRow("UTF-8: letters beyond the basic plane fold their case")
        << int(Utf8) << Bytes{"", U8("\U00010400"), U8("\U00010428")}
        << QStringLiteral("\U00010428") << int(None) << QPoint(1, 1) << int(Next) << QPoint(2, 1)
        << 2 << 2 << false;
    QTest::newRow("UTF-8: characters Shift-JIS lacks")
        << int(Utf8) << Bytes{"", U8("費用€"), U8("♥ 😀 𠮷野家"), "", U8("😀"), ""}
        << QStringLiteral("😀") << int(None) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 2
        << false;
    // In UTF-8 no character's bytes lie inside another's, but a cell of a file may hold
    // bytes that start no character: they match nothing, and never hide the character
    // after them. E3 81 is あ cut short, 81 82 its last two bytes alone.
    QTest::newRow("UTF-8: あ after a cut-off character, byte for byte")
        << int(Utf8) << Bytes{"", QByteArray("\xE3\x81\xE3\x81\x82"), QByteArray("\x81\x82")}
        << QStringLiteral("あ") << int(Both) << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1 << 1
        << true;
    // The same cells and answer as in the row before with folding turned on, so the options must
    // not change how broken bytes are treated.
    QTest::newRow("UTF-8: あ after a cut-off character, folded")
        << int(Utf8) << Bytes{"", QByteArray("\xE3\x81\xE3\x81\x82"), QByteArray("\x81\x82")}
        << QStringLiteral("あ") << int(None) << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1 << 1
        << true;
    // A decoder that put U+FFFD in place of bad bytes would find it in both cells.
    QTest::newRow("UTF-8: the replacement mark is not broken bytes")
        << int(Utf8) << Bytes{"", QByteArray("\xE3\x81"), QByteArray("\xFF\xC0\xAF")}
        << QStringLiteral("\uFFFD") << int(None) << QPoint(1, 1) << int(Next) << none << 0 << 0
        << false;
    QTest::newRow("UTF-8: a Shift-JIS query's bytes are not looked for")
        // 83 5C is ソ in Shift-JIS; in UTF-8 they are a stray byte and a backslash.
        << int(Utf8) << Bytes{"", QByteArray("\x83\x5C"), U8("ソ")} << QStringLiteral("ソ")
        << int(Both) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 1 << false;
    // The same two bytes hold no backslash in a Shift-JIS log. Which characters a cell has depends
    // on the log's encoding.
    QTest::newRow("UTF-8: a backslash after a stray byte is a backslash")
        << int(Utf8) << Bytes{"", QByteArray("\x83\x5C"), U8("ソ")} << "\\" << int(None)
        << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1 << 1 << true;

    // What Shift-JIS holds as one character is one character to find in a UTF-8 log
    // too, whatever the options: a log converted from Shift-JIS, a file from Windows and
    // typing on Linux spell it differently.
    QTest::newRow("UTF-8: typed wave dash U+301C finds U+FF5E, byte for byte")
        << int(Utf8) << Bytes{"", U8("10\uFF5E12"), U8("10\u301C12")}
        << QStringLiteral("10\u301C12") << int(Both) << QPoint(1, 1) << int(Next) << QPoint(2, 1)
        << 2 << 2 << false;
    // The cell with the plain tilde is not counted: the two wave dashes equal each other but do
    // not fold to ASCII.
    QTest::newRow("UTF-8: wave dash U+FF5E finds U+301C, folded")
        << int(Utf8) << Bytes{"", U8("10\u301C12"), "10~12"} << QStringLiteral("10\uFF5E12")
        << int(None) << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1 << 1 << true;
    // The full-width and the mathematical minus match each other even with nothing folded, while
    // the ASCII hyphen of "-5" stays apart. That leaves 2 matches.
    QTest::newRow("UTF-8: minus sign U+2212 is U+FF0D, byte for byte")
        << int(Utf8) << Bytes{"", U8("\u22125"), U8("\uFF0D5"), "", "-5", ""}
        << QStringLiteral("\u22125") << int(Both) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 2
        << 2 << false;
    // The same cells with folding on: the ASCII cell joins the other two and the count goes from 2
    // to 3.
    QTest::newRow("UTF-8: both minus signs fold to the hyphen-minus")
        << int(Utf8) << Bytes{"", U8("\u22125"), U8("\uFF0D5"), "", "-5", ""} << "-5" << int(None)
        << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 2 << 3 << false;
    // Five pairs are tested in one query, so a single pair that fails to match makes the whole row
    // fail. The Memo cell holds ASCII lookalikes, which must not match.
    QTest::newRow("UTF-8: ‖ — ¢ £ ¬ are ∥ ― ￠ ￡ ￢, byte for byte")
        << int(Utf8) << Bytes{"", U8("\u2225\u2015\uFFE0\uFFE1\uFFE2"), U8("||-c")}
        << QStringLiteral("\u2016\u2014\u00A2\u00A3\u00AC") << int(Both) << QPoint(2, 1)
        << int(Next) << QPoint(1, 1) << 1 << 1 << true;
    // The pairs the other way round, now with width folded and the run in the middle of a cell.
    QTest::newRow("UTF-8: ∥ ― ￠ ￡ ￢ are ‖ — ¢ £ ¬, case told apart")
        << int(Utf8) << Bytes{"", U8("x\u2016\u2014\u00A2\u00A3\u00ACx"), ""}
        << QStringLiteral("\u2225\u2015\uFFE0\uFFE1\uFFE2") << int(Case) << QPoint(2, 1)
        << int(Next) << QPoint(1, 1) << 1 << 1 << true;
    // The em dash of the query must not match an en dash, a hyphen, a minus or the long vowel
    // mark.
    QTest::newRow("UTF-8: similar dashes stay apart")
        << int(Utf8) << Bytes{"", U8("\u2013\u2010"), U8("\u2212\u30FC")}
        << QStringLiteral("\u2014") << int(None) << QPoint(1, 1) << int(Next) << none << 0 << 0
        << false;
    // A kana and its combining voiced or semi-voiced mark (E3 82 99, E3 82 9A), as a Mac
    // writes them, are the voiced kana.
    QTest::newRow("UTF-8: が finds か and a combining mark, byte for byte")
        << int(Utf8) << Bytes{"", QByteArray("\xE3\x81\x8B\xE3\x82\x99\xE3\x81\x84"), U8("かい")}
        << QStringLiteral("がい") << int(Both) << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1
        << 1 << true;
    QTest::newRow("UTF-8: パ finds ハ and a combining mark, folded")
        << int(Utf8) << Bytes{"", U8("\u30CF\u309A\u30F3"), U8("\u30CF\u30F3")}
        << QStringLiteral("パン") << int(None) << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1
        << 1 << true;
    QTest::newRow("UTF-8: a query with a combining mark finds the voiced kana")
        << int(Utf8) << Bytes{"", U8("ぱん"), U8("ぱん")} << QStringLiteral("\u306F\u309Aん")
        << int(Both) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 2 << 2 << false;
    // The bytes of the query open the first cell, yet the mark after them makes it another
    // character. A compare of bytes therefore has to look at what follows a hit before it accepts
    // it.
    QTest::newRow("UTF-8: か is not か with a combining mark, byte for byte")
        << int(Utf8) << Bytes{"", U8("\u304B\u3099"), U8("か")} << QStringLiteral("か") << int(Both)
        << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 1 << false;
    // か゚ has no kana of its own: its mark stays a character after か.
    QTest::newRow("UTF-8: か is not が with a combining mark, but is か before ゚")
        << int(Utf8) << Bytes{"", U8("x\u304B\u3099"), U8("x\u304B\u309A")} << QStringLiteral("xか")
        << int(None) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 1 << false;
    // Here the bytes before the hit decide: in the first cell the mark belongs to the kana in
    // front of it.
    QTest::newRow("UTF-8: a mark alone is not the mark of a voiced kana")
        << int(Utf8) << Bytes{"", U8("\u304B\u3099"), U8("\u3099")} << QStringLiteral("\u3099")
        << int(Both) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 1 << false;
    // Joining the mark gives voiced hiragana, and the fold does not lead from there to katakana.
    QTest::newRow("UTF-8: a decomposed voiced hiragana is not katakana")
        << int(Utf8) << Bytes{"", U8("\u304B\u3099"), ""} << QStringLiteral("ガ") << int(None)
        << QPoint(1, 1) << int(Next) << none << 0 << 0 << false;
    // The literal is split because a hex escape takes in all the hex digits after it: in one
    // piece, the 12 would become part of \x60.
    QTest::newRow("typed wave dash U+301C finds a Shift-JIS log's 〜")
        << int(Sjis)
        << Bytes{"", "10~12",
                 QByteArray("10\x81\x60"
                            "12")}
        << QStringLiteral("10\u301C12") << int(Both) << QPoint(1, 1) << int(Next) << QPoint(2, 1)
        << 1 << 1 << false;

    // A conversion that put a question mark in place of the euro sign would match the first cell.
    QTest::newRow("unstorable query finds nothing")
        << int(Sjis) << Bytes{"", "?", "\x80"} << QStringLiteral("€") << int(None) << QPoint(1, 1)
        << int(Next) << none << 0 << 0 << false;
    // An empty text is contained in any cell, so a plain substring test would count them all.
    QTest::newRow("empty query finds nothing")
        << int(Sjis) << Bytes{"", "x", ""} << "" << int(None) << QPoint(1, 1) << int(Next) << none
        << 0 << 0 << false;
}

// Runs one row from start to end with Run(); stepsEndAtTheDeadlineAndGoOn covers the same search
// cut into steps.
void FindMatchTest::search() {
    QFETCH(int, encoding);
    QFETCH(Bytes, cells);
    QFETCH(QString, query);
    QFETCH(int, distinct);
    QFETCH(QPoint, start);
    QFETCH(int, way);
    QFETCH(QPoint, found);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, wrapped);

    const CellTable log = Log(cells);
    // The order matters, as both members are given by position: case first, then width. A distinct
    // of 2 gives {false, true}.
    const FindOptions options{(distinct & Case) != 0, (distinct & Width) != 0};
    CellSearch search(CellMatcher(query, options, TextEncoding(encoding)), start.x(), start.y(),
                      way == Next ? CellSearch::Direction::Forward
                                  : CellSearch::Direction::Backward);
    const FindResult result = search.Run(log);
    QCOMPARE(result.found, found != QPoint(-1, -1));
    // Position and index mean something only for a hit, so they are left alone on a miss. The
    // count and wrapped are compared either way.
    if (result.found) {
        QCOMPARE(QPoint(result.col, result.row), found);
        QCOMPARE(result.index, index);
    }
    QCOMPARE(result.count, count);
    QCOMPARE(result.wrapped, wrapped);
}

// What the matcher says of a query before it has seen a cell. The same text can be Unstorable for
// a Shift-JIS log and Ready for a UTF-8 one.
void FindMatchTest::queryStates_data() {
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("state");
    QTest::newRow("empty") << int(Sjis) << QString() << int(CellMatcher::Status::Empty);
    // One character that the code page lacks is enough to rule out the whole query, though the two
    // before it can be stored.
    QTest::newRow("euro sign") << int(Sjis) << QStringLiteral("費用€")
                               << int(CellMatcher::Status::Unstorable);
    QTest::newRow("beyond the basic plane")
        << int(Sjis) << QStringLiteral("日記🗒") << int(CellMatcher::Status::Unstorable);
    // Code page 932 pairs the wave dash with U+FF5E, so U+301C needs handling of its own to be
    // Ready rather than Unstorable.
    QTest::newRow("the JIS form of the wave dash")
        << int(Sjis) << QStringLiteral("10\u301C12") << int(CellMatcher::Status::Ready);
    QTest::newRow("NEC special") << int(Sjis) << QStringLiteral("㈱")
                                 << int(CellMatcher::Status::Ready);
    QTest::newRow("UTF-8: empty") << int(Utf8) << QString() << int(CellMatcher::Status::Empty);
    QTest::newRow("UTF-8: euro sign")
        << int(Utf8) << QStringLiteral("費用€") << int(CellMatcher::Status::Ready);
    QTest::newRow("UTF-8: beyond the basic plane")
        << int(Utf8) << QStringLiteral("日記🗒") << int(CellMatcher::Status::Ready);
}

void FindMatchTest::queryStates() {
    QFETCH(int, encoding);
    QFETCH(QString, query);
    QFETCH(int, state);
    const CellMatcher matcher(query, {}, TextEncoding(encoding));
    // Compared as int because the column holds the status as int.
    QCOMPARE(int(matcher.State()), state);
    if (matcher.State() == CellMatcher::Status::Unstorable)
        QVERIFY(!matcher.Matches("?"));
}

// The quick scans and the byte compare must never drop a cell the plain folding finds:
// random cells of awkward bytes against queries of characters that fold in every way.
void FindMatchTest::quickScanAgreesWithFoldingEveryCell_data() {
    // The pieces are joined at random, so characters also arise where two of them meet: a lone 83
    // followed by a backslash becomes the katakana 83 5C. A new awkward byte sequence needs only
    // one more entry here.
    QTest::addColumn<int>("encoding");
    QTest::addColumn<Bytes>("pieces");
    QTest::newRow("Shift-JIS") << int(Sjis)
                               << Bytes{
                                      "a",        "A",        "\\",       "@",        "~",
                                      " ",        "9",        Sj("ａ"),   Sj("Ａ"),   Sj("９"),
                                      "\x83",     "\x83\x5C", "\x95\x5C", "\x83\x40", "\xB6",
                                      "\xDE",     "\xB6\xDE", Sj("ガ"),   Sj("カ"),   Sj("が"),
                                      Sj("資料"), "\x81",     "\xFC\xFC", Sj("＼"),   "\x81\x7E",
                                      "\x80",     "\xFD",
                                  };
    // Cut-off and stray bytes, overlong and surrogate forms beside the characters.
    QTest::newRow("UTF-8") << int(Utf8)
                           << Bytes{
                                  "a",
                                  "A",
                                  "\\",
                                  "@",
                                  " ",
                                  "9",
                                  U8("ａ"),
                                  U8("Ａ"),
                                  U8("９"),
                                  "\xE3",
                                  "\xE3\x81",
                                  "\x81",
                                  "\xBD",
                                  U8("ｶ"),
                                  U8("ﾞ"),
                                  U8("ｶﾞ"),
                                  "\xEF\xBE",
                                  U8("ガ"),
                                  U8("カ"),
                                  U8("が"),
                                  U8("資料"),
                                  U8("＼"),
                                  U8("😀"),
                                  "\xF0\x9F",
                                  "\xC0\xAF",
                                  "\xED\xA0\x80",
                                  U8("\U00010400"),
                                  U8("\U00010428"),
                                  U8("é"),
                                  U8("É"),
                                  U8("\u301C"),
                                  U8("\uFF5E"),
                                  "~",
                                  U8("\u2212"),
                                  U8("\uFF0D"),
                                  "-",
                                  U8("か"),
                                  U8("ハ"),
                                  "\xE3\x82\x99",
                                  "\xE3\x82\x9A",
                                  "\xE3\x82",
                              };
}

// Compares Matches() with a slow and plain way to the same answer: fold the query and the cell
// with Canonical(), then look for one sequence in the other. The folding rules themselves have
// their fixed answers in search_data.
void FindMatchTest::quickScanAgreesWithFoldingEveryCell() {
    QFETCH(int, encoding);
    QFETCH(Bytes, pieces);
    const auto textEncoding = TextEncoding(encoding);
    const QStringList queries = {"a",
                                 "A",
                                 "\\",
                                 "@",
                                 "a9",
                                 QStringLiteral("ガ"),
                                 QStringLiteral("ｶﾞ"),
                                 QStringLiteral("カ"),
                                 QStringLiteral("資料ａ"),
                                 QStringLiteral("ソ"),
                                 QStringLiteral("a\\a"),
                                 QStringLiteral("ﾞ"),
                                 QStringLiteral("９ａ"),
                                 QStringLiteral("😀"),
                                 QStringLiteral("\U00010428"),
                                 QStringLiteral("É"),
                                 QStringLiteral("\u301C"),
                                 QStringLiteral("\u2212"),
                                 QStringLiteral("が"),
                                 QStringLiteral("かか"),
                                 QStringLiteral("パ\u3099"),
                                 QStringLiteral("\u309A")};
    // The fixed seed gives the same cells in each run, so a failure can be repeated. The numbers
    // are reduced with % because the results of the standard distributions may differ between
    // libraries.
    std::mt19937 random(20240501);
    QList<QByteArray> cells;
    for (int round = 0; round < 3000; ++round) {
        QByteArray cell;
        // From 0 to 23 pieces, so empty cells occur as well.
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            cell += pieces[static_cast<qsizetype>(random() % pieces.size())];
        cells << cell;
    }
    int matched = 0;
    for (const QString& query : queries) {
        for (int distinct = 0; distinct < 4; ++distinct) {
            const FindOptions options{(distinct & Case) != 0, (distinct & Width) != 0};
            // Built anew for each set of options, since the options are fixed when the matcher is
            // made.
            const CellMatcher matcher(query, options, textEncoding);
            if (matcher.State() != CellMatcher::Status::Ready)
                continue; // beyond Shift-JIS: nothing to compare
            // Canonical() takes raw bytes, so the query must be in the encoding of the cells. The
            // check above has already passed over queries that code page 932 can't hold.
            const QByteArray queryBytes = encoding == Utf8 ? U8(query) : Sj(query);
            const std::vector<uint32_t> wanted =
                CellMatcher::Canonical(View(queryBytes), options, textEncoding);
            for (const QByteArray& cell : cells) {
                const std::vector<uint32_t> text =
                    CellMatcher::Canonical(View(cell), options, textEncoding);
                // The sequences hold characters instead of bytes, so a hit can't begin in the
                // middle of one.
                const bool expected = std::search(text.begin(), text.end(), wanted.begin(),
                                                  wanted.end()) != text.end();
                // The first difference ends the test for this encoding. The cell is shown in hex
                // because its bytes may not form readable text, and the options are shown as the
                // number 0 to 3.
                if (matcher.Matches(View(cell)) != expected)
                    QFAIL(qPrintable(QStringLiteral("cell %1, query %2, options %3")
                                         .arg(QString::fromLatin1(cell.toHex(' ')), query)
                                         .arg(distinct)));
                // Counts pairs of matcher and cell, so one cell can add to it many times.
                matched += expected ? 1 : 0;
            }
        }
    }
    // The cases were not all misses.
    QVERIFY(matched > 1000);
}

// A search may be run in slices: Step() returns false while rows are left, and the next call goes
// on from there with the position and the count kept.
void FindMatchTest::stepsEndAtTheDeadlineAndGoOn() {
    // One hit among 3000 rows, close to the end, so that many rows have to be read before it turns
    // up. Item 2990 becomes row 2991, since the data starts at row 1.
    Bytes cells;
    for (int i = 0; i < 3000; ++i)
        cells << "" << (i == 2990 ? Sj("会議") : QByteArray("x")) << "";
    const CellTable log = Log(cells);
    CellSearch search(CellMatcher(QStringLiteral("会議"), {}, TextEncoding::Cp932), 1, 1,
                      CellSearch::Direction::Forward);
    // A deadline already past still reads a first batch of rows, and stops there.
    QVERIFY(!search.Step(log, CellSearch::Clock::now()));
    // This holds only while the first batch is smaller than the 3000 rows; a larger batch would
    // need a longer log here.
    QVERIFY(!search.Done());
    // The deadline is past by the time each call looks at it, so the loop ends only because a step
    // reads some rows even then.
    while (!search.Step(log, CellSearch::Clock::now())) {
    }
    const FindResult result = search.Result();
    QVERIFY(result.found);
    QCOMPARE(QPoint(result.col, result.row), QPoint(1, 2991));
    // The total is gathered over all the steps, and the hit must be counted once.
    QCOMPARE(result.count, 1);
}

// No application object is created, so tests added here can't rely on one. The moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_APPLESS_MAIN(FindMatchTest)
#include "tst_findmatch.moc"
