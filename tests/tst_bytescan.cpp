// Searching comma text for its delimiters sixteen bytes at a time, and telling a
// delimiter of its own from the second byte of a double-byte character.

#include "platform/text/ByteScan.h"

#include <QTest>
#include <string_view>

namespace {

// Checks the byte searches against positions counted by hand. V lends a row's bytes as a view
// without copying, so the array must outlive the call, and Pos turns a miss into kNone so that
// results compare as signed numbers. FindBreakByte looks at byte values alone, AtCharStart tells
// whether a position begins a character, and FindChar has to get both right to report a hit.
std::string_view V(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// No real position is negative, so a miss cannot be mistaken for a hit at the start.
constexpr qsizetype kNone = -1;

qsizetype Pos(size_t pos) {
    return pos == std::string_view::npos ? kNone : static_cast<qsizetype>(pos);
}

} // namespace

class ByteScanTest : public QObject {
    Q_OBJECT
private slots:
    void findBreakByte_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<qsizetype>("plain");  // blanks, controls and commas
        QTest::addColumn<qsizetype>("quoted"); // the same and double quotes
        QTest::newRow("comma") << QByteArray("abc,def") << 0 << qsizetype(3) << qsizetype(3);
        // The two columns part just where a quote comes first: here it stands at 2 and the comma
        // at 4.
        QTest::newRow("quote before comma")
            << QByteArray("ab\"c,d") << 0 << qsizetype(4) << qsizetype(2);
        QTest::newRow("none") << QByteArray("abcdefghijklmnopqrstuvwxyz") << 0 << kNone << kNone;
        QTest::newRow("from skips earlier")
            << QByteArray("a,b,c") << 2 << qsizetype(3) << qsizetype(3);
        // The length is given because the constructor would otherwise end the text at the NUL.
        QTest::newRow("NUL counts") << QByteArray("ab\0c", 4) << 0 << qsizetype(2) << qsizetype(2);
        QTest::newRow("byte 32 counts, 33 does not")
            << QByteArray("!!!! x") << 0 << qsizetype(4) << qsizetype(4);
        // Taken as signed chars, the bytes from 0x80 up would be negative and pass for controls,
        // stopping the search at 0 instead of at the tab at 7.
        QTest::newRow("bytes above 0x7F do not")
            << QByteArray("\x81\x40\xff\xa0\xe0\x80\x7f\t") << 0 << qsizetype(7) << qsizetype(7);
        QTest::newRow("last byte of the first block")
            << QByteArray("abcdefghijklmno,") << 0 << qsizetype(15) << qsizetype(15);
        QTest::newRow("first byte of the second block")
            << QByteArray("abcdefghijklmnop,") << 0 << qsizetype(16) << qsizetype(16);
        // Two blocks of 16 end at 32; after x and y the quote stands at 34, and after z the blank
        // at 36.
        QTest::newRow("in the tail after two blocks")
            << QByteArray("abcdefghijklmnopabcdefghijklmnopxy\"z ") << 0 << qsizetype(36)
            << qsizetype(34);
        // The first block covers 2 to 17 and the hit lies in the rest. The result counts from the
        // start of the text, not from the starting point, and the comma at 1 must not be seen.
        QTest::newRow("block from an odd start")
            << QByteArray("x,abcdefghijklmnopqrstu\x1f") << 2 << qsizetype(23) << qsizetype(23);
    }
    void findBreakByte() {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(qsizetype, plain);
        QFETCH(qsizetype, quoted);
        QCOMPARE(Pos(cp932::FindBreakByte<false>(V(text), static_cast<size_t>(from))), plain);
        QCOMPARE(Pos(cp932::FindBreakByte<true>(V(text), static_cast<size_t>(from))), quoted);
    }

    // The expected answers follow the run of lead bytes just before pos, going back no further
    // than from: an even run is made of whole characters, an odd one leaves a lead byte that
    // claims the byte at pos. So from must itself be the start of a character.
    void atCharStart_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("pos");
        QTest::addColumn<bool>("start");
        QTest::newRow("after ASCII") << QByteArray("a,") << 0 << 1 << true;
        QTest::newRow("after a lead byte") << QByteArray("\x81,") << 0 << 1 << false;
        QTest::newRow("after two lead bytes") << QByteArray("\x81\x81,") << 0 << 2 << true;
        QTest::newRow("after three lead bytes") << QByteArray("\x81\x81\x81,") << 0 << 3 << false;
        QTest::newRow("after a whole character") << QByteArray("\x82\xa0,") << 0 << 2 << true;
        // The 0x40 ends the run, leaving one lead byte before the comma, which is therefore a
        // second byte.
        QTest::newRow("lead after a trail byte") << QByteArray("\x81\x40\x81,") << 0 << 3 << false;
        QTest::newRow("the run stops at from") << QByteArray("\x81,\x81\x81,") << 2 << 4 << true;
        // The starting point is taken as a character start by definition; the lead byte before it
        // is not looked at.
        QTest::newRow("at from itself") << QByteArray("\x81,") << 1 << 1 << true;
    }
    void atCharStart() {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(int, pos);
        QFETCH(bool, start);
        QCOMPARE(cp932::AtCharStart(V(text), static_cast<size_t>(from), static_cast<size_t>(pos)),
                 start);
    }

    void findChar_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<qsizetype>("pos");
        QTest::newRow("plain") << QByteArray("ab\"c") << 0 << qsizetype(2);
        QTest::newRow("none") << QByteArray("abc") << 0 << kNone;
        QTest::newRow("second byte only") << QByteArray("\x81\"") << 0 << kNone;
        // The quote at 1 belongs to the lead byte, so the search has to go on past it to the one
        // at 2.
        QTest::newRow("second byte, then one of its own")
            << QByteArray("\x81\"\"") << 0 << qsizetype(2);
        // Nine characters of two bytes put the quote at 18, beyond the first sixteen bytes.
        QTest::newRow("after double-byte characters")
            << QByteArray(
                   "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\x82\xa9\x82\xab\x82\xad\x82\xaf\"")
            << 0 << qsizetype(18);
        QTest::newRow("from after a quote") << QByteArray("\"a\"") << 1 << qsizetype(2);
    }
    void findChar() {
        QFETCH(QByteArray, text);
        QFETCH(int, from);
        QFETCH(qsizetype, pos);
        QCOMPARE(Pos(cp932::FindChar(V(text), '"', static_cast<size_t>(from))), pos);
    }
};

QTEST_APPLESS_MAIN(ByteScanTest)
#include "tst_bytescan.moc"
