// Word-wrapped cell text: where lines break (in Shift-JIS and in UTF-8 logs, never
// inside a character), that '&' is drawn as it is, that the text stays inside its box,
// and that a huge cell is decoded only as far as it shows.

#include "platform/text/DrawText.h"
#include "platform/text/TextCodec.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

// Checks a word-wrapping text drawer in two ways. Some tests compare break results as plain data:
// the strings from WordBreakLines and the bytes kept by LinePrefix. The others paint into small
// images in memory and compare pixels, setting the call that takes raw bytes against the one that
// takes already decoded text. Both ways measure and paint with one fixed font, so box widths taken
// from sample strings agree with what the drawer measures. The declaration here lets an encoding
// be a column of the test tables.
Q_DECLARE_METATYPE(TextEncoding)

namespace {

constexpr TextEncoding kSjis = TextEncoding::Cp932;
constexpr TextEncoding kUtf8 = TextEncoding::Utf8;

// The size is given in pixels, so it does not depend on the screen's resolution. Qt needs its
// application object before fonts are used, so call this from inside a test, not from a global
// initializer.
QFont TestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

QImage Blank() {
    QImage image(100, 40, QImage::Format_RGB32);
    // A new QImage holds uninitialized memory; without the fill, image comparisons and dark pixel
    // counts would be random.
    image.fill(Qt::white);
    return image;
}

void Prepare(QPainter& painter) {
    painter.setFont(TestFont());
    painter.setPen(Qt::black);
}

QImage Render(const QString& text, const QRect& rect, TextEncoding encoding = kSjis) {
    QImage image = Blank();
    QPainter painter(&image);
    Prepare(painter);
    DrawTextWordBreak(painter, rect, text, encoding);
    return image;
}

// The same for a cell's bytes; decoded tells how many of them were decoded.
QImage RenderBytes(std::string_view bytes, const QRect& rect, size_t& decoded,
                   TextEncoding encoding = kSjis) {
    QImage image = Blank();
    QPainter painter(&image);
    Prepare(painter);
    decoded = DrawBytesWordBreak(painter, rect, bytes, encoding);
    return image;
}

std::string Repeat(std::string_view piece, size_t times) {
    std::string out;
    // Reserving the final size first keeps the 100 MB cells from being copied again and again as
    // they grow.
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        out.append(piece);
    return out;
}

// Counts pixels darker than mid-grey on one side of the rectangle's edge: inside it when outside
// is false, beyond it when outside is true. Faint antialiased edges of 128 or lighter are not
// counted.
int DarkPixels(const QImage& image, const QRect& inside, bool outside) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (inside.contains(x, y) == outside)
                continue;
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
        }
    }
    return count;
}

} // namespace

// Qt Test runs the private slots by name, and a slot called name_data fills the table for the slot
// called name, which then runs once per row. Renaming one of a pair without the other leaves the
// test without its rows.
class DrawTextTest : public QObject {
    Q_OBJECT
private slots:
    void lineBreaks_data();
    void lineBreaks();
    void ampersandsStay_data();
    void ampersandsStay();
    void stopsAfterMaxLines();
    void drawsInsideTheBoxOnly();
    void ampersandsDrawAsThemselves();
    void bytesDrawLikeTheWholeText_data();
    void bytesDrawLikeTheWholeText();
    void hugeCellDecodesWhatShows_data();
    void hugeCellDecodesWhatShows();
    void runLongerThanALookEndsTheDrawing();
    void linePrefixHoldsWhatOneLineShows_data();
    void linePrefixHoldsWhatOneLineShows();
};

