// The work list in memory: slot growth, range errors, text and comma-text
// conversions, searching and streams.

#include "platform/Errors.h"
#include "platform/files/Stream.h"
#include "storage/LightStr.h"
#include "support/ListBytes.h"

#include <QByteArrayList>
#include <QTest>
#include <cstring>

namespace {

// "インデックスがリストの範囲を超えています" in the code page.
const QByteArray kRangeMessage =
    B("\x83\x43\x83\x93\x83\x66\x83\x62\x83\x4e\x83\x58\x82\xaa\x83\x8a\x83\x58\x83\x67\x82\xcc"
      "\x94\xcd\x88\xcd\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc\x82\xb7");

// Runs a script of "count N", "capacity N" and "get N" steps separated by ';'.
void Run(TLightStrings& list, const QString& script) {
    // Steps run in order on the same list, so "count 5; count 2" grows it and then lowers it. An
    // exception from a step leaves the loop with the earlier steps already applied.
    for (const QString& step : script.split(';', Qt::SkipEmptyParts)) {
        // Trimming drops the blank that follows a ';'. Otherwise the split would yield an empty
        // first part and the word would land where the number is expected.
        const QStringList parts = step.trimmed().split(' ');
        // Every step needs a number after a single blank, as the second part is read
        // unconditionally. Text that is not a number turns into 0.
        const int n = parts.at(1).toInt();
        if (parts.at(0) == "count")
            list.SetCount(n);
        else if (parts.at(0) == "capacity")
            list.SetCapacity(n);
        else if (parts.at(0) == "get")
            list.Get(n);
        else
            QTest::qFail("unknown step", __FILE__, __LINE__);
    }
}

// Logs the capacities requested through the virtual SetCapacity, then lets the base class do the
// work. A growth that bypassed the virtual call would be absent from the log.
class RecordingList : public TLightStrings {
public:
    QList<int> capacities;
    void SetCapacity(int newCapacity) override {
        // Logged before the base call, so a request that the base refuses by throwing would still
        // be recorded.
        capacities << newCapacity;
        TLightStrings::SetCapacity(newCapacity);
    }
};

// Has no base class, so a handler for Exception does not catch it. Seeing it thrown proves that
// the overridden Error ran.
struct OwnError {};
class OwnErrorList : public TLightStrings {
public:
    void Error() const override { throw OwnError{}; }
};

// A stream that promises more bytes than it delivers.
class ShortStream : public TStream {
public:
    // The promised size is kept apart from the real bytes, so a reader that trusts Size alone asks
    // for more than it can get.
    ShortStream(QByteArray bytes, long long promised)
        : FBytes(std::move(bytes)), FPromised(promised) {}
    long long Size() const override { return FPromised; }
    // The position does not advance, so a second Read would deliver the same bytes again. The
    // stream suits a reader that calls Read once.
    long long Position() const override { return 0; }
    long long Read(void* buffer, long long count) override {
        // With 4 bytes held and 100 requested, n is 4, and the return value is all that tells the
        // caller so. The type is spelled out because std::min needs both arguments in one type.
        const long long n = std::min<long long>(count, FBytes.size());
        memcpy(buffer, FBytes.constData(), static_cast<size_t>(n));
        return n;
    }
    void Write(const void*, long long) override {}

private:
    QByteArray FBytes;
    long long FPromised;
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row, fetching columns by the exact names given to
// addColumn. Each run builds its own list, so rows share no state and can be reordered or removed
// freely.
class TestLightStrings : public QObject {
    Q_OBJECT

private slots:
    void addGrowsInStepsOf32_data() {
        QTest::addColumn<int>("adds");
        QTest::addColumn<int>("capacity");
        // A list that never received a string owns no slots; the first step of 32 is taken only by
        // the first Add.
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one") << 1 << 32;
        QTest::newRow("32") << 32 << 32;
        // The pairs 32/33 and 64/65 stand on either side of a step: a list that has just become
        // full stays as it is, and the next Add grows it.
        QTest::newRow("33") << 33 << 64;
        QTest::newRow("64") << 64 << 64;
        QTest::newRow("65") << 65 << 96;
        // 1000 strings need 32 steps of 32, which is 1024 slots.
        QTest::newRow("1000") << 1000 << 1024;
    }
    void addGrowsInStepsOf32() {
        QFETCH(int, adds);
        QFETCH(int, capacity);
        TLightStrings list;
        for (int i = 0; i < adds; ++i)
            QCOMPARE(list.Add(std::to_string(i)), i);
        QCOMPARE(list.FCount(), adds);
        QCOMPARE(list.FCapacity(), capacity);
        // With no strings there is no last index, and Get(-1) would raise the range error.
        if (adds > 0)
            QCOMPARE(list.Get(adds - 1), std::to_string(adds - 1));
    }

