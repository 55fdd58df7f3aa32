// Finding text in the log's cells: whole characters of the code page, case and width
// folded by default, the count of matching cells and where a search lands.

#include "find/CellMatcher.h"
#include "find/CellSearch.h"
#include "platform/grid/CellTable.h"
#include "platform/text/Cp932.h"

#include <QTest>
#include <random>

using Bytes = QList<QByteArray>;

namespace {

QByteArray Sj(const QString& text) {
    const std::string bytes = cp932::Bytes(text);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A log of Date, Log and Memo cells filled row by row from row 1.
CellTable Log(const Bytes& cells) {
    const int rows = static_cast<int>((cells.size() + 2) / 3);
    CellTable table(3, rows + 1);
    table.SetCell(0, 0, "Date");
    for (qsizetype i = 0; i < cells.size(); ++i)
        table.SetCell(static_cast<int>(i % 3), static_cast<int>(i / 3) + 1,
                      std::string_view(cells[i].constData(), static_cast<size_t>(cells[i].size())));
    return table;
}

std::string_view View(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

enum Way { Next, Previous };
enum Distinct { None = 0, Case = 1, Width = 2, Both = 3 };

} // namespace

class FindMatchTest : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void queryStates_data();
    void queryStates();
    void quickScanAgreesWithFoldingEveryCell();
    void stepsEndAtTheDeadlineAndGoOn();
};

void FindMatchTest::search_data() {
    QTest::addColumn<Bytes>("cells");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("distinct");
    QTest::addColumn<QPoint>("start"); // (col, row)
    QTest::addColumn<int>("way");
    QTest::addColumn<QPoint>("found"); // (-1, -1) for none
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("wrapped");

    const QPoint none(-1, -1);
    const QByteArray so("\x83\x5C");                // ソ
    const QByteArray hyo("\x95\x5C");               // 表
    const QByteArray kaigiHalf("\xB6\xB2\xB7\xDE"); // ｶｲｷﾞ, the voiced mark separate

    QTest::newRow("full-width letters for abc")
        << Bytes{"", "x", "", "", Sj("ＡＢＣ"), ""} << "abc" << int(None) << QPoint(1, 1)
        << int(Next) << QPoint(1, 2) << 1 << 1 << false;
    QTest::newRow("upper case for abc")
        << Bytes{"", "xABCx", ""} << "abc" << int(None) << QPoint(2, 1) << int(Next) << QPoint(1, 1)
        << 1 << 1 << true;
    QTest::newRow("full-width digits find half-width")
        << Bytes{"", Sj("資料999996"), "", "", Sj("会議 資料999997"), "x"}
        << QStringLiteral("資料９９９９９７") << int(None) << QPoint(1, 1) << int(Next)
        << QPoint(1, 2) << 1 << 1 << false;
    QTest::newRow("half-width kana with a separate voiced mark")
        << Bytes{"", "a", "", "", kaigiHalf + Sj("資料"), ""} << QStringLiteral("カイギ")
        << int(None) << QPoint(1, 1) << int(Next) << QPoint(1, 2) << 1 << 1 << false;
    QTest::newRow("half-width query finds full-width voiced kana")
        << Bytes{"", Sj("カイギ"), ""} << QStringLiteral("ｶｲｷﾞ") << int(None) << QPoint(2, 1)
        << int(Next) << QPoint(1, 1) << 1 << 1 << true;
    QTest::newRow("a voiced kana is not its unvoiced one")
        << Bytes{"", kaigiHalf, Sj("カイギ")} << QStringLiteral("カイキ") << int(None)
        << QPoint(1, 1) << int(Next) << none << 0 << 0 << false;
    QTest::newRow("hiragana is not katakana")
        << Bytes{"", Sj("かいぎ"), Sj("ｶｲｷﾞ")} << QStringLiteral("かいぎ") << int(None)
        << QPoint(2, 1) << int(Next) << QPoint(1, 1) << 1 << 1 << true;
    QTest::newRow("width told apart")
        << Bytes{"", kaigiHalf, Sj("カイギ"), "", Sj("ＡＢＣ"), "ABC"} << QStringLiteral("カイギ")
        << int(Width) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 1 << false;
    QTest::newRow("case told apart, width folded")
        << Bytes{"", Sj("ＡＢＣ"), "abc", "", Sj("ａｂｃ"), "ABC"} << "abc" << int(Case)
        << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 2 << false;
    QTest::newRow("width told apart, case folded")
        << Bytes{"", Sj("ＡＢＣ"), "abc", "", Sj("ａｂｃ"), "ABC"} << QStringLiteral("ａｂｃ")
        << int(Width) << QPoint(2, 1) << int(Next) << QPoint(1, 2) << 2 << 2 << false;
    QTest::newRow("all four spellings of done")
        << Bytes{"", "DONE", Sj("ｄｏｎｅ"), "", Sj("Ｄone"), "don e"} << "done" << int(None)
        << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 2 << 3 << false;

    // Second bytes of 0x40 to 0x7E are never characters of their own.
    QTest::newRow("backslash never in ソ or 表")
        << Bytes{"", so + hyo, hyo + "x", "", so + "\\" + so, ""} << "\\" << int(None)
        << QPoint(1, 1) << int(Next) << QPoint(1, 2) << 1 << 1 << false;
    QTest::newRow("backslash byte for byte")
        << Bytes{"", so, hyo + "\\", "", so + hyo, "\\"} << "\\" << int(Both) << QPoint(1, 1)
        << int(Next) << QPoint(2, 1) << 1 << 2 << false;
    QTest::newRow("ソ after a second byte of 0x83")
        // 83 83 5C: ャ then a real backslash, so no ソ.
        << Bytes{"", QByteArray("\x83\x83\x5C"), QByteArray("\x83\x83\x83\x5C")} << "ソ"
        << int(Both) << QPoint(1, 1) << int(Next) << QPoint(2, 1) << 1 << 1 << false;
    QTest::newRow("at sign never in a second byte")
        << Bytes{"", QByteArray("\x83\x40"), QByteArray("\x89\x40"), "", "a@b", ""} << "@"
        << int(None) << QPoint(1, 1) << int(Next) << QPoint(1, 2) << 1 << 1 << false;
    QTest::newRow("tilde never in ×")
        << Bytes{"", QByteArray("\x81\x7E"), Sj("〜")} << "~" << int(None) << QPoint(1, 1)
        << int(Next) << none << 0 << 0 << false;
    QTest::newRow("full-width backslash folds to backslash")
        << Bytes{"", so, Sj("＼")} << "\\" << int(None) << QPoint(1, 1) << int(Next) << QPoint(2, 1)
        << 1 << 1 << false;

    // A lone lead byte is a character of its own and never matches.
    QTest::newRow("lone lead byte at a cell's end, backslash in the next cell")
        << Bytes{"", QByteArray("ab\x83"), "\\"} << "ソ" << int(None) << QPoint(1, 1) << int(Next)
        << none << 0 << 0 << false;
    QTest::newRow("the next cell's backslash is real")
        << Bytes{"", QByteArray("ab\x83"), "\\"} << "\\" << int(Both) << QPoint(1, 1) << int(Next)
        << QPoint(2, 1) << 1 << 1 << false;
    QTest::newRow("lead byte before a byte that can't follow it")
        << Bytes{"", QByteArray("\x83 x"), ""} << " x" << int(Both) << QPoint(2, 1) << int(Next)
        << QPoint(1, 1) << 1 << 1 << true;

    // Where a search lands.
    const Bytes five{"", "a1", "a2", "", "b", "a3", "", "a4", "", "", "b", "a5"};
    QTest::newRow("next after the start")
        << five << "a" << int(None) << QPoint(2, 2) << int(Next) << QPoint(1, 3) << 4 << 5 << false;
    QTest::newRow("next wraps to the top")
        << five << "a" << int(None) << QPoint(2, 4) << int(Next) << QPoint(1, 1) << 1 << 5 << true;
    QTest::newRow("previous before the start") << five << "a" << int(None) << QPoint(1, 3)
                                               << int(Previous) << QPoint(2, 2) << 3 << 5 << false;
    QTest::newRow("previous wraps to the end") << five << "a" << int(None) << QPoint(1, 1)
                                               << int(Previous) << QPoint(2, 4) << 5 << 5 << true;
    QTest::newRow("the only match is the start cell")
        << Bytes{"", "x", "a"} << "a" << int(None) << QPoint(2, 1) << int(Next) << QPoint(2, 1) << 1
        << 1 << true;
    QTest::newRow("Date cells are searched, header row left out")
        << Bytes{"2024/05/01", "x", "", "2024/05/02", "y", ""} << "05/02" << int(None)
        << QPoint(1, 1) << int(Next) << QPoint(0, 2) << 1 << 1 << false;
    QTest::newRow("header row left out") << Bytes{"", "x", ""} << "Date" << int(None)
                                         << QPoint(1, 1) << int(Next) << none << 0 << 0 << false;

    QTest::newRow("unstorable query finds nothing")
        << Bytes{"", "?", "\x80"} << QStringLiteral("€") << int(None) << QPoint(1, 1) << int(Next)
        << none << 0 << 0 << false;
    QTest::newRow("empty query finds nothing")
        << Bytes{"", "x", ""} << "" << int(None) << QPoint(1, 1) << int(Next) << none << 0 << 0
        << false;
}

void FindMatchTest::search() {
    QFETCH(Bytes, cells);
    QFETCH(QString, query);
    QFETCH(int, distinct);
    QFETCH(QPoint, start);
    QFETCH(int, way);
    QFETCH(QPoint, found);
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, wrapped);

