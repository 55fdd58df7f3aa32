// A log's texts carried between Shift-JIS and UTF-8: the bytes each conversion gives,
// what it replaces and how that is counted and named, and a grid read through it.

#include "platform/grid/CellTable.h"
#include "storage/LogLine.h"
#include "storage/Transcode.h"

#include <QRandomGenerator>
#include <QTest>

using transcode::Convert;
using transcode::NoteReplaced;
using transcode::Replaced;

namespace {
// The size is passed along, so a zero byte inside the text would be kept and not end the copy. As
// byte arrays, texts that differ are shown by QCOMPARE as bytes, whatever encoding they are in.
QByteArray Bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
} // namespace

// Qt Test runs each private slot as a test, except that a slot named with _data fills the table of
// rows for the slot it is named after. The pair is matched by name alone, so both must be renamed
// together.
class TranscodeTest : public QObject {
    Q_OBJECT
private slots:
    void convert_data();
    void convert();
    void replacedNamed();
    void manyAsOneByOne_data();
    void manyAsOneByOne();
    void manyAsOneByOneOnAnyBytes();
    void gridReadInTheOther();
};

// Column names and types must match the QFETCH lines in convert(). Bytes are written as escapes so
// that the expected values do not hang on the encoding of this source.
void TranscodeTest::convert_data() {
    QTest::addColumn<bool>("toUtf8");
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("replaced");

    QTest::newRow("sjis: ASCII") << true << QByteArray("Call 12, \"x\"")
                                 << QByteArray("Call 12, \"x\"") << 0;
    // Two bytes become three for each character: 89 EF is U+4F1A, written E4 BC 9A, and 8B 63 is
    // U+8B70, written E8 AD B0.
    QTest::newRow("sjis: 会議") << true << QByteArray("\x89\xEF\x8B\x63")
                                << QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0") << 0;
    // Half-width katakana take a single byte. B6 gives U+FF76 and DE, the voicing mark, gives
    // U+FF9E; the two stay separate and are not composed into one character.
    QTest::newRow("sjis: half-width katakana ｶﾞ")
        << true << QByteArray("\xB6\xDE") << QByteArray("\xEF\xBD\xB6\xEF\xBE\x9E") << 0;
    // Seven characters go in the forms Linux input methods type, not in those Windows'
    // table reads them as (U+FF5E, U+FF0D, U+2225, U+2015, U+FFE0, U+FFE1, U+FFE2).
    QTest::newRow("sjis: wave dash as U+301C")
        << true << QByteArray("10\x81\x60") << QByteArray("10\xE3\x80\x9C") << 0;
    QTest::newRow("sjis: minus sign as U+2212")
        << true << QByteArray("\x81\x7C") << QByteArray("\xE2\x88\x92") << 0;
    QTest::newRow("sjis: double vertical line as U+2016")
        << true << QByteArray("\x81\x61") << QByteArray("\xE2\x80\x96") << 0;
    // The trail byte 5C is also the ASCII backslash, so this row fails if the pair is ever read
    // byte by byte.
    QTest::newRow("sjis: em dash as U+2014")
        << true << QByteArray("\x81\x5C") << QByteArray("\xE2\x80\x94") << 0;
    QTest::newRow("sjis: cent, pound and not signs as U+00A2, U+00A3, U+00AC")
        << true << QByteArray("\x81\x91\x81\x92\x81\xCA") << QByteArray("\xC2\xA2\xC2\xA3\xC2\xAC")
        << 0;
    // Their neighbours in the table stay as they are.
    QTest::newRow("sjis: plus, hyphen and vertical line beside them unchanged")
        << true << QByteArray("\x81\x7B\x81\x5D\x81\x62")
        << QByteArray("\xEF\xBC\x8B\xE2\x80\x90\xEF\xBD\x9C") << 0;
    // The last 81 has no trail byte and becomes U+FFFD (EF BF BD), counted once; the character
    // before it is untouched.
    QTest::newRow("sjis: a lone lead byte at the end")
        << true << QByteArray("\x89\xEF\x81") << QByteArray("\xE4\xBC\x9A\xEF\xBF\xBD") << 1;
    // Only the lead byte is replaced. The LF after it survives, so a broken character cannot
    // swallow a line end. The literals are split because a hex escape runs on through every hex
    // digit, and "\x0Aa" would be read as one escape.
    QTest::newRow("sjis: a lead byte before a byte no character continues with")
        << true
        << QByteArray("\x81\x0A"
                      "a")
        << QByteArray("\xEF\xBF\xBD\x0A"
                      "a")
        << 1;
    QTest::newRow("utf8: ASCII") << false << QByteArray("plain") << QByteArray("plain") << 0;
    QTest::newRow("utf8: 会議") << false << QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0")
                                << QByteArray("\x89\xEF\x8B\x63") << 0;
    QTest::newRow("utf8: wave dash as Linux input writes it")
        << false << QByteArray("\xE3\x80\x9C") << QByteArray("\x81\x60") << 0;
    // This form does not survive a round trip: U+FF5E goes to 81 60, which comes back as U+301C by
    // the row further up.
    QTest::newRow("utf8: wave dash in Windows' form")
        << false << QByteArray("\xEF\xBD\x9E") << QByteArray("\x81\x60") << 0;
    QTest::newRow("utf8: minus sign in either form")
        << false << QByteArray("\xE2\x88\x92\xEF\xBC\x8D") << QByteArray("\x81\x7C\x81\x7C") << 0;
    // Counting is by character, not by byte or UTF-16 unit: the two four-byte characters each give
    // one 81 AC, so with the heart the count is 3, while 89 EF in between converts.
    QTest::newRow("utf8: ♥ 会 😀 𠮷 — each lacking one a geta mark")
        << false << QByteArray("\xE2\x99\xA5\xE4\xBC\x9A\xF0\x9F\x98\x80\xF0\xA0\xAE\xB7")
        << QByteArray("\x81\xAC\x89\xEF\x81\xAC\x81\xAC") << 3;
    // A byte that cannot be decoded ends as the same geta mark as a character the target lacks,
    // and counts the same way.
    QTest::newRow("utf8: bytes that are not UTF-8") << false
                                                    << QByteArray("a\xFF"
                                                                  "b")
                                                    << QByteArray("a\x81\xAC"
                                                                  "b")
                                                    << 1;
}

