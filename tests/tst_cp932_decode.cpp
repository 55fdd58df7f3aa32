// Code-page bytes to Unicode, as the screen and the clipboard get them: a lead byte
// takes only a byte that can be a second byte with it.

#include "platform/text/Cp932.h"

#include <QTest>

// Feeds byte strings to cp932::ToUnicode and compares the text. The rows cover valid single and
// double bytes, lead bytes whose next byte cannot complete them, and control codes. A broken lead
// byte must give one U+FFFD and leave the byte after it to be read on its own.
class Cp932DecodeTest : public QObject {
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
};

void Cp932DecodeTest::decodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("ab,cd") << QStringLiteral("ab,cd");
    QTest::newRow("double-byte") << QByteArray("\x89\xef\x8b\x63") << QStringLiteral("会議");
    QTest::newRow("half-width katakana") << QByteArray("\xb1\xb2") << QStringLiteral("ｱｲ");
    QTest::newRow("lead byte before a second byte")
        << QByteArray("a\x82\xa0z") << QStringLiteral("aあz");
    QTest::newRow("lone lead byte at the end")
        << QByteArray("ab\x81") << QStringLiteral("ab\uFFFD");
    // The carriage return cannot be a second byte, so it survives and the line break stays whole.
    QTest::newRow("lone lead byte before CR LF")
        << QByteArray("ab\x81\r\nc") << QStringLiteral("ab\uFFFD\r\nc");
    QTest::newRow("lone lead byte before a tag")
        << QByteArray("<TD>\x9f</TD>") << QStringLiteral("<TD>\uFFFD</TD>");
    QTest::newRow("upper lead byte before a blank")
        << QByteArray("\xe0 x") << QStringLiteral("\uFFFD x");
    // The literal is split because a hex escape takes in every hex digit that follows: "\xfc9"
    // would be one escape.
    QTest::newRow("lead byte before a digit") << QByteArray("\xfc"
                                                            "9")
                                              << QStringLiteral("\uFFFD9");
    QTest::newRow("lead byte before DEL") << QByteArray("\x81\x7f") << QStringLiteral("\uFFFD\x7f");
    QTest::newRow("lone lead byte, then a character")
        << QByteArray("\x81\x0d\x82\xa0") << QStringLiteral("\uFFFD\rあ");
    // 88 40 has the form of a pair but no character, so both bytes go into one U+FFFD and reading
    // resumes at 88 9F.
    QTest::newRow("unassigned code, then kanji")
        << QByteArray("\x88\x40\x88\x9f\x89\xef") << QStringLiteral("\uFFFD亜会");
    QTest::newRow("control codes stay themselves")
        << QByteArray("\x1a\x1c\x7f\x82\xa0") << QStringLiteral("\x1a\x1c\x7fあ");
}

void Cp932DecodeTest::decodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(
        cp932::ToUnicode(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))),
        text);
}

QTEST_MAIN(Cp932DecodeTest)
#include "tst_cp932_decode.moc"