    const CellTable log = Log(cells);
    const FindOptions options{(distinct & Case) != 0, (distinct & Width) != 0};
    CellSearch search(CellMatcher(query, options), start.x(), start.y(),
                      way == Next ? CellSearch::Direction::Forward
                                  : CellSearch::Direction::Backward);
    const FindResult result = search.Run(log);
    QCOMPARE(result.found, found != QPoint(-1, -1));
    if (result.found) {
        QCOMPARE(QPoint(result.col, result.row), found);
        QCOMPARE(result.index, index);
    }
    QCOMPARE(result.count, count);
    QCOMPARE(result.wrapped, wrapped);
}

void FindMatchTest::queryStates_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("state");
    QTest::newRow("empty") << QString() << int(CellMatcher::Status::Empty);
    QTest::newRow("euro sign") << QStringLiteral("費用€") << int(CellMatcher::Status::Unstorable);
    QTest::newRow("beyond the basic plane")
        << QStringLiteral("日記🗒") << int(CellMatcher::Status::Unstorable);
    QTest::newRow("the JIS form of the wave dash")
        << QStringLiteral("10\u301C12") << int(CellMatcher::Status::Ready);
    QTest::newRow("NEC special") << QStringLiteral("㈱") << int(CellMatcher::Status::Ready);
}

