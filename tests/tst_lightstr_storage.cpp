// How the work list keeps its strings: back to back with CR LF after each, so the joined
// text is there without a copy; lines read in pieces; a line cut short by a read error
// leaving nothing behind; large saves written whole.

#include "platform/Errors.h"
#include "storage/FileRead.h"
#include "storage/LightStr.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <string>

using namespace std::literals;

namespace {

// Copies the bytes, so the result stays valid when the list changes afterwards, and NUL bytes are
// kept because the length is passed along.
QByteArray Q(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// One temporary folder serves all the tests here and is not emptied between rows. That works
// because WriteBytes cuts an existing file before writing.
class LightStringsStorageTest : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;

private slots:
    void cleanup() { fileread::SetReadFaultForTesting(-1, 0); }

    // The list starts as "a", "", "b" and is then set to count strings. A larger count adds empty
    // strings, each with its own CR LF; a smaller one cuts from the end.
    void textIsEveryStringWithCrLf_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("as added") << 3 << QByteArray("a\r\n\r\nb\r\n");
        QTest::newRow("two empty strings more") << 5 << QByteArray("a\r\n\r\nb\r\n\r\n\r\n");
        QTest::newRow("cut to one") << 1 << QByteArray("a\r\n");
        QTest::newRow("cut to none") << 0 << QByteArray();
    }
    void textIsEveryStringWithCrLf() {
        QFETCH(int, count);
        QFETCH(QByteArray, text);
        TLightStrings list;
        list.Add("a");
        list.Add("");
        list.Add("b");
        list.SetCount(count);
        // Both ways of getting the text must agree, straight after the count has changed.
        QCOMPARE(Q(list.Text()), text);
        QCOMPARE(Q(list.GetText()), text);
        // Strings added after a cut follow what is left.
        list.Add("z");
        QCOMPARE(Q(list.Text()), text + "z\r\n");
        // With count strings left, the new one gets index count. After a cut to one, "z" is string
        // 1 and the text is "a" and "z", with no rest of the old "b".
        QCOMPARE(Q(list.At(count)), QByteArray("z"));
    }

    // The row without parts still adds a string, an empty one with its line end.
    void addJoinedJoinsItsParts_data() {
        QTest::addColumn<QByteArray>("joined");
        QTest::newRow("no parts") << QByteArray();
        QTest::newRow("parts") << QByteArray("2001/05/12 9:05:33    log    memo");
    }
    void addJoinedJoinsItsParts() {
        QFETCH(QByteArray, joined);
        TLightStrings list;
        list.Add("before");
        // The expected text picks the call. In the second one the empty part adds nothing, so the
        // four blanks on either side of it simply stand around "log".
        const int index =
            joined.isEmpty()
                ? list.AddJoined({})
                : list.AddJoined({"2001/05/12 9:05:33", "    ", "log", "", "    ", "memo"});
        // "before" holds index 0, so the returned index must be 1, the place of the new string.
        QCOMPARE(index, 1);
        QCOMPARE(Q(list.At(1)), joined);
        QCOMPARE(Q(list.Text()), "before\r\n" + joined + "\r\n");
    }

    void addTakesStringsOfTheListItself() {
        // Each copy needs more room than there is, which may move the strings.
        TLightStrings list;
        // With 100000 bytes per string the list grows to about 4 MB, so its room has to be
        // enlarged many times. String i + 1 is copied from string i, so any damage would be passed
        // on to all later ones.
        list.Add(std::string(100000, 'q'));
        for (int i = 0; i < 40; ++i)
            list.Add(list.At(i));
        QCOMPARE(list.FCount(), 41);
        for (int i = 0; i < 41; ++i)
            QVERIFY(list.At(i) == std::string(100000, 'q'));
    }

    // 65535 bytes put the next one at the end of the first 65536, so a CR there is parted from
    // what follows when a read takes that much. 200000 bytes reach into a fourth such piece.
    void linesAcrossReads_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("lengths");
        QTest::newRow("CR LF split between reads")
            << QByteArray(65535, 'x') + "\r\nyz" << QList<int>{65535, 2};
        QTest::newRow("lone CR at the end of a read")
            << QByteArray(65535, 'x') + "\ryz" << QList<int>{65535, 2};
        QTest::newRow("line over four reads")
            << QByteArray(200000, 'x') + "\r\n" + QByteArray(3, 'w') << QList<int>{200000, 3};
        // The first CR ends the long line. The second opens the next piece and is a line end of
        // its own, so it must not be swallowed as an LF would be.
        QTest::newRow("empty line after a read's CR") << QByteArray(65535, 'x') + "\r\r\n"
                                                      << QList<int>{65535, 0};
    }
    void linesAcrossReads() {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, lengths);
        const QString path = FDir.filePath(QStringLiteral("pieces.txt"));
        WriteBytes(path, bytes);
        TLightStrings list;
        list.LoadFromFile(path);
        QCOMPARE(list.FCount(), lengths.size());
        for (int i = 0; i < lengths.size(); ++i)
            QCOMPARE(static_cast<int>(list.At(i).size()), lengths[i]);
    }

    void readErrorLeavesNoPartOfTheCutLine() {
        const QString path = FDir.filePath(QStringLiteral("cut.txt"));
        WriteBytes(path, "first\r\nsecond line\r\n");
        // 10 bytes cover "first" with its line end, 7 bytes, and then "sec". Those three have been
        // read when the error comes and must be taken back.
        fileread::SetReadFaultForTesting(10, EIO);
        TLightStrings list;
        QVERIFY_THROWS_EXCEPTION(EInOutError, list.LoadFromFile(path));
        QCOMPARE(list.FCount(), 1);
        QCOMPARE(Q(list.Text()), QByteArray("first\r\n"));
        list.Add("next");
        // Had "sec" stayed behind the last string, the added one would have come out as "secnext".
        QCOMPARE(Q(list.Text()), QByteArray("first\r\nnext\r\n"));
    }

    void largeSaveWritesEveryByte() {
        // Twelve megabytes: the disk is set to work on the file while it is written.
        TLightStrings list;
        for (int i = 0; i < 1000000; ++i)
            list.Add("0123456789");
        const QString path = FDir.filePath(QStringLiteral("large.csv"));
        list.SaveToFile(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        QCOMPARE(saved.size(), qsizetype{12000000});
        // Each string takes 10 bytes and a line end, so steps of 12 check one whole line at a
        // time, and the message gives the offset of the first wrong one.
        for (qsizetype at = 0; at < saved.size(); at += 12)
            QVERIFY2(saved.mid(at, 12) == "0123456789\r\n", qPrintable(QString::number(at)));
    }
};

QTEST_APPLESS_MAIN(LightStringsStorageTest)
#include "tst_lightstr_storage.moc"