void DrawTextTest::lineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf"); // the box is exactly as wide as this text
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("fits") << "ab cd"
                          << "ab cd" << QStringList{"ab cd"} << kSjis;
    QTest::newRow("breaks between words") << "aaa bbb ccc"
                                          << "aaa bbb" << QStringList{"aaa bbb", "ccc"} << kSjis;
    // The box is one letter short of "aaa bbb", so each word moves down whole.
    QTest::newRow("one word per line") << "aaa bbb ccc"
                                       << "aaa bb" << QStringList{"aaa", "bbb", "ccc"} << kSjis;
    QTest::newRow("blanks at a break are dropped") << "ab    cd"
                                                   << "ab" << QStringList{"ab", "cd"} << kSjis;
    QTest::newRow("leading blanks stay") << "  ab"
                                         << "  ab" << QStringList{"  ab"} << kSjis;
    // A word wider than the box is neither cut nor dropped: it takes a line of its own and runs
    // over the edge.
    QTest::newRow("long word is not broken") << "abcdefghij xy"
                                             << "abc" << QStringList{"abcdefghij", "xy"} << kSjis;
    // The box has room for all eight letters, so only the hard breaks part them. CR LF counts as
    // one break; taken as two it would add an empty line between "ab" and "cd".
    QTest::newRow("CR LF, CR and LF break")
        << "ab\r\ncd\ref\ngh"
        << "abcdefgh" << QStringList{"ab", "cd", "ef", "gh"} << kSjis;
    QTest::newRow("empty line between") << "ab\n\ncd"
                                        << "abcd" << QStringList{"ab", "", "cd"} << kSjis;
    // A break at the very end still opens a new line, which is empty.
    QTest::newRow("break at the end") << "ab\r\n"
                                      << "abcd" << QStringList{"ab", ""} << kSjis;
    QTest::newRow("Japanese breaks between characters")
        << "日本語の文章"
        << "日本語" << QStringList{"日本語", "の文章"} << kSjis;
    QTest::newRow("letters then Japanese") << "abc日本"
                                           << "abc日" << QStringList{"abc日", "本"} << kSjis;
    // Two letters of "abc" would still fit after the kanji, but the word moves down whole; the
    // break falls between kanji and letter.
    QTest::newRow("Japanese then a word") << "日本abc"
                                          << "日本ab" << QStringList{"日本", "abc"} << kSjis;
    QTest::newRow("half-width katakana join like letters")
        << "ｱｲｳ ｴｵ"
        << "ｱｲ" << QStringList{"ｱｲｳ", "ｴｵ"} << kSjis;
    // Blanks alone give one empty line, not an empty list, just as the empty text does in the next
    // row.
    QTest::newRow("only blanks") << "   "
                                 << "a" << QStringList{""} << kSjis;
    QTest::newRow("empty") << ""
                           << "a" << QStringList{""} << kSjis;
    // A character is never parted, in either encoding: an emoji is a surrogate pair, and
    // a combining mark stays with its letter even in a box narrower than any character.
    QTest::newRow("emoji kept whole in a narrow box")
        << "\U0001F600\U0001F600\U0001F600"
        << "\U0001F600" << QStringList{"\U0001F600", "\U0001F600", "\U0001F600"} << kUtf8;
    // The width of an empty string is 0, so nothing fits this box. A line must still take one
    // whole character, or wrapping would never move forward.
    QTest::newRow("emoji kept whole in a box narrower than one")
        << "\U0001F600\U0001F600"
        << "" << QStringList{"\U0001F600", "\U0001F600"} << kUtf8;
    // The text is already decoded here, so the encoding only selects the breaking rules; surrogate
    // pairs must hold together under either choice.
    QTest::newRow("emoji kept whole, Shift-JIS rules")
        << "\U0001F600\U0001F600"
        << "\U0001F600" << QStringList{"\U0001F600", "\U0001F600"} << kSjis;
    // The first kanji takes two UTF-16 units, so the first line is two characters but three units
    // long. Counting units as characters would break it in the wrong place.
    QTest::newRow("kanji beyond the BMP between kanji")
        << "\U00020BB7\u91CE\u5BB6"
        << "\U00020BB7\u91CE" << QStringList{"\U00020BB7\u91CE", "\u5BB6"} << kUtf8;
    QTest::newRow("UTF-8 Japanese breaks between characters")
        << "日本語の文章"
        << "日本語" << QStringList{"日本語", "の文章"} << kUtf8;
    QTest::newRow("UTF-8 half-width katakana join like letters")
        << "ｱｲｳ ｴｵ"
        << "ｱｲ" << QStringList{"ｱｲｳ", "ｴｵ"} << kUtf8;
    // At width 0 a break shows up wherever one is allowed, so an accented letter not treated as
    // part of a word would split "café".
    QTest::newRow("UTF-8 accented letters make words")
        << "café crème"
        << "" << QStringList{"café", "crème"} << kUtf8;
    QTest::newRow("UTF-8 combining mark stays with its letter")
        << "cafe\u0301 x"
        << "" << QStringList{"cafe\u0301", "x"} << kUtf8;
    // Two kana may be parted, but not a kana and the mark after it: four code points make two
    // lines of two.
    QTest::newRow("UTF-8 combining mark stays with its kana")
        << "\u304B\u3099\u304B\u3099"
        << "" << QStringList{"\u304B\u3099", "\u304B\u3099"} << kUtf8;
}