void TranscodeTest::convert() {
    QFETCH(bool, toUtf8);
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, replaced);
    const TextEncoding source = toUtf8 ? TextEncoding::Cp932 : TextEncoding::Utf8;
    const TextEncoding target = toUtf8 ? TextEncoding::Utf8 : TextEncoding::Cp932;
    // The view borrows the bytes of from, which must stay unchanged while text is in use.
    const std::string_view text(from.constData(), static_cast<size_t>(from.size()));
    QCOMPARE(Bytes(Convert(text, source, target)), to);
    Replaced counted;
    NoteReplaced(text, source, target, counted);
    // QCOMPARE needs both sides to have the same type, hence the cast from the column's int.
    QCOMPARE(counted.count, int64_t(replaced));
    // Into the same encoding nothing changes, whatever the bytes.
    QCOMPARE(Bytes(Convert(text, source, source)), from);
    Replaced none;
    NoteReplaced(text, source, source, none);
    QVERIFY(!none.Any());
}

void TranscodeTest::replacedNamed() {
    // Named once each, in order, five at most; the count takes every one.
    Replaced replaced;
    // One Replaced gathers over all five calls: the heart twice, then é and ß with a plain "a"
    // between, then © and 😀, which makes 6. The last text converts and adds nothing.
    for (const char* text : {"\xE2\x99\xA5\xE2\x99\xA5",
                             "\xC3\xA9"
                             "a\xC3\x9F",
                             "\xC2\xA9", "\xF0\x9F\x98\x80", "\xE4\xBC\x9A"})
        NoteReplaced(text, TextEncoding::Utf8, TextEncoding::Cp932, replaced);
    QCOMPARE(replaced.count, int64_t(6));
    QCOMPARE(replaced.characters,
             QStringList({QStringLiteral("♥"), QStringLiteral("é"), QStringLiteral("ß"),
                          QStringLiteral("©"), QStringLiteral("😀")}));
    // Five names fill the list, but more stays false until a further character has to be left out.
    QVERIFY(!replaced.more);
    // A sixth different character: the count rises to 7, the list stays at five, and more now
    // tells that a name is missing.
    NoteReplaced("\xF0\xA0\xAE\xB7", TextEncoding::Utf8, TextEncoding::Cp932, replaced);
    QCOMPARE(replaced.count, int64_t(7));
    QCOMPARE(replaced.characters.size(), 5);
    QVERIFY(replaced.more);
}