void FindMatchTest::queryStates() {
    QFETCH(QString, query);
    QFETCH(int, state);
    const CellMatcher matcher(query, {});
    QCOMPARE(int(matcher.State()), state);
    if (matcher.State() == CellMatcher::Status::Unstorable)
        QVERIFY(!matcher.Matches("?"));
}

// The quick scans and the byte compare must never drop a cell the plain folding finds:
// random cells of awkward bytes against queries of characters that fold in every way.
void FindMatchTest::quickScanAgreesWithFoldingEveryCell() {
    const QList<QByteArray> pieces = {
        "a",      "A",        "\\",       "@",        "~",        " ",        "9",
        Sj("ａ"), Sj("Ａ"),   Sj("９"),   "\x83",     "\x83\x5C", "\x95\x5C", "\x83\x40",
        "\xB6",   "\xDE",     "\xB6\xDE", Sj("ガ"),   Sj("カ"),   Sj("が"),   Sj("資料"),
        "\x81",   "\xFC\xFC", Sj("＼"),   "\x81\x7E", "\x80",     "\xFD",
    };
    const QStringList queries = {"a",
                                 "A",
                                 "\\",
                                 "@",
                                 "a9",
                                 QStringLiteral("ガ"),
                                 QStringLiteral("ｶﾞ"),
                                 QStringLiteral("カ"),
                                 QStringLiteral("資料ａ"),
                                 QStringLiteral("ソ"),
                                 QStringLiteral("a\\a"),
                                 QStringLiteral("ﾞ"),
                                 QStringLiteral("９ａ")};
    std::mt19937 random(20240501);
    QList<QByteArray> cells;
    for (int round = 0; round < 3000; ++round) {
        QByteArray cell;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            cell += pieces[static_cast<qsizetype>(random() % pieces.size())];
        cells << cell;
    }
    int matched = 0;
    for (const QString& query : queries) {
        for (int distinct = 0; distinct < 4; ++distinct) {
            const FindOptions options{(distinct & Case) != 0, (distinct & Width) != 0};
            const CellMatcher matcher(query, options);
            const std::vector<uint16_t> wanted =
                CellMatcher::Canonical(cp932::Bytes(query), options);
            for (const QByteArray& cell : cells) {
                const std::vector<uint16_t> text = CellMatcher::Canonical(View(cell), options);
                const bool expected = std::search(text.begin(), text.end(), wanted.begin(),
                                                  wanted.end()) != text.end();
                if (matcher.Matches(View(cell)) != expected)
                    QFAIL(qPrintable(QStringLiteral("cell %1, query %2, options %3")
                                         .arg(QString::fromLatin1(cell.toHex(' ')), query)
                                         .arg(distinct)));
                matched += expected ? 1 : 0;
            }
        }
    }
    // The cases were not all misses.
    QVERIFY(matched > 1000);
}

void FindMatchTest::stepsEndAtTheDeadlineAndGoOn() {
    Bytes cells;
    for (int i = 0; i < 3000; ++i)
        cells << "" << (i == 2990 ? Sj("会議") : QByteArray("x")) << "";
    const CellTable log = Log(cells);
    CellSearch search(CellMatcher(QStringLiteral("会議"), {}), 1, 1,
                      CellSearch::Direction::Forward);
    // A deadline already past still reads a first batch of rows, and stops there.
    QVERIFY(!search.Step(log, CellSearch::Clock::now()));
    QVERIFY(!search.Done());
    while (!search.Step(log, CellSearch::Clock::now())) {
    }
    const FindResult result = search.Result();
    QVERIFY(result.found);
    QCOMPARE(QPoint(result.col, result.row), QPoint(1, 2991));
    QCOMPARE(result.count, 1);
}

QTEST_APPLESS_MAIN(FindMatchTest)
#include "tst_findmatch.moc"