    void addMovesTheSlotsRarely() {
        // The 32-slot steps are bookkeeping: the strings themselves move only when
        // the storage underneath doubles, about a dozen times for 100000 strings.
        TLightStrings list;
        list.Add("first");
        // Watches the address of the characters in slot 0. A text as short as "first" is held
        // inside the string object in the common standard libraries, so its address changes when
        // the slots move. A long text would keep its separate buffer through a move and hide it.
        const char* slot = list.At(0).data();
        int moves = 0;
        for (int i = 1; i < 100000; ++i) {
            list.Add("x");
            if (list.At(0).data() != slot) {
                slot = list.At(0).data();
                ++moves;
            }
        }
        // 100000 is 3125 steps of 32 exactly, so the capacity meets the count with no spare slots.
        QCOMPARE(list.FCapacity(), 100000);
        // Doubling from 32 slots passes 100000 after 12 moves, as 32 * 4096 is 131072. Moving at
        // every 32-slot step would give more than 3000, far over the limit of 20.
        QVERIFY2(moves <= 20, qPrintable(QString::number(moves)));
    }

    void clearEmptiesAndReleasesSlots() {
        TLightStrings list;
        list.Clear(); // never held anything
        QCOMPARE(list.FCount(), 0);
        QCOMPARE(list.FCapacity(), 0);
        for (int i = 0; i < 33; ++i)
            list.Add("x");
        // 33 strings have taken the list to 64 slots. Clear must give them all back, unlike
        // SetCount(0), which keeps the slots.
        list.Clear();
        QCOMPARE(list.FCount(), 0);
        QCOMPARE(list.FCapacity(), 0);
        QCOMPARE(list.Add("again"), 0);
        QCOMPARE(Contents(list), QByteArrayList{"again"});
    }

    void addCopiesAndGetHandsOutCopies() {
        TLightStrings list;
        std::string s = "abc";
        list.Add(s);
        // Changes the source after Add and, below, the string received from Get. Neither change
        // may reach the stored text.
        s[0] = 'X';
        std::string got = list.Get(0);
        got[1] = 'Y';
        QCOMPARE(list.Get(0), std::string("abc"));
        QCOMPARE(list.At(0), std::string("abc"));
    }