void DrawTextTest::lineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(QStringList, lines);
    QFETCH(TextEncoding, encoding);
    const QFontMetrics metrics(TestFont());
    // The box is exactly as wide as the sample, so a line whose width equals the box must count as
    // fitting. Passing -1 sets no limit on the number of lines.
    QCOMPARE(WordBreakLines(metrics, metrics.horizontalAdvance(widthOf), text, -1, encoding),
             lines);
}

void DrawTextTest::ampersandsStay_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("before a letter") << "&File";
    QTest::newRow("inside a word") << "R&D";
    QTest::newRow("two in a row") << "a&&b";
    QTest::newRow("at the end") << "ab&";
    QTest::newRow("alone between words") << "x & y";
    QTest::newRow("before Japanese") << "&日本";
    QTest::newRow("a meeting") << "R&D 会議 & AT&T";
}

void DrawTextTest::ampersandsStay() {
    QFETCH(QString, text);
    const QFontMetrics metrics(TestFont());
    // At 1000 pixels nothing wraps, so the text must come back as one unchanged line; a doubled or
    // dropped ampersand would show as a difference.
    QCOMPARE(WordBreakLines(metrics, 1000, text), QStringList{text});
}

void DrawTextTest::stopsAfterMaxLines() {
    const QFontMetrics metrics(TestFont());
    QCOMPARE(WordBreakLines(metrics, 1000, QStringLiteral("a\nb\nc\nd"), 2),
             (QStringList{"a", "b"}));
    // The limit also counts lines made by wrapping, not just hard breaks: four words at one per
    // line stop after the third.
    QCOMPARE(WordBreakLines(metrics, metrics.horizontalAdvance(QStringLiteral("aa")),
                            QStringLiteral("aa bb cc dd"), 3),
             (QStringList{"aa", "bb", "cc"}));
}

void DrawTextTest::drawsInsideTheBoxOnly() {
    // The box covers x 10 to 29 and y 8 to 21 of a 100 x 40 image. The white margin on every side
    // is where text running over would show up.
    const QRect box(10, 8, 20, 14);
    const QImage image = Render(QStringLiteral("WWWWWWWW WWWWWWWW WWWWWWWW"), box);
    // Without this check a drawer that painted nothing would pass the next one.
    QVERIFY(DarkPixels(image, box, false) > 0);
    QCOMPARE(DarkPixels(image, box, true), 0);
}

void DrawTextTest::ampersandsDrawAsThemselves() {
    // Drawn exactly as the plain text call draws the same characters, from the box's
    // top-left corner with no margin: no letter underlined, no ampersand dropped.
    const QString text = QStringLiteral("R&D 会議 & AT&T");
    const QRect wide(0, 0, 400, 40);
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QImage expected = image;
    {
        QPainter painter(&expected);
        Prepare(painter);
        // This overload takes the baseline, not the top, so moving down by the ascent puts the top
        // of the line at y = 0.
        painter.drawText(QPoint(0, QFontMetrics(TestFont()).ascent()), text);
    }
    {
        QPainter painter(&image);
        Prepare(painter);
        DrawTextWordBreak(painter, wide, text);
    }
    QCOMPARE(image, expected);
    // A lone ampersand draws something.
    const QRect box(0, 0, 60, 40);
    QVERIFY(DarkPixels(Render(QStringLiteral("&"), box), box, false) > 0);
}

