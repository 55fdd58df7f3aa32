// Unicode text turned into code-page bytes: every character Shift-JIS holds gets its
// code, in whichever Unicode form Linux input or a web page writes it, and reads back in
// the form the code page decodes to.

#include "platform/text/Cp932.h"

#include <QTest>
#include <optional>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray Q(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

class Cp932FromUnicodeTest : public QObject {
    Q_OBJECT
private slots:
    void encodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("readBack");

        // The JIS forms of codes the converter knows in Microsoft's forms only.
        QTest::newRow("wave dash U+301C") << u"\u301C"_s << QByteArray("\x81\x60") << u"\uFF5E"_s;
        QTest::newRow("double vertical line U+2016")
            << u"\u2016"_s << QByteArray("\x81\x61") << u"\u2225"_s;
        QTest::newRow("minus sign U+2212") << u"\u2212"_s << QByteArray("\x81\x7C") << u"\uFF0D"_s;
        QTest::newRow("em dash U+2014") << u"\u2014"_s << QByteArray("\x81\x5C") << u"\u2015"_s;
        QTest::newRow("cent sign U+00A2") << u"\u00A2"_s << QByteArray("\x81\x91") << u"\uFFE0"_s;
        QTest::newRow("pound sign U+00A3") << u"\u00A3"_s << QByteArray("\x81\x92") << u"\uFFE1"_s;
        QTest::newRow("not sign U+00AC") << u"\u00AC"_s << QByteArray("\x81\xCA") << u"\uFFE2"_s;
        QTest::newRow("wave dash between kanji and digits") << u"10時\u301C12時"_s
                                                            << QByteArray("10\x8E\x9E\x81\x60"
                                                                          "12\x8E\x9E")
                                                            << u"10時\uFF5E12時"_s;

        // Microsoft's forms and other text as before.
        QTest::newRow("fullwidth tilde U+FF5E")
            << u"\uFF5E"_s << QByteArray("\x81\x60") << u"\uFF5E"_s;
        QTest::newRow("parallel to U+2225") << u"\u2225"_s << QByteArray("\x81\x61") << u"\u2225"_s;
        QTest::newRow("fullwidth hyphen-minus U+FF0D")
            << u"\uFF0D"_s << QByteArray("\x81\x7C") << u"\uFF0D"_s;
        QTest::newRow("horizontal bar U+2015")
            << u"\u2015"_s << QByteArray("\x81\x5C") << u"\u2015"_s;
        QTest::newRow("fullwidth cent, pound, not")
            << u"\uFFE0\uFFE1\uFFE2"_s << QByteArray("\x81\x91\x81\x92\x81\xCA")
            << u"\uFFE0\uFFE1\uFFE2"_s;
        QTest::newRow("kanji") << u"会議"_s << QByteArray("\x89\xEF\x8B\x63") << u"会議"_s;
        QTest::newRow("half-width katakana") << u"ｱｲ"_s << QByteArray("\xB1\xB2") << u"ｱｲ"_s;
        QTest::newRow("ASCII with tilde and backslash")
            << u"a~b\\c"_s << QByteArray("a~b\\c") << u"a~b\\c"_s;
        QTest::newRow("music sign") << u"♪"_s << QByteArray("\x81\xF4") << u"♪"_s;
    }
    void encodes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, readBack);
        const std::optional<std::string> encoded = cp932::FromUnicode(text);
        QVERIFY(encoded.has_value());
        QCOMPARE(Q(*encoded), bytes);
        QCOMPARE(cp932::ToUnicode(*encoded), readBack);
    }

    // Characters without a place in the code page. The yen sign and the overline are
    // JIS X 0201's readings of 0x5C and 0x7E, which this code page reads as backslash
    // and tilde: taking them there would change the character.
    void refuses_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("heart") << u"会議の♥"_s;
        QTest::newRow("emoji") << u"会議\U0001F600"_s;
        QTest::newRow("yen sign U+00A5") << u"\u00A5100"_s;
        QTest::newRow("overline U+203E") << u"\u203E"_s;
        QTest::newRow("e with acute") << u"caf\u00E9"_s;
    }
    void refuses() {
        QFETCH(QString, text);
        QVERIFY(!cp932::FromUnicode(text).has_value());
    }

    // What a text keeps when it goes into a cell: the characters the code page holds,
    // and each of the others named.
    void storable_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QStringList>("leftOut");
        QTest::newRow("all held") << u"会議\u301C12時"_s << u"会議\u301C12時"_s << QStringList();
        QTest::newRow("kanji after a heart") << u"♥会議"_s << u"会議"_s << QStringList{u"♥"_s};
        QTest::newRow("heart at the end") << u"会議の♥"_s << u"会議の"_s << QStringList{u"♥"_s};
        QTest::newRow("emoji between, whole")
            << u"a\U0001F600b"_s << u"ab"_s << QStringList{u"\U0001F600"_s};
        QTest::newRow("each one, in order, repeats too")
            << u"ß♥ß"_s << QString() << QStringList{u"ß"_s, u"♥"_s, u"ß"_s};
        QTest::newRow("lone surrogate")
            << u"x"_s + QChar(0xD800) + u"y"_s << u"xy"_s << QStringList{QString(QChar(0xD800))};
        QTest::newRow("control bytes are the cell's business")
            << u"a\r\x1a日"_s << u"a\r\x1a日"_s << QStringList();
    }
    void storable() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QFETCH(QStringList, leftOut);
        QStringList named;
        QCOMPARE(cp932::Storable(text, named), kept);
        QCOMPARE(named, leftOut);
    }
};

QTEST_APPLESS_MAIN(Cp932FromUnicodeTest)
#include "tst_cp932_fromunicode.moc"