    void countAndCapacity_data() {
        QTest::addColumn<QByteArrayList>("initial");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::addColumn<int>("capacity");
        // SetCount takes exactly the slots it needs; steps of 32 belong to Add.
        QTest::newRow("count 5 on empty list gives exactly five slots")
            << QByteArrayList{} << "count 5" << QByteArrayList{"", "", "", "", ""} << 5;
        QTest::newRow("lowering the count keeps the slots")
            << QByteArrayList{} << "count 5; count 2" << QByteArrayList{"", ""} << 5;
        // "c" and "d" lose their places at count 2. When count 4 opens those places again the old
        // texts must not reappear, although the 32 slots were kept throughout.
        QTest::newRow("strings dropped by the count come back empty")
            << QByteArrayList{"a", "b", "c", "d", "e"} << "count 2; count 4"
            << QByteArrayList{"a", "b", "", ""} << 32;
        // The capacity is first cut from 32 to 5, since a count of 10 would otherwise fit and no
        // growth would take place.
        QTest::newRow("count above capacity takes exactly that many slots")
            << QByteArrayList{"a", "b"} << "capacity 5; count 10"
            << QByteArrayList{"a", "b", "", "", "", "", "", "", "", ""} << 10;
        QTest::newRow("count 0 keeps the slots")
            << QByteArrayList{"a", "b"} << "count 0" << QByteArrayList{} << 32;
        QTest::newRow("capacity to its own value does nothing")
            << QByteArrayList{"a"} << "capacity 32" << QByteArrayList{"a"} << 32;
        QTest::newRow("capacity grows by any amount")
            << QByteArrayList{"a"} << "capacity 40" << QByteArrayList{"a"} << 40;
        // The count is the lowest capacity accepted; one less is a range error, as
        // rangeErrorsChangeNothing checks.
        QTest::newRow("capacity shrinks down to the count")
            << QByteArrayList{"a", "b", "c"} << "capacity 3" << QByteArrayList{"a", "b", "c"} << 3;
        QTest::newRow("capacity 0 on an empty list")
            << QByteArrayList{} << "capacity 7; capacity 0" << QByteArrayList{} << 0;
    }
    void countAndCapacity() {
        QFETCH(QByteArrayList, initial);
        QFETCH(QString, script);
        QFETCH(QByteArrayList, expected);
        QFETCH(int, capacity);
        TLightStrings list;
        Fill(list, initial);
        Run(list, script);
        QCOMPARE(Contents(list), expected);
        QCOMPARE(list.FCount(), int(expected.size()));
        QCOMPARE(list.FCapacity(), capacity);
    }

    void addAfterExactCapacityStepsBy32() {
        TLightStrings list;
        list.SetCount(3);
        QCOMPARE(list.FCapacity(), 3);
        QCOMPARE(list.Add("d"), 3);
        // The step is added to the present capacity, 3 + 32 = 35, and not rounded up to a multiple
        // of 32.
        QCOMPARE(list.FCapacity(), 35);
        QCOMPARE(Contents(list), (QByteArrayList{"", "", "", "d"}));
    }

    void rangeErrorsChangeNothing_data() {
        QTest::addColumn<QString>("script");
        QTest::newRow("get -1") << "get -1";
        // The list holds three strings, so 3 is the first index past the end.
        QTest::newRow("get FCount") << "get 3";
        QTest::newRow("capacity below count") << "capacity 2";
        QTest::newRow("negative capacity") << "capacity -1";
        QTest::newRow("capacity above the limit") << "capacity 134217728";
        QTest::newRow("negative count") << "count -1";
        QTest::newRow("count above the limit") << "count 134217728";
    }
    void rangeErrorsChangeNothing() {
        QFETCH(QString, script);
        TLightStrings list;
        Fill(list, {"a", "b", "c"});
        try {
            Run(list, script);
            QFAIL("no error raised");
        } catch (const EInOutError&) {
            // Handlers are tried in order, so this specific class is listed ahead of the general
            // Exception handler.
            QFAIL("wrong error class");
        } catch (const Exception& e) {
            QCOMPARE(Q(e.Message()), kRangeMessage);
        }
        // A refused step must leave strings, count and capacity as they were, so the checks run
        // after the exception has been handled.
        QCOMPARE(Contents(list), (QByteArrayList{"a", "b", "c"}));
        QCOMPARE(list.FCount(), 3);
        QCOMPARE(list.FCapacity(), 32);
    }

    void internalCallsGoThroughVirtuals() {
        RecordingList list;
        for (int i = 0; i < 33; ++i)
            list.Add("x");
        QCOMPARE(list.capacities, (QList<int>{32, 64}));

        // 63 bytes reserve 63 div 28 = 2 slots, the third line steps by 32, then fit.
        list.capacities.clear();
        list.SetText("aaaaaaaaaaaaaaaaaaa\r\nbbbbbbbbbbbbbbbbbbb\r\nccccccccccccccccccc\r\n");
        // 0 comes from dropping the 33 old strings, 2 is the estimate, 34 is 2 + 32 when the third
        // line finds both slots taken, and 3 is the final fit.
        QCOMPARE(list.capacities, (QList<int>{0, 2, 34, 3}));
        QCOMPARE(list.FCount(), 3);

        OwnErrorList own;
        // The list is empty, so even index 0 is out of range. All three refusals must go through
        // the virtual Error.
        QVERIFY_THROWS_EXCEPTION(OwnError, own.Get(0));
        QVERIFY_THROWS_EXCEPTION(OwnError, own.SetCount(-1));
        QVERIFY_THROWS_EXCEPTION(OwnError, own.SetCapacity(-1));
    }