void DrawTextTest::bytesDrawLikeTheWholeText_data() {
    QTest::addColumn<QByteArray>("bytes"); // a cell's bytes
    QTest::addColumn<TextEncoding>("encoding");
    const QByteArray word(5000, 'x');
    const QByteArray blanks(5000, ' ');
    QTest::newRow("long word, then a line") << (word + "\r\nnext") << kSjis;
    QTest::newRow("long word, then words") << (word + " ab cd") << kSjis;
    QTest::newRow("words after a long blank run") << ("ab" + blanks + "cd ef") << kSjis;
    QTest::newRow("leading blanks") << (blanks + "ab cd") << kSjis;
    // Building a QByteArray from c_str() stops at the first zero byte, so the repeated pieces must
    // not contain one.
    QTest::newRow("many short words") << QByteArray(Repeat("ab cd ef ", 2000).c_str()) << kSjis;
    QTest::newRow("many hard lines") << QByteArray(Repeat("a\r\n", 2000).c_str()) << kSjis;
    QTest::newRow("Japanese without blanks")
        << QByteArray(Repeat("\x93\xfa\x96\x7b\x8c\xea", 2000).c_str()) << kSjis;
    QTest::newRow("half-width katakana word") << (QByteArray(3000, '\xb1') + " \xb2\xb3") << kSjis;
    // CR cannot be the second byte of a pair, so the 0x81 before it stands alone and the line
    // break must still be seen. The 0x9f is followed by the "a" of the next repeat.
    QTest::newRow("lone lead bytes before breaks")
        << QByteArray(Repeat("ab\x81\r\ncd\x9f", 2000).c_str()) << kSjis;
    QTest::newRow("UTF-8 Japanese without blanks")
        << QByteArray(Repeat("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2000).c_str()) << kUtf8;
    QTest::newRow("UTF-8 emoji without blanks")
        << QByteArray(Repeat("\xF0\x9F\x98\x80", 2000).c_str()) << kUtf8;
    QTest::newRow("UTF-8 long word of accented letters")
        << QByteArray(Repeat("caf\xC3\xA9", 2000).c_str()) << kUtf8;
    QTest::newRow("UTF-8 long word, then Japanese")
        << (word + "\xE4\xBC\x9A\xE8\xAD\xB0 ab") << kUtf8;
    // 0xE4 announces a three-byte character but CR follows, and 0x80 is a continuation byte with
    // no start. Neither may swallow the line break or the letters after it.
    QTest::newRow("UTF-8 invalid bytes before breaks")
        << QByteArray(Repeat("ab\xE4\r\ncd\x80", 2000).c_str()) << kUtf8;
}

void DrawTextTest::bytesDrawLikeTheWholeText() {
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    const std::string_view whole(bytes.constData(), static_cast<size_t>(bytes.size()));
    // The widths run from 1 pixel, narrower than a letter, to the full width of the image.
    for (int width : {1, 30, 80, 100}) {
        const QRect box(0, 0, width, 40);
        size_t decoded = 0;
        QCOMPARE(RenderBytes(whole, box, decoded, encoding),
                 Render(textcodec::ToUnicode(whole, encoding), box, encoding));
        // Every row holds more than 3000 bytes, far more than these boxes can show, so decoding a
        // whole cell is a failure even when the pixels match.
        QVERIFY(decoded < whole.size());
    }
}

void DrawTextTest::hugeCellDecodesWhatShows_data() {
    QTest::addColumn<QByteArray>("piece"); // "ログ entry text ", repeated to 100 MB
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("Shift-JIS") << QByteArray("\x83\x8d\x83\x4f entry text ") << kSjis;
    QTest::newRow("UTF-8") << QByteArray("\xE3\x83\xAD\xE3\x82\xB0 entry text ") << kUtf8;
}

void DrawTextTest::hugeCellDecodesWhatShows() {
    QFETCH(QByteArray, piece);
    QFETCH(TextEncoding, encoding);
    // 100 MB in a Log cell, whose 80 x 24 box shows two lines of it.
    const std::string huge =
        Repeat(std::string_view(piece.constData(), static_cast<size_t>(piece.size())),
               100'000'000 / static_cast<size_t>(piece.size()));
    // The Shift-JIS piece has 16 bytes and fills 100,000,000 exactly; the UTF-8 piece has 18, and
    // 5,555,555 of them make 99,999,990.
    QVERIFY(huge.size() > size_t{99'999'900});
    const QRect box(0, 0, 80, 24);
    size_t decoded = 0;
    const QImage image = RenderBytes(huge, box, decoded, encoding);
    QVERIFY2(decoded <= 1024, qPrintable(QString::number(decoded)));
    // 1008 is 63 pieces of 16 bytes and also 56 pieces of 18, so the cut falls between pieces in
    // both encodings and never splits a character.
    QCOMPARE(image, Render(textcodec::ToUnicode(std::string_view(huge).substr(0, 1008), encoding),
                           box, encoding));
}

void DrawTextTest::runLongerThanALookEndsTheDrawing() {
    // Finding where a word of a megabyte ends would cost a look at all of it: the line
    // after it is left out.
    const std::string cell = std::string(1 << 20, 'x') + "\r\nnext";
    // The box is tall enough for a second line, so "next" would leave pixels if it were drawn. A
    // hundred letters already overrun the 80 pixels, so they look the same as the full megabyte.
    const QRect box(0, 0, 80, 40);
    size_t decoded = 0;
    QCOMPARE(RenderBytes(cell, box, decoded), Render(QString(100, QLatin1Char('x')), box));
    QVERIFY(decoded <= 1024);
}

void DrawTextTest::linePrefixHoldsWhatOneLineShows_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("prefix"); // width + 1 characters at most
    QTest::addColumn<TextEncoding>("encoding");
    QTest::newRow("short text whole") << QByteArray("abc") << 80 << QByteArray("abc") << kSjis;
    QTest::newRow("cut after width + 1 characters")
        << QByteArray("abcdef") << 2 << QByteArray("abc") << kSjis;
    // Width 1 allows two characters, here two bytes each, so four bytes are kept and the third
    // character is left out.
    QTest::newRow("double-byte characters kept whole")
        << QByteArray("\x89\xef\x8b\x63\x82\xa0") << 1 << QByteArray("\x89\xef\x8b\x63") << kSjis;
    // CR does not complete the pair, so 0x81 counts as one character and CR as the second. The
    // limit may thus fall between CR and LF.
    QTest::newRow("lone lead byte is a character")
        << QByteArray("\x81\r\nab") << 1 << QByteArray("\x81\r") << kSjis;
    QTest::newRow("nothing") << QByteArray("") << 10 << QByteArray("") << kSjis;
    QTest::newRow("100 MB") << QByteArray(100'000'000, 'x') << 80 << QByteArray(81, 'x') << kSjis;
    // A four-byte and a three-byte character make up the two allowed, so the prefix is seven bytes
    // long.
    QTest::newRow("UTF-8 characters kept whole")
        << QByteArray("\xF0\x9F\x98\x80\xE4\xBC\x9A a") << 1
        << QByteArray("\xF0\x9F\x98\x80\xE4\xBC\x9A") << kUtf8;
    QTest::newRow("UTF-8 invalid byte is a character")
        << QByteArray("\xE4\r\nab") << 1 << QByteArray("\xE4\r") << kUtf8;
}

void DrawTextTest::linePrefixHoldsWhatOneLineShows() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, width);
    QFETCH(QByteArray, prefix);
    QFETCH(TextEncoding, encoding);
    const std::string_view shown = LinePrefix(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), width, encoding);
    // The view has no terminating zero of its own, so the copy is made by length.
    QCOMPARE(QByteArray(shown.data(), static_cast<qsizetype>(shown.size())), prefix);
}

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// slots to be known.
QTEST_MAIN(DrawTextTest)
#include "tst_drawtext.moc"