// Each row's two lists run in parallel: the text at an index in from must give the one at the same
// index in to, empty texts included.
void TranscodeTest::manyAsOneByOne_data() {
    QTest::addColumn<bool>("toUtf8");
    QTest::addColumn<QByteArrayList>("from");
    QTest::addColumn<QByteArrayList>("to");
    QTest::addColumn<int>("replaced");
    QTest::newRow("sjis") << true << QByteArrayList{"\x89\xEF", "", "x", "\x8B\x63 \xB6"}
                          << QByteArrayList{"\xE4\xBC\x9A", "", "x", "\xE8\xAD\xB0 \xEF\xBD\xB6"}
                          << 0;
    // A lead byte ending one text never takes the next one's first byte.
    QTest::newRow("sjis: a lone lead byte ending a text")
        << true << QByteArrayList{"\x89", "\x40", "\x89\xEF"}
        << QByteArrayList{"\xEF\xBF\xBD", "@", "\xE4\xBC\x9A"} << 1;
    // An LF inside a text must not be taken for the border between two texts: two go in and two
    // come out.
    QTest::newRow("sjis: a text holding LF")
        << true << QByteArrayList{"\x89\xEF\n\x8B\x63", "\x89\xEF"}
        << QByteArrayList{"\xE4\xBC\x9A\n\xE8\xAD\xB0", "\xE4\xBC\x9A"} << 0;
    // A whole block in one conversion takes the same forms as a text alone.
    QTest::newRow("sjis: wave dash and minus sign")
        << true << QByteArrayList{"\x81\x60", "x", "\x81\x7C\x89\xEF"}
        << QByteArrayList{"\xE3\x80\x9C", "x", "\xE2\x88\x92\xE4\xBC\x9A"} << 0;
    QTest::newRow("utf8") << false << QByteArrayList{"\xE4\xBC\x9A", "a b", ""}
                          << QByteArrayList{"\x89\xEF", "a b", ""} << 0;
    // Each byte of a cut sequence is replaced on its own, as UTF-8 decoding counts it.
    QTest::newRow("utf8: a sequence cut off at a text's end, a character lacking")
        << false << QByteArrayList{"\xE4\xBC", "\x9A", "\xE2\x99\xA5"}
        << QByteArrayList{"\x81\xAC\x81\xAC", "\x81\xAC", "\x81\xAC"} << 4;
}

void TranscodeTest::manyAsOneByOne() {
    QFETCH(bool, toUtf8);
    QFETCH(QByteArrayList, from);
    QFETCH(QByteArrayList, to);
    QFETCH(int, replaced);
    const TextEncoding source = toUtf8 ? TextEncoding::Cp932 : TextEncoding::Utf8;
    const TextEncoding target = toUtf8 ? TextEncoding::Utf8 : TextEncoding::Cp932;
    // The views point into the arrays held by from, so that list must not change before
    // ConvertMany returns.
    std::vector<std::string_view> texts;
    for (const QByteArray& text : from)
        texts.emplace_back(text.constData(), static_cast<size_t>(text.size()));
    std::vector<std::string> out;
    Replaced counted;
    transcode::ConvertMany(texts.data(), texts.size(), source, target, out, &counted);
    QByteArrayList converted;
    for (const std::string& text : out)
        converted << Bytes(text);
    // Comparing whole lists also checks how many texts came back and in what order.
    QCOMPARE(converted, to);
    // Replacements add up over the block. In the row with the cut sequence, E4 BC gives two, the
    // lone 9A one and the heart one, so 4; joined across the border, E4 BC 9A would have been a
    // valid character.
    QCOMPARE(counted.count, int64_t(replaced));
}

