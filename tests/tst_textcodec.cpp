// The codec every edge of the program goes through: a log's bytes to text and back in
// Shift-JIS and in UTF-8, with bytes that are no character shown as a mark and stepped
// over one by one, and the columns a text takes on screen for lining texts up.

#include "platform/text/Cp932.h"
#include "platform/text/TextCodec.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

// Checks the textcodec functions from tables: a _data slot lays out rows of bytes, text and
// expected results, and the slot of the same name pulls one row apart with QFETCH, calls the codec
// and compares. Bytes sit in QByteArray, go into the codec as string views and come back as
// std::string, so two small helpers convert at that border. One check has no table and instead
// walks the double-byte codes of cp932, tying that module's tables to the column widths of UTF-8.
// The metatype declared here lets TextEncoding be a column type of these tables.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

constexpr TextEncoding kSjis = TextEncoding::Cp932;
constexpr TextEncoding kUtf8 = TextEncoding::Utf8;

// The view borrows the array's buffer, so the array must outlive it. The length is passed along,
// so a zero byte inside would not end the text early.
std::string_view View(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Copies by length into an array of its own, so a temporary string may be passed in. QCOMPARE then
// has the same type on both sides and prints the bytes when they differ.
QByteArray Q(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

// QTest pairs the slots by name: one ending in _data runs first, and its partner then runs once
// for each row. Columns are looked up by name and type too, so a QFETCH has to match its addColumn
// in both.
class TextCodecTest : public QObject {
    Q_OBJECT
private slots:
    void decodes_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("UTF-8 kanji")
            << kUtf8 << QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0") << u"会議"_s;
        QTest::newRow("UTF-8 heart") << kUtf8 << QByteArray("\xE2\x99\xA5") << u"♥"_s;
        QTest::newRow("UTF-8 emoji") << kUtf8 << QByteArray("\xF0\x9F\x98\x80") << u"\U0001F600"_s;
        QTest::newRow("UTF-8 kanji beyond the BMP")
            << kUtf8 << QByteArray("\xF0\xA0\xAE\xB7") << u"\U00020BB7"_s;
        QTest::newRow("UTF-8 half-width katakana with a sound mark")
            << kUtf8 << QByteArray("\xEF\xBD\xB6\xEF\xBE\x9E") << u"ｶﾞ"_s;
        QTest::newRow("UTF-8 ASCII") << kUtf8 << QByteArray("Call Bob, 3") << u"Call Bob, 3"_s;
        // The literal is cut in two before the "a" because a hex escape takes in every hex digit
        // that follows; in one piece, \xBFa would be read as a single number.
        QTest::newRow("UTF-8 mark of its own inside a cell") << kUtf8
                                                             << QByteArray("\xEF\xBB\xBF"
                                                                           "a")
                                                             << u"\uFEFFa"_s;
        // These three bytes are valid UTF-8 for U+FFFD itself, so the decoded text alone cannot
        // tell them from a byte that was refused.
        QTest::newRow("UTF-8 replacement mark as a character")
            << kUtf8 << QByteArray("\xEF\xBF\xBD") << u"\uFFFD"_s;
        // Each byte that starts no character is one mark; what follows keeps its meaning.
        QTest::newRow("UTF-8 invalid byte") << kUtf8
                                            << QByteArray("a\xFF"
                                                          "b")
                                            << u"a\uFFFDb"_s;
        // E4 announces three bytes and BC continues it, but the comma does not. Each of the two
        // bytes gets a mark, not one for the cut sequence as a whole, and the comma survives as a
        // separator.
        QTest::newRow("UTF-8 cut sequence before a comma")
            << kUtf8 << QByteArray("\xE4\xBC,x") << u"\uFFFD\uFFFD,x"_s;
        QTest::newRow("UTF-8 stray continuation byte")
            << kUtf8 << QByteArray("\x80\xE4\xBC\x9A") << u"\uFFFD会"_s;
        // C0 AF would work out to 0x2F, the slash, which UTF-8 must write in one byte. The longer
        // form is refused, so no slash appears in the text.
        QTest::newRow("UTF-8 overlong slash")
            << kUtf8 << QByteArray("\xC0\xAF") << u"\uFFFD\uFFFD"_s;
        // The bits give 0xD800, a surrogate, which has no place in UTF-8 even though the byte
        // pattern is well formed.
        QTest::newRow("UTF-8 encoded surrogate")
            << kUtf8 << QByteArray("\xED\xA0\x80") << u"\uFFFD\uFFFD\uFFFD"_s;
        // The bits give 0x110000, one past the last code point, so all four bytes are marked.
        QTest::newRow("UTF-8 past U+10FFFF")
            << kUtf8 << QByteArray("\xF4\x90\x80\x80") << u"\uFFFD\uFFFD\uFFFD\uFFFD"_s;
        // 89 can only continue a character, and EF 8B lacks its third byte because 63 is plain
        // ASCII. That leaves three marks and then the letter c.
        QTest::newRow("UTF-8 Shift-JIS bytes")
            << kUtf8 << QByteArray("\x89\xEF\x8B\x63") << u"\uFFFD\uFFFD\uFFFDc"_s;
        QTest::newRow("Shift-JIS kanji") << kSjis << QByteArray("\x89\xEF\x8B\x63") << u"会議"_s;
        QTest::newRow("Shift-JIS half-width katakana")
            << kSjis << QByteArray("\xB6\xDE") << u"ｶﾞ"_s;
        // 85 and 40 form a pair by their ranges but hold no character. The pair gets one mark,
        // unlike the byte by byte marks of UTF-8, and the z after it is untouched.
        QTest::newRow("Shift-JIS invalid pair")
            << kSjis << QByteArray("a\x85\x40z") << u"a\uFFFDz"_s;
        // The expected text is a null QString; it compares equal to an empty one, so this row does
        // not tell the two apart.
        QTest::newRow("empty") << kUtf8 << QByteArray() << QString();
    }
    void decodes() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(textcodec::ToUnicode(View(bytes), encoding), text);
    }

    // Where held is false the bytes column is only a filler, since the test skips that comparison.
    void encodes_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-8 kanji")
            << kUtf8 << u"会議"_s << true << QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0");
        QTest::newRow("UTF-8 heart") << kUtf8 << u"♥"_s << true << QByteArray("\xE2\x99\xA5");
        QTest::newRow("UTF-8 emoji")
            << kUtf8 << u"\U0001F600"_s << true << QByteArray("\xF0\x9F\x98\x80");
        QTest::newRow("UTF-8 kanji beyond the BMP")
            << kUtf8 << u"\U00020BB7"_s << true << QByteArray("\xF0\xA0\xAE\xB7");
        QTest::newRow("UTF-8 half-width katakana")
            << kUtf8 << u"ｶﾞ"_s << true << QByteArray("\xEF\xBD\xB6\xEF\xBE\x9E");
        // U+301C keeps its own code in UTF-8; it is not swapped for the look-alike U+FF5E, which
        // would be EF BD 9E.
        QTest::newRow("UTF-8 wave dash as Linux writes it")
            << kUtf8 << u"\u301C"_s << true << QByteArray("\xE3\x80\x9C");
        QTest::newRow("UTF-8 replacement mark")
            << kUtf8 << u"\uFFFD"_s << true << QByteArray("\xEF\xBF\xBD");
        QTest::newRow("UTF-8 control bytes as they are")
            << kUtf8 << u"a\x1a\x7f"_s << true << QByteArray("a\x1a\x7f");
        QTest::newRow("UTF-8 lone high surrogate")
            << kUtf8 << QString(QChar(0xD83D)) << false << QByteArray();
        // One unpaired surrogate refuses the whole text, even though the "a" before it could be
        // encoded.
        QTest::newRow("UTF-8 lone low surrogate")
            << kUtf8 << u"a"_s + QChar(0xDE00) << false << QByteArray();
        QTest::newRow("Shift-JIS kanji")
            << kSjis << u"会議"_s << true << QByteArray("\x89\xEF\x8B\x63");
        // A character the encoding lacks gives no value at all. Putting a '?' in its place is what
        // Recode does, checked further down.
        QTest::newRow("Shift-JIS has no heart") << kSjis << u"♥"_s << false << QByteArray();
        QTest::newRow("Shift-JIS has no emoji")
            << kSjis << u"\U0001F600"_s << false << QByteArray();
        QTest::newRow("Shift-JIS has no 𠮷") << kSjis << u"\U00020BB7"_s << false << QByteArray();
    }
    void encodes() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        QFETCH(bool, held);
        QFETCH(QByteArray, bytes);
        const std::optional<std::string> encoded = textcodec::FromUnicode(text, encoding);
        // QCOMPARE leaves the slot when it fails, so the optional is dereferenced below only when
        // it really holds a value.
        QCOMPARE(encoded.has_value(), held);
        if (held)
            QCOMPARE(Q(*encoded), bytes);
    }

    // The column leftOut lists the dropped characters in the order they stand in the text, one
    // entry each; an emoji is one entry although it takes two UTF-16 units.
    void storable_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QStringList>("leftOut");
        QTest::newRow("UTF-8 keeps every character")
            << kUtf8 << u"♥\U0001F600\U00020BB7ß"_s << u"♥\U0001F600\U00020BB7ß"_s << QStringList();
        QTest::newRow("UTF-8 leaves out a lone surrogate")
            << kUtf8 << u"a"_s + QChar(0xD83D) + u"b"_s << u"ab"_s
            << QStringList{QString(QChar(0xD83D))};
        QTest::newRow("Shift-JIS leaves out what it lacks")
            << kSjis << u"会♥議\U0001F600"_s << u"会議"_s << QStringList{u"♥"_s, u"\U0001F600"_s};
    }
    void storable() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QStringList, leftOut);
        // Storable fills this list while it runs, so it must start empty and be compared only
        // after the call in the next line.
        QStringList named;
        QCOMPARE(textcodec::Storable(text, encoding, named), kept);
        QCOMPARE(named, leftOut);
    }

    void charLength_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("lengths"); // of each character from the start on
        QTest::newRow("UTF-8 letters, kanji, emoji")
            << kUtf8 << QByteArray("a\xE4\xBC\x9A\xF0\x9F\x98\x80\xC3\x9F")
            << QList<int>{1, 3, 4, 2};
        QTest::newRow("UTF-8 invalid bytes one by one")
            << kUtf8 << QByteArray("\xE4\xBC,\x80\xFF") << QList<int>{1, 1, 1, 1, 1};
        // F0 announces four bytes and the text ends after three. Each byte then counts as one, so
        // a step cannot run past the end.
        QTest::newRow("UTF-8 sequence cut at the end")
            << kUtf8 << QByteArray("\xF0\x9F\x98") << QList<int>{1, 1, 1};
        // 89 EF is a pair, and B6 is a katakana in a single byte. 81 could lead a pair, but the
        // comma, 0x2C, lies below the trail bytes, which start at 0x40, so both count as one.
        QTest::newRow("Shift-JIS pairs and single bytes") << kSjis
                                                          << QByteArray("\x89\xEF"
                                                                        "a\xB6\x81,")
                                                          << QList<int>{2, 1, 1, 1, 1};
    }
    void charLength() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, lengths);
        QList<int> stepped;
        // Each step starts where the last character ended, as a caller walking a text would. The
        // loop ends only because every length is at least one; a zero would hang it.
        for (size_t i = 0; i < static_cast<size_t>(bytes.size());) {
            const size_t length = textcodec::CharLength(View(bytes), i, encoding);
            stepped << static_cast<int>(length);
            i += length;
        }
        QCOMPARE(stepped, lengths);
    }

    void displayColumns_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("columns");
        QTest::newRow("UTF-8 kanji") << kUtf8 << QByteArray("\xE4\xBC\x9A\xE8\xAD\xB0") << 4;
        QTest::newRow("UTF-8 half-width katakana") << kUtf8 << QByteArray("\xEF\xBD\xB6") << 1;
        QTest::newRow("UTF-8 letter") << kUtf8 << QByteArray("a") << 1;
        QTest::newRow("UTF-8 emoji") << kUtf8 << QByteArray("\xF0\x9F\x98\x80") << 2;
        QTest::newRow("UTF-8 kanji beyond the BMP") << kUtf8 << QByteArray("\xF0\xA0\xAE\xB7") << 2;
        QTest::newRow("UTF-8 full-width letter") << kUtf8 << QByteArray("\xEF\xBC\xA1") << 2;
        QTest::newRow("UTF-8 ideographic space") << kUtf8 << QByteArray("\xE3\x80\x80") << 2;
        QTest::newRow("UTF-8 combining acute after e") << kUtf8 << QByteArray("e\xCC\x81") << 1;
        // The base character brings two columns and the mark adds none.
        QTest::newRow("UTF-8 combining voiced mark after ka")
            << kUtf8 << QByteArray("\xE3\x81\x8B\xE3\x82\x99") << 2;
        QTest::newRow("UTF-8 zero width space") << kUtf8 << QByteArray("\xE2\x80\x8B") << 0;
        // East Asian width A counts as wide, as a Japanese font and a terminal set for
        // Japanese draw it.
        QTest::newRow("UTF-8 heart, ambiguous, not Shift-JIS")
            << kUtf8 << QByteArray("\xE2\x99\xA5") << 2;
        QTest::newRow("UTF-8 Latin letter, ambiguous") << kUtf8 << QByteArray("\xC3\x9F") << 2;
        QTest::newRow("UTF-8 Latin letter, neutral") << kUtf8 << QByteArray("\xC3\xA7") << 1;
        // Full width in a Japanese font, as Shift-JIS stores them in two bytes.
        QTest::newRow("UTF-8 Greek alpha") << kUtf8 << QByteArray("\xCE\xB1") << 2;
        QTest::newRow("UTF-8 white circle") << kUtf8 << QByteArray("\xE2\x97\x8B") << 2;
        QTest::newRow("UTF-8 circled one") << kUtf8 << QByteArray("\xE2\x91\xA0") << 2;
        // E4 and BC are refused and take one column each, as wide as the comma, so 1 + 1 + 1 = 3.
        QTest::newRow("UTF-8 invalid bytes one column each")
            << kUtf8 << QByteArray("\xE4\xBC,") << 3;
        // Two letters, a kanji and an emoji: 2 + 2 + 2 = 6, from nine bytes.
        QTest::newRow("UTF-8 mixed") << kUtf8 << QByteArray("ab\xE4\xBC\x9A\xF0\x9F\x98\x80") << 6;
        QTest::newRow("Shift-JIS kanji") << kSjis << QByteArray("\x89\xEF\x8B\x63") << 4;
        QTest::newRow("Shift-JIS half-width katakana") << kSjis << QByteArray("\xB6") << 1;
        QTest::newRow("Shift-JIS letter") << kSjis << QByteArray("a") << 1;
        QTest::newRow("empty") << kUtf8 << QByteArray() << 0;
    }
    void displayColumns() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(int, columns);
        QCOMPARE(textcodec::DisplayColumns(View(bytes), encoding), size_t(columns));
    }

    // A log holding only what Shift-JIS holds lines up alike in either encoding: every
    // double-byte character of the code page is two columns in UTF-8 too.
    void everyDoubleByteCharacterTwoColumnsInUtf8() {
        // Collects every character that fails, so one run names them all instead of stopping at
        // the first.
        QStringList narrow;
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!cp932::IsLeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!cp932::IsTrailByte(static_cast<unsigned char>(trail)))
                    continue;
                const char pair[] = {static_cast<char>(lead), static_cast<char>(trail)};
                const QString c = cp932::ToUnicode(std::string_view(pair, 2));
                // The size is tested before at(0), which needs at least one unit. Codes that
                // decode to the mark, to more than one unit or to ASCII are passed over.
                if (c == u"\uFFFD"_s || c.size() != 1 || c.at(0).unicode() < 0x80)
                    continue; // a code with no character
                const std::string utf8 = *textcodec::FromUnicode(c, kUtf8);
                if (textcodec::DisplayColumns(utf8, kUtf8) != 2)
                    narrow << c;
            }
        }
        QCOMPARE(narrow, QStringList());
    }

    void recodes_data() {
        QTest::addColumn<TextEncoding>("from");
        QTest::addColumn<TextEncoding>("to");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("recoded");
        QTest::newRow("ASCII stamp as it is") << kSjis << kUtf8 << QByteArray("2026/12/16 9:05:33")
                                              << QByteArray("2026/12/16 9:05:33");
        QTest::newRow("Shift-JIS morning marker to UTF-8")
            << kSjis << kUtf8 << QByteArray("9:05:33 \x8C\xDF\x91\x4F")
            << QByteArray("9:05:33 \xE5\x8D\x88\xE5\x89\x8D");
        // Each character Shift-JIS lacks becomes a single '?', whatever its length: the heart's
        // three bytes and the emoji's four give two marks in all.
        QTest::newRow("UTF-8 to Shift-JIS, a heart as '?'")
            << kUtf8 << kSjis << QByteArray("\xE4\xBC\x9A\xE2\x99\xA5\xF0\x9F\x98\x80")
            << QByteArray("\x89\xEF??");
        // FF and a lone E4 are no valid UTF-8. They come through unchanged because equal encodings
        // skip the decoding, which would turn each into U+FFFD.
        QTest::newRow("same encoding, bytes as they are")
            << kUtf8 << kUtf8 << QByteArray("\xFF\xE4") << QByteArray("\xFF\xE4");
    }
    void recodes() {
        QFETCH(TextEncoding, from);
        QFETCH(TextEncoding, to);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, recoded);
        QCOMPARE(Q(textcodec::Recode(View(bytes), from, to)), recoded);
    }
};

// The class with Q_OBJECT stands in a .cpp, so its moc output has to be included after it; without
// that its meta-object code would be missing at link time.
QTEST_MAIN(TextCodecTest)
#include "tst_textcodec.moc"
