// Telling well-formed UTF-8 from anything else, both ways of checking: a character at a
// time, and thirty-two bytes at a time, where a fault may sit across two blocks.

#include "platform/text/Utf8Check.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QTest>

// Checks utf8check::CheckForTesting in two ways: against a table of hand-picked byte strings with
// known answers, and against itself on random text. Qt Test fills the table through cases_data,
// then runs cases once per row, trying both values of the flag that selects the checking method.
// bothWaysAgree needs no expected answers, since it only compares the two results, so a mistake
// common to both would show up in the table alone.
class TestUtf8Check : public QObject {
    Q_OBJECT

private slots:
    void cases_data();
    void cases();
    void bothWaysAgree();
};

void TestUtf8Check::cases_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // Expected false in every invalid row, even where a good multi-byte character comes before the
    // fault, as in C3 B1 80.
    QTest::addColumn<bool>("multiByte");

    QTest::newRow("empty") << QByteArray() << true << false;
    QTest::newRow("ASCII") << QByteArray("a,b,c\r\n") << true << false;
    QTest::newRow("会議") << QByteArray("\xe4\xbc\x9a\xe8\xad\xb0") << true << true;
    QTest::newRow("ñ, two bytes") << QByteArray("\xc3\xb1") << true << true;
    QTest::newRow("😀, four bytes") << QByteArray("\xf0\x9f\x98\x80") << true << true;
    QTest::newRow("U+10FFFF") << QByteArray("\xf4\x8f\xbf\xbf") << true << true;
    // F4 90 80 80 would decode to 0x110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false << false;
    QTest::newRow("F5 lead") << QByteArray("\xf5\x80\x80\x80") << false << false;
    // C1 BF would decode to 0x7F, which fits in one byte; the next two rows likewise give 0x7FF
    // and 0xFFFF, each the largest value a shorter form can hold.
    QTest::newRow("overlong two bytes") << QByteArray("\xc1\xbf") << false << false;
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x9f\xbf") << false << false;
    QTest::newRow("overlong four bytes") << QByteArray("\xf0\x8f\xbf\xbf") << false << false;
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false << false;
    QTest::newRow("last before surrogates") << QByteArray("\xed\x9f\xbf") << true << true;
    QTest::newRow("lone continuation") << QByteArray("a\x80") << false << false;
    // The literal is split because a hex escape takes in every hex digit after it, so "\xbca"
    // would be read as one escape.
    QTest::newRow("lead then ASCII") << QByteArray("\xe4\xbc"
                                                   "a")
                                     << false << false;
    QTest::newRow("cut off at the end") << QByteArray("abc\xe4\xbc") << false << false;
    QTest::newRow("too many continuations") << QByteArray("\xc3\xb1\x80") << false << false;
    QTest::newRow("Shift-JIS 会議") << QByteArray("\x89\xef\x8b\x63") << false << false;
    QTest::newRow("Shift-JIS ｶﾞ") << QByteArray("\xb6\xde") << false << false;
    // The same faults across the edge between two blocks of thirty-two bytes.
    const QByteArray pad(31, 'x');
    // With 31 bytes of padding, E4 is the last byte of the first block and its continuations open
    // the second.
    QTest::newRow("会 across blocks") << QByteArray(pad + "\xe4\xbc\x9a" + pad) << true << true;
    QTest::newRow("cut across blocks") << QByteArray(pad + "\xe4\xbc" + pad) << false << false;
    QTest::newRow("surrogate across blocks")
        << QByteArray(QByteArray(30, 'x') + "\xed\xa0\x80") << false << false;
    // These 64 bytes fill two blocks exactly, so no later byte reveals the unfinished character.
    QTest::newRow("cut at the end of a full block")
        << QByteArray(QByteArray(63, 'x') + "\xe4") << false << false;
    QTest::newRow("fault after a long valid run")
        << QByteArray(QByteArray(5000, 'x') + "\xe4\xbc\x9a" + QByteArray(3000, 'y') + "\x80")
        << false << false;
}

void TestUtf8Check::cases() {
    QFETCH(QByteArray, bytes);
    const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
    for (const bool wide : {false, true}) {
        const utf8check::Result result = utf8check::CheckForTesting(view, wide);
        QTEST(result.valid, "valid");
        QTEST(result.multiByte, "multiByte");
    }
}

void TestUtf8Check::bothWaysAgree() {
    // Texts of well-formed characters with a byte here and there changed at random.
    const QByteArray pieces[] = {
        "a", "\xc3\xb1", "\xe4\xbc\x9a", "\xf0\x9f\x98\x80", "\xed\x9f\xbf", "\xef\xbb\xbf",
        ",", "\r\n"};
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
    QRandomGenerator random(20261217);
    int invalid = 0;
    for (int round = 0; round < 20000; ++round) {
        QByteArray text;
        const int count = random.bounded(1, 60);
        for (int i = 0; i < count; ++i)
            text += pieces[random.bounded(8)];
        if (random.bounded(3) != 0) {
            // The new byte may equal the old one or still fit, so a changed text isn't necessarily
            // invalid.
            const int at = random.bounded(text.size());
            text[at] = static_cast<char>(random.bounded(256));
        }
        // Drops at most two bytes and always fewer than the text holds, so it never becomes empty.
        if (random.bounded(4) == 0)
            text.chop(random.bounded(std::min<qsizetype>(3, text.size())));
        const std::string_view view(text.constData(), static_cast<size_t>(text.size()));
        const utf8check::Result narrow = utf8check::CheckForTesting(view, false);
        const utf8check::Result wide = utf8check::CheckForTesting(view, true);
        QVERIFY2(narrow.valid == wide.valid && narrow.multiByte == wide.multiByte,
                 text.toHex(' ').constData());
        if (!narrow.valid)
            ++invalid;
    }
    // Both kinds of text came up many times.
    QVERIFY(invalid > 5000 && invalid < 15000);
}

QTEST_GUILESS_MAIN(TestUtf8Check)
#include "tst_utf8check.moc"