void TranscodeTest::manyAsOneByOneOnAnyBytes() {
    // Texts of bytes drawn mostly from those that make or break characters in either
    // encoding (lead and trail bytes, UTF-8's sequences, LF), in blocks of every size:
    // the block's conversion is each text's, whatever it holds.
    const char pool[] = "a \n\x81\x89\xEF\x8B\x63\x40\xB6\xE4\xBC\x9A\xF0\x9F\x98\x80\xE2\x99\xA5"
                        "\xFF\x80\xA0\xFC\x1A\x7F\x5C";
    // The fixed seed draws the same texts on every run, so a failure can be repeated.
    QRandomGenerator random(26);
    for (int round = 0; round < 400; ++round) {
        // The upper bound is exclusive: blocks hold 1 to 39 texts, and below each text has 0 to 11
        // bytes, so empty texts turn up too.
        std::vector<std::string> texts(random.bounded(1, 40));
        for (std::string& text : texts) {
            text.resize(random.bounded(0, 12));
            for (char& c : text)
                c = pool[random.bounded(int(sizeof pool - 1))];
        }
        // Views are taken only once the texts are filled, since resizing a string may move its
        // bytes.
        const std::vector<std::string_view> views(texts.begin(), texts.end());
        for (const bool toUtf8 : {true, false}) {
            const TextEncoding source = toUtf8 ? TextEncoding::Cp932 : TextEncoding::Utf8;
            const TextEncoding target = toUtf8 ? TextEncoding::Utf8 : TextEncoding::Cp932;
            std::vector<std::string> many;
            Replaced inMany;
            transcode::ConvertMany(views.data(), views.size(), source, target, many, &inMany);
            Replaced oneByOne;
            for (size_t i = 0; i < views.size(); ++i) {
                // The single-text conversion serves as the reference here, so this test shows that
                // the two ways agree, while the fixed rows above pin down the bytes themselves.
                QCOMPARE(Bytes(many[i]), Bytes(Convert(views[i], source, target)));
                NoteReplaced(views[i], source, target, oneByOne);
            }
            QCOMPARE(inMany.count, oneByOne.count);
        }
    }
}

void TranscodeTest::gridReadInTheOther() {
    // The line of a row read through the other encoding; the blank a save puts into an
    // empty cell reaches the grid itself.
    CellTable table(3, 2);
    // The column comes first and the row second. Column 2 of row 1 is left unset on purpose, to be
    // the empty cell.
    table.SetCell(0, 1, "2001/05/12 9:05:33");
    table.SetCell(1, 1, "\x89\xEF\x8B\x63");
    transcode::TranscodedCells cells(table, TextEncoding::Cp932, TextEncoding::Utf8);
    // This call must come before the checks on the table, because building the line is what puts
    // the blank into the empty cell.
    QCOMPARE(Bytes(RowToLine(cells, 1)),
             QByteArray("\"2001/05/12 9:05:33\",\xE4\xBC\x9A\xE8\xAD\xB0,\" \""));
    // Conversion happens on reading only: the grid still holds its Shift-JIS bytes.
    QCOMPARE(Bytes(std::string(table.Cell(1, 1))), QByteArray("\x89\xEF\x8B\x63"));
    QCOMPARE(Bytes(std::string(table.Cell(2, 1))), QByteArray(" "));
}

// The .moc include below is needed because a Q_OBJECT class is defined in a .cpp; it supplies the
// meta-object code through which the slots are found.
QTEST_MAIN(TranscodeTest)
#include "tst_transcode.moc"
