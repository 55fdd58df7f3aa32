// Word-wrapped cell text: where lines break, what the '&' prefix does, and that the
// text stays inside its box.

#include "platform/DrawText.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTest>

namespace {

QFont TestFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

QStringList Texts(const std::vector<WordBreakLine>& lines) {
    QStringList out;
    for (const WordBreakLine& line : lines)
        out << line.text;
    return out;
}

QImage Render(const QString& text, const QRect& rect) {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(TestFont());
    painter.setPen(Qt::black);
    DrawTextWordBreak(painter, rect, text);
    return image;
}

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

class DrawTextTest : public QObject {
    Q_OBJECT
private slots:
    void lineBreaks_data();
    void lineBreaks();
    void mnemonicPrefix_data();
    void mnemonicPrefix();
    void stopsAfterMaxLines();
    void drawsInsideTheBoxOnly();
    void ampersandsDrawAsTheyShould();
};

void DrawTextTest::lineBreaks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("widthOf"); // the box is exactly as wide as this text
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("fits") << "ab cd"
                          << "ab cd" << QStringList{"ab cd"};
    QTest::newRow("breaks between words") << "aaa bbb ccc"
                                          << "aaa bbb" << QStringList{"aaa bbb", "ccc"};
    QTest::newRow("one word per line") << "aaa bbb ccc"
                                       << "aaa bb" << QStringList{"aaa", "bbb", "ccc"};
    QTest::newRow("blanks at a break are dropped") << "ab    cd"
                                                   << "ab" << QStringList{"ab", "cd"};
    QTest::newRow("leading blanks stay") << "  ab"
                                         << "  ab" << QStringList{"  ab"};
    QTest::newRow("long word is not broken") << "abcdefghij xy"
                                             << "abc" << QStringList{"abcdefghij", "xy"};
    QTest::newRow("CR LF, CR and LF break") << "ab\r\ncd\ref\ngh"
                                            << "abcdefgh" << QStringList{"ab", "cd", "ef", "gh"};
    QTest::newRow("empty line between") << "ab\n\ncd"
                                        << "abcd" << QStringList{"ab", "", "cd"};
    QTest::newRow("break at the end") << "ab\r\n"
                                      << "abcd" << QStringList{"ab", ""};
    QTest::newRow("Japanese breaks between characters")
        << "日本語の文章"
        << "日本語" << QStringList{"日本語", "の文章"};
    QTest::newRow("letters then Japanese") << "abc日本"
                                           << "abc日" << QStringList{"abc日", "本"};
    QTest::newRow("Japanese then a word") << "日本abc"
                                          << "日本ab" << QStringList{"日本", "abc"};
    QTest::newRow("half-width katakana join like letters") << "ｱｲｳ ｴｵ"
                                                           << "ｱｲ" << QStringList{"ｱｲｳ", "ｴｵ"};
    QTest::newRow("only blanks") << "   "
                                 << "a" << QStringList{""};
    QTest::newRow("empty") << ""
                           << "a" << QStringList{""};
}

void DrawTextTest::lineBreaks() {
    QFETCH(QString, text);
    QFETCH(QString, widthOf);
    QFETCH(QStringList, lines);
    const QFontMetrics metrics(TestFont());
    QCOMPARE(Texts(WordBreakLines(metrics, metrics.horizontalAdvance(widthOf), text)), lines);
}

void DrawTextTest::mnemonicPrefix_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<int>>("underlined");
    QTest::newRow("prefixed letter") << "&File"
                                     << "File" << QList<int>{0};
    QTest::newRow("inside a word") << "Fi&le"
                                   << "File" << QList<int>{2};
    QTest::newRow("two ampersands") << "a&&b"
                                    << "a&b" << QList<int>{};
    QTest::newRow("trailing ampersand") << "ab&"
                                        << "ab" << QList<int>{};
    QTest::newRow("several") << "x&y&z"
                             << "xyz" << QList<int>{1, 2};
    QTest::newRow("three ampersands") << "&&&x"
                                      << "&x" << QList<int>{1};
    QTest::newRow("Japanese") << "&日本"
                              << "日本" << QList<int>{0};
}

void DrawTextTest::mnemonicPrefix() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QList<int>, underlined);
    const QFontMetrics metrics(TestFont());
    const auto lines = WordBreakLines(metrics, 1000, text);
    QCOMPARE(lines.size(), size_t(1));
    QCOMPARE(lines[0].text, shown);
    QCOMPARE(QList<int>(lines[0].underlined.begin(), lines[0].underlined.end()), underlined);
}

void DrawTextTest::stopsAfterMaxLines() {
    const QFontMetrics metrics(TestFont());
    QCOMPARE(Texts(WordBreakLines(metrics, 1000, QStringLiteral("a\nb\nc\nd"), 2)),
             (QStringList{"a", "b"}));
    QCOMPARE(Texts(WordBreakLines(metrics, metrics.horizontalAdvance(QStringLiteral("aa")),
                                  QStringLiteral("aa bb cc dd"), 3)),
             (QStringList{"aa", "bb", "cc"}));
}

void DrawTextTest::drawsInsideTheBoxOnly() {
    const QRect box(10, 8, 20, 14);
    const QImage image = Render(QStringLiteral("WWWWWWWW WWWWWWWW WWWWWWWW"), box);
    QVERIFY(DarkPixels(image, box, false) > 0);
    QCOMPARE(DarkPixels(image, box, true), 0);
}

void DrawTextTest::ampersandsDrawAsTheyShould() {
    const QRect box(0, 0, 60, 40);
    QCOMPARE(DarkPixels(Render(QStringLiteral("&"), box), box, false), 0);
    QVERIFY(DarkPixels(Render(QStringLiteral("&&"), box), box, false) > 0);
    // The underline adds pixels below the letter.
    QVERIFY(DarkPixels(Render(QStringLiteral("&x"), box), box, false) >
            DarkPixels(Render(QStringLiteral("x"), box), box, false));
    // "&&" draws one ampersand, from the box's top-left corner with no margin.
    QImage plain(60, 40, QImage::Format_RGB32);
    plain.fill(Qt::white);
    {
        QPainter painter(&plain);
        painter.setFont(TestFont());
        painter.setPen(Qt::black);
        painter.drawText(QPoint(0, QFontMetrics(TestFont()).ascent()), QStringLiteral("a&b"));
    }
    QCOMPARE(Render(QStringLiteral("a&&b"), box), plain);
}

QTEST_MAIN(DrawTextTest)
#include "tst_drawtext.moc"
