// The window's font keeps the widths the layout was made for: a whole stamp fits the
// Date column, a whole four-digit-year date fits the date editor's field; and what the
// Gothic lacks is drawn from the families after it.

#include "platform/text/Fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

class FontsTest : public QObject {
    Q_OBJECT
private slots:
    void halfWidthGlyphsAreHalfAnEm_data();
    void halfWidthGlyphsAreHalfAnEm();
    void gothicsFirstThenTheFallbackForWhatTheyLack();
    void kanjiBeyondTheBasicPlaneComesFromTheFallback();
};

void FontsTest::halfWidthGlyphsAreHalfAnEm_data() {
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("width");
    // The grid's 12-px stamps must fit the 64-px Date column, which draws from its left
    // edge; the date editor's 16-px fields are sized from these widths.
    QTest::newRow("date at 12 px") << 12 << QStringLiteral("2026/12/16") << 60.0;
    QTest::newRow("time at 12 px") << 12 << QStringLiteral("23:59:59") << 48.0;
    QTest::newRow("date at 16 px") << 16 << QStringLiteral("2001/05/12") << 80.0;
    QTest::newRow("time at 16 px") << 16 << QStringLiteral("23:59:59") << 64.0;
}

void FontsTest::halfWidthGlyphsAreHalfAnEm() {
    QFETCH(int, pixelSize);
    QFETCH(QString, text);
    QFETCH(qreal, width);
    const QFont font = fonts::JapaneseGothic(pixelSize);
    qInfo() << "font in use:" << QFontInfo(font).family();
    QCOMPARE(QFontMetricsF(font).horizontalAdvance(text), width);
}

void FontsTest::gothicsFirstThenTheFallbackForWhatTheyLack() {
    // Noto Sans Mono CJK JP last: where a Gothic before it is installed, it only draws
    // what that one lacks; alone, its digits are half an em as well.
    QCOMPARE(fonts::JapaneseGothic(12).families(),
             QStringList({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                          QStringLiteral("IPAGothic"), QStringLiteral("TakaoGothic"),
                          QStringLiteral("VL Gothic"), QStringLiteral("Noto Sans Mono CJK JP")}));
}

// 𠮷 (U+20BB7) in a UTF-8 log: IPA Gothic has no glyph for it, and a font of the list
// that has one draws it, while the digits beside it stay the Gothic's. Needs such a font
// (fonts-noto-cjk, which the package recommends) and is skipped without one.
void FontsTest::kanjiBeyondTheBasicPlaneComesFromTheFallback() {
    constexpr char32_t kYoshi = 0x20BB7;
    const QFont font = fonts::JapaneseGothic(12);
    const QString primary = QFontInfo(font).family();
    QString holder;
    for (const QString& family : font.families()) {
        QFont one(family);
        one.setPixelSize(12);
        if (QFontInfo(one).family() == family &&
            QRawFont::fromFont(one).supportsCharacter(kYoshi)) {
            holder = family;
            break;
        }
    }
    if (holder.isEmpty())
        QSKIP("no font of the list has U+20BB7 here (fonts-noto-cjk is not installed)");
    if (holder == primary)
        QSKIP("the first Gothic installed has U+20BB7 itself");

    QTextLayout layout(QStringLiteral("12") + QString::fromUcs4(&kYoshi, 1) + QStringLiteral("34"),
                       font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList drawnBy;
    for (const QGlyphRun& run : layout.glyphRuns())
        drawnBy << QStringLiteral("%1 × %2")
                       .arg(run.rawFont().familyName())
                       .arg(run.glyphIndexes().size());
    drawnBy.sort();
    QStringList expected{primary + QStringLiteral(" × 4"), holder + QStringLiteral(" × 1")};
    expected.sort();
    QCOMPARE(drawnBy, expected);
}

QTEST_MAIN(FontsTest)
#include "tst_fonts.moc"
