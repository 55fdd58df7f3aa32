// The window's font keeps the widths the layout was made for: a whole stamp fits the
// Date column, a whole four-digit-year date fits the date editor's field.

#include "platform/text/Fonts.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>

class FontsTest : public QObject {
    Q_OBJECT
private slots:
    void halfWidthGlyphsAreHalfAnEm_data();
    void halfWidthGlyphsAreHalfAnEm();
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

QTEST_MAIN(FontsTest)
#include "tst_fonts.moc"