    void getText_data() {
        QTest::addColumn<QByteArrayList>("strings");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty list") << QByteArrayList{} << B("");
        // Every string is followed by CR LF, the last one included, which tells one empty string
        // from an empty list.
        QTest::newRow("one empty string") << QByteArrayList{""} << B("\r\n");
        QTest::newRow("empty string in the middle")
            << QByteArrayList{"a", "", "b"} << B("a\r\n\r\nb\r\n");
        // Line ends and NULs inside a string are written unchanged. Such text does not read back
        // as the same list, because SetText splits at the LF and stops at the NUL.
        QTest::newRow("bytes kept as they are")
            << QByteArrayList{B("x\ny\0z"), B("\x82\xa0")} << B("x\ny\0z\r\n\x82\xa0\r\n");
    }
    void getText() {
        QFETCH(QByteArrayList, strings);
        QFETCH(QByteArray, text);
        TLightStrings list;
        Fill(list, strings);
        QCOMPARE(Q(list.GetText()), text);
    }

    void setText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::newRow("CR LF between") << B("a\r\nb") << QByteArrayList{"a", "b"};
        QTest::newRow("final CR LF adds no line") << B("a\r\nb\r\n") << QByteArrayList{"a", "b"};
        // Only CR followed by LF counts as one line end. Here LF ends "a" and the CR ends an empty
        // line.
        QTest::newRow("LF CR is two line ends") << B("a\n\rb") << QByteArrayList{"a", "", "b"};
        QTest::newRow("empty text") << B("") << QByteArrayList{};
        QTest::newRow("lone LF ends a line") << B("a\nb") << QByteArrayList{"a", "b"};
        QTest::newRow("lone CR ends a line") << B("a\rb\r") << QByteArrayList{"a", "b"};
        // The first CR ends "a"; the second pairs with the LF and ends an empty line.
        QTest::newRow("CR CR LF") << B("a\r\r\nb") << QByteArrayList{"a", "", "b"};
        QTest::newRow("nothing after NUL") << B("a\r\nb\0c\r\nd") << QByteArrayList{"a", "b"};
        // The text has a length, so a line is begun and the NUL ends it at once. Empty text begins
        // no line.
        QTest::newRow("NUL first gives one empty line") << B("\0abc") << QByteArrayList{""};
        QTest::newRow("only a line end") << B("\r\n") << QByteArrayList{""};
        // The literal is split because a hex escape takes in all the hex digits that follow, and
        // "b" is one.
        QTest::newRow("byte 26 is ordinary here") << B("a\x1a"
                                                       "b")
                                                  << QByteArrayList{B("a\x1a"
                                                                      "b")};
    }
    void setText() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, lines);
        TLightStrings list;
        // The old string must be gone afterwards, which shows that SetText replaces and does not
        // append.
        Fill(list, {"old"});
        list.SetText(S(text));
        QCOMPARE(Contents(list), lines);
        QCOMPARE(list.FCapacity(), int(lines.size()));
    }

    void setTextShrinksTheEstimateToFit() {
        TLightStrings list;
        list.SetText(QByteArray(280, 'q').toStdString()); // 280 div 28 = 10 slots reserved
        QCOMPARE(list.FCount(), 1);
        QCOMPARE(list.FCapacity(), 1);
    }

    void getCommaText_data() {
        QTest::addColumn<QByteArrayList>("strings");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("blank and comma quote")
            << QByteArrayList{"a b", "c", "d,e"} << B("\"a b\",c,\"d,e\"");
        QTest::newRow("quote alone does not") << QByteArrayList{"x\"y"} << B("x\"y");
        // The blank causes the outer quotes, while the inner ones are copied singly. SetCommaText
        // therefore cannot restore such a string.
        QTest::newRow("quotes inside are not doubled")
            << QByteArrayList{"\"q z\""} << B("\"\"q z\"\"");
        QTest::newRow("empty list") << QByteArrayList{} << B("");
        // An empty list and a list of one empty string give the same text, and reading it back
        // yields the empty list.
        QTest::newRow("one empty string") << QByteArrayList{""} << B("");
        QTest::newRow("two empty strings") << QByteArrayList{"", ""} << B(",");
        QTest::newRow("tab does not quote") << QByteArrayList{"a\tb", "c"} << B("a\tb,c");
        QTest::newRow("double-byte characters")
            << QByteArrayList{B("\x93\xfa \x8b\x4c"), B("\x83\x81\x83\x82")}
            << B("\"\x93\xfa \x8b\x4c\",\x83\x81\x83\x82");
        // 0x81 is a lead byte in the double-byte code page, so the comma after it is the second
        // half of a character and no separator.
        QTest::newRow("a comma taken by a lead byte does not quote")
            << QByteArrayList{B("\x81,")} << B("\x81,");
    }
    void getCommaText() {
        QFETCH(QByteArrayList, strings);
        QFETCH(QByteArray, text);
        TLightStrings list;
        Fill(list, strings);
        QCOMPARE(Q(list.GetCommaText()), text);
    }

    void getCommaTextOfALongList() {
        // Well past any first buffer size.
        TLightStrings list;
        for (int i = 0; i < 3000; ++i)
            list.Add("a b");
        const std::string text = list.GetCommaText();
        // Each field is 5 bytes with its quotes and 2999 commas stand between them: 15000 + 2999 =
        // 17999.
        QCOMPARE(text.size(), size_t{3000 * 6 - 1});
        QCOMPARE(text.substr(0, 12), std::string("\"a b\",\"a b\","));
        QCOMPARE(text.substr(text.size() - 6), std::string(",\"a b\""));
    }

    void setCommaText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArrayList>("strings");
        QTest::newRow("quoted field keeps its comma")
            << B("a,\"b,c\",d") << QByteArrayList{"a", "b,c", "d"};
        // The comma ends "a" and nothing follows to begin another field, whereas a leading comma
        // does end an empty one.
        QTest::newRow("trailing comma adds nothing") << B("a,") << QByteArrayList{"a"};
        QTest::newRow("adjacent commas give one empty field")
            << B("a,,b") << QByteArrayList{"a", "", "b"};
        // The second quote closes "a" and the third opens a new field, with no comma needed
        // between them.
        QTest::newRow("doubled quotes are not collapsed")
            << B("\"a\"\"b\"") << QByteArrayList{"a", "b"};
        // The quote ends "ab" and opens a quoted field, which has no closing quote and so runs to
        // the end as "cd".
        QTest::newRow("quote in an unquoted field ends it")
            << B("ab\"cd") << QByteArrayList{"ab", "cd"};
        QTest::newRow("blank kept") << B(" a") << QByteArrayList{" a"};
        QTest::newRow("empty text") << B("") << QByteArrayList{};
        QTest::newRow("leading comma gives an empty field") << B(",a") << QByteArrayList{"", "a"};
        QTest::newRow("CR separates") << B("a\rb") << QByteArrayList{"a", "b"};
        QTest::newRow("NUL separates") << B("a\0b") << QByteArrayList{"a", "b"};
        QTest::newRow("LF is ordinary") << B("a\nb") << QByteArrayList{"a\nb"};
        QTest::newRow("unclosed quote runs to the end") << B("\"a,b") << QByteArrayList{"a,b"};
        // The blank after the comma begins an unquoted field, which the quote then ends, leaving a
        // field of one blank.
        QTest::newRow("blanks around a quoted field")
            << B("x, \"y\"") << QByteArrayList{"x", " ", "y"};
        QTest::newRow("second byte is never a comma")
            << B("\x81,b,c") << QByteArrayList{B("\x81,b"), "c"};
        // A lead byte claims the byte after it, as with the comma above, but not a NUL or CR.
        // Those still separate, and the lead byte stays alone at the end of its field.
        QTest::newRow("NUL after a lead byte still separates")
            << B("a\x86\0b") << QByteArrayList{B("a\x86"), "b"};
        QTest::newRow("CR after a lead byte still separates")
            << B("a\x81\rb") << QByteArrayList{B("a\x81"), "b"};
    }
    void setCommaText() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArrayList, strings);
        TLightStrings list;
        Fill(list, {"old"});
        list.SetCommaText(S(text));
        QCOMPARE(Contents(list), strings);
    }

    void indexOf_data() {
        QTest::addColumn<QByteArrayList>("strings");
        QTest::addColumn<QByteArray>("wanted");
        QTest::addColumn<int>("index");
        QTest::newRow("case differs") << QByteArrayList{"a"} << B("A") << -1;
        QTest::newRow("first of two equal") << QByteArrayList{"b", "a", "a"} << B("a") << 1;
        QTest::newRow("prefix is not equal") << QByteArrayList{"ab"} << B("a") << -1;
        QTest::newRow("empty string found") << QByteArrayList{"x", ""} << B("") << 1;
        QTest::newRow("empty list") << QByteArrayList{} << B("") << -1;
        // Both strings agree up to the NUL, so a comparison that stopped there would return 0
        // instead of 1.
        QTest::newRow("bytes after NUL count")
            << QByteArrayList{B("a\0b"), B("a\0c")} << B("a\0c") << 1;
    }
    void indexOf() {
        QFETCH(QByteArrayList, strings);
        QFETCH(QByteArray, wanted);
        QFETCH(int, index);
        TLightStrings list;
        Fill(list, strings);
        QCOMPARE(list.IndexOf(S(wanted)), index);
    }

    void saveToStreamWritesAtThePosition() {
        TMemoryStream stream(std::string("XYZ"));
        stream.SetPosition(1);
        TLightStrings list;
        Fill(list, {"a", "b"});
        list.SaveToStream(stream);
        QCOMPARE(Q(stream.Bytes()), B("Xa\r\nb\r\n"));
        // Six bytes written from position 1 end at 7. They overwrite "YZ" and lengthen the stream,
        // while "X" before the position stays.
        QCOMPARE(stream.Position(), 7LL);
    }

    void loadFromStream_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("position");
        QTest::addColumn<QByteArrayList>("lines");
        // "skip" and its CR LF take 6 bytes, so reading begins at "a".
        QTest::newRow("from the position on")
            << B("skip\r\na\r\nb") << 6 << QByteArrayList{"a", "b"};
        QTest::newRow("at the end") << B("a\r\n") << 3 << QByteArrayList{};
        // Position 9 in a 3-byte stream leaves a remainder of -6, which must count as nothing to
        // read. The old string is still dropped.
        QTest::newRow("beyond the end") << B("a\r\n") << 9 << QByteArrayList{};
        QTest::newRow("whole stream") << B("a\n\rb") << 0 << QByteArrayList{"a", "", "b"};
    }
    void loadFromStream() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, position);
        QFETCH(QByteArrayList, lines);
        TMemoryStream stream(S(bytes));
        stream.SetPosition(position);
        TLightStrings list;
        Fill(list, {"old"});
        list.LoadFromStream(stream);
        QCOMPARE(Contents(list), lines);
    }

    void loadFromStreamUsesWhatArrives() {
        // 100 bytes are promised and 4 arrive, so the list must be built from what Read returned
        // and not from Size.
        ShortStream stream(B("a\r\nb"), 100);
        TLightStrings list;
        list.LoadFromStream(stream);
        QCOMPARE(Contents(list), (QByteArrayList{"a", "b"}));
        QCOMPARE(list.FCapacity(), 2);
    }
};

// The tests need no window system, so a main without a GUI is enough. The moc file must be
// included after the class, because a Q_OBJECT class declared in a .cpp file gets its generated
// code that way.
QTEST_GUILESS_MAIN(TestLightStrings)
#include "tst_lightstr.moc"
