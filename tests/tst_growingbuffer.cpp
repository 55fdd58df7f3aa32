// The growing byte buffer under the work list and the grid: growth from a heap block to
// a mapping of its own and on by remapping, appends of its own bytes, and giving room back.

#include "platform/memory/GrowingBuffer.h"

#include <QTest>
#include <string>

namespace {

// A byte that tells each position apart from its neighbours over long runs.
char ByteAt(size_t i) {
    return static_cast<char>('a' + (i * 7 + i / 251) % 26);
}

bool HoldsPattern(const GrowingBuffer& buffer, size_t count) {
    if (buffer.Size() != count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (buffer.Data()[i] != ByteAt(i))
            return false;
    }
    return true;
}

} // namespace

class GrowingBufferTest : public QObject {
    Q_OBJECT
private slots:
    void growsKeepingItsBytes_data() {
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("total");
        QTest::newRow("small pieces within a heap block") << 7 << 100000;
        QTest::newRow("small pieces past a mapping's first growth") << 61 << 3000000;
        QTest::newRow("large pieces through several remappings") << 700001 << 20000000;
    }
    void growsKeepingItsBytes() {
        QFETCH(int, piece);
        QFETCH(int, total);
        GrowingBuffer buffer;
        std::string chunk;
        size_t written = 0;
        while (written < static_cast<size_t>(total)) {
            chunk.clear();
            for (int i = 0; i < piece && written + chunk.size() < static_cast<size_t>(total); ++i)
                chunk.push_back(ByteAt(written + chunk.size()));
            buffer.Append(chunk);
            written += chunk.size();
        }
        QVERIFY(buffer.Capacity() >= static_cast<size_t>(total));
        QVERIFY(HoldsPattern(buffer, static_cast<size_t>(total)));
    }

    void appendsItsOwnBytesWhileGrowing_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("heap block") << 1000;
        QTest::newRow("own mapping") << 3000000;
    }
    void appendsItsOwnBytesWhileGrowing() {
        QFETCH(int, size);
        GrowingBuffer buffer;
        std::string start;
        for (int i = 0; i < size; ++i)
            start.push_back(ByteAt(static_cast<size_t>(i)));
        buffer.Append(start);
        // Doubling the contents from themselves needs room, which may move them.
        for (int round = 0; round < 3; ++round)
            buffer.Append(buffer.Data(), buffer.Size());
        QCOMPARE(buffer.Size(), static_cast<size_t>(size) * 8);
        for (int copy = 0; copy < 8; ++copy) {
            const std::string_view part(buffer.Data() + static_cast<size_t>(copy) * size,
                                        static_cast<size_t>(size));
            QVERIFY2(part == start, qPrintable(QString::number(copy)));
        }
    }

    void truncateShrinkAndRelease() {
        GrowingBuffer buffer;
        std::string bytes;
        for (size_t i = 0; i < 5000000; ++i)
            bytes.push_back(ByteAt(i));
        buffer.Append(bytes);
        buffer.Truncate(2000000);
        QVERIFY(HoldsPattern(buffer, 2000000));
        buffer.Shrink(0); // never below the bytes held
        QVERIFY(buffer.Capacity() >= 2000000);
        QVERIFY(buffer.Capacity() < 5000000);
        QVERIFY(HoldsPattern(buffer, 2000000));
        // Still grows after giving room back.
        buffer.Append(bytes.data() + 2000000, 3000000);
        QVERIFY(HoldsPattern(buffer, 5000000));
        // Shrunk far below the size that maps a buffer, then grown a little again.
        buffer.Truncate(1000);
        buffer.Shrink(0);
        buffer.Append(bytes.data() + 1000, 10000);
        QVERIFY(HoldsPattern(buffer, 11000));
        buffer.Release();
        QCOMPARE(buffer.Size(), size_t{0});
        QCOMPARE(buffer.Capacity(), size_t{0});
        buffer.Append("again", 5);
        QCOMPARE(std::string_view(buffer.Data(), buffer.Size()), std::string_view("again"));
    }

    void arrayOfValues() {
        GrowingArray<size_t> values;
        values.Reserve(10);
        for (size_t i = 0; i < 1000000; ++i)
            values.PushBack(i * 3);
        QCOMPARE(values.Size(), size_t{1000000});
        QCOMPARE(values[0], size_t{0});
        QCOMPARE(values[999999], size_t{2999997});
        values.Resize(4, 0);
        QCOMPARE(values.Size(), size_t{4});
        QCOMPARE(values.Back(), size_t{9});
        values.Resize(6, 42);
        QCOMPARE(values[3], size_t{9});
        QCOMPARE(values[4], size_t{42});
        QCOMPARE(values[5], size_t{42});
        values.Shrink(6);
        QCOMPARE(values.Size(), size_t{6});
        QCOMPARE(values[5], size_t{42});
    }
};

QTEST_APPLESS_MAIN(GrowingBufferTest)
#include "tst_growingbuffer.moc"
