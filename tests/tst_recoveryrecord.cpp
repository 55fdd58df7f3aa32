// The recovery record as a unit: changes told to a live record, the record read back by
// a later run and the rows rebuilt byte for byte; and a journal cut short anywhere.

#include "ScratchFolderTest.h"

#include "platform/grid/CellTable.h"
#include "platform/grid/GridChangeObserver.h"
#include "recovery/RecoveryJournal.h"
#include "recovery/RecoveryRecord.h"
#include "recovery/RecoveryStore.h"
#include "storage/LightStr.h"
#include "storage/LogLine.h"
#include "storage/LogReader.h"

#include <QDir>
#include <QTest>
#include <vector>

using namespace recovery;

namespace {

// Cells that tell an observer of their changes the way the window's grid does: before
// each change, never of one that changes nothing, with at least two rows.
class ObservedCells : public GridCells {
public:
    CellTable cells{3, 2};
    GridChangeObserver* observer = nullptr;

    int ColCount() const override { return cells.ColCount(); }
    int RowCount() const override { return cells.RowCount(); }
    std::string_view Cell(int col, int row) const override { return cells.Cell(col, row); }
    void SetRowCount(int rows) override {
        rows = std::max(rows, 2);
        if (rows == RowCount())
            return;
        observer->RowCountChanging(rows);
        cells.SetRowCount(rows);
    }
    void SetCell(int col, int row, std::string_view text) override {
        if (cells.Cell(col, row) == text)
            return;
        observer->CellChanging(col, row, text);
        cells.SetCell(col, row, text);
    }
    void SetRowCells(int row, const std::string_view* texts, int count) override {
        observer->RowCellsChanging(row, texts, count);
        cells.SetRowCells(row, texts, count);
    }
    void MoveRow(int from, int to) override {
        if (from == to)
            return;
        observer->RowMoving(from, to);
        cells.MoveRow(from, to);
    }
    void ReplaceRowRuns(const RowRun* runs, int count, const std::string_view* texts,
                        int cols) override {
        observer->RowRunsReplacing();
        cells.ReplaceRowRuns(runs, count, texts, cols);
    }
};

// Rows 0 to RowCount - 1 as "cell|cell|cell".
QList<QByteArray> Rows(const GridCells& grid) {
    QList<QByteArray> rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QByteArray row;
        for (int c = 0; c < grid.ColCount(); ++c) {
            const std::string_view cell = grid.Cell(c, r);
            if (c > 0)
                row += '|';
            row += QByteArray(cell.data(), static_cast<qsizetype>(cell.size()));
        }
        rows << row;
    }
    return rows;
}

// What follows the nth blank of line.
QByteArray After(const QByteArray& line, int n) {
    qsizetype at = -1;
    for (int i = 0; i < n; ++i) {
        at = line.indexOf(' ', at + 1);
        if (at < 0)
            return {};
    }
    return line.mid(at + 1);
}

// \xHH written in a script stands for the byte HH.
QByteArray Unescape(const QByteArray& text) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            out += static_cast<char>(text.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Applies a script of changes, one per line: "cell C R text", "row R a|b|c", "move F T",
// "count N", "flush" (the pending changes go to disk as one batch). Texts are taken as
// bytes, with \xHH for any byte.
void Apply(ObservedCells& grid, LiveRecord& record, const QByteArray& script) {
    for (const QByteArray& line : script.split('\n')) {
        const QList<QByteArray> w = line.split(' ');
        const QByteArray text = Unescape(After(line, w[0] == "row" ? 2 : 3));
        if (w[0] == "cell") {
            grid.SetCell(w[1].toInt(), w[2].toInt(), text.toStdString());
        } else if (w[0] == "row") {
            std::vector<std::string> parts;
            for (const QByteArray& p : text.split('|'))
                parts.push_back(p.toStdString());
            std::vector<std::string_view> views(parts.begin(), parts.end());
            grid.SetRowCells(w[1].toInt(), views.data(), static_cast<int>(views.size()));
        } else if (w[0] == "move") {
            grid.MoveRow(w[1].toInt(), w[2].toInt());
        } else if (w[0] == "count") {
            grid.SetRowCount(w[1].toInt());
        } else if (w[0] == "runs") {
            // runs AT:REMOVED:ADDED..., the added rows named n1, n2, ... in their Log cells
            std::vector<RowRun> runs;
            std::vector<std::string> added;
            for (const QByteArray& run : w.mid(1)) {
                const QList<QByteArray> n = run.split(':');
                runs.push_back({n[0].toInt(), n[1].toInt(), n[2].toInt()});
                for (int a = 0; a < runs.back().added; ++a) {
                    added.insert(added.end(), {"", "n" + std::to_string(added.size() / 3 + 1), ""});
                }
            }
            const std::vector<std::string_view> views(added.begin(), added.end());
            grid.ReplaceRowRuns(runs.data(), static_cast<int>(runs.size()), views.data(), 3);
        } else if (w[0] == "flush") {
            record.WaitForDisk();
        } else {
            qFatal("unknown step %s", line.constData());
        }
    }
}

// A journal on a Rows base: header D|L|M and one row a|b|c, as one batch; then a second
// batch that changes row 1's Log cell from "b" to "bXY" (written as the part that changed).
std::string TwoBatches(size_t& firstEnd) {
    CellTable base(3, 2);
    const std::string_view header[] = {"D", "L", "M"};
    const std::string_view row[] = {"a", "b", "c"};
    base.SetRowCells(0, header, 3);
    base.SetRowCells(1, row, 3);
    std::string j(kSignature);
    PutHeader(j, Header{});
    PutAllRows(j, base);
    WindowState w;
    w.usedRows = 2;
    w.logPath = QStringLiteral("/logs/日記.csv");
    PutWindow(j, w);
    PutCommit(j);
    firstEnd = j.size();
    PutCell(j, 1, 1, "b", "bXY");
    const WindowState before = w;
    w.changeCount = 1;
    // Only the counts moved: the names stay as the first batch wrote them.
    PutWindow(j, w, &before);
    PutCommit(j);
    return j;
}

} // namespace

class RecoveryRecordTest : public ScratchFolderTest {
    Q_OBJECT
private slots:
    void init() { QVERIFY(MakeScratchFolder()); }

    void rebuiltExactly_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QList<QByteArray>>("rows");
        const QByteArray header = "D|L|M";
        QTest::newRow("cell typed letter by letter")
            << QByteArray("cell 1 1 a\ncell 1 1 ab\nflush\ncell 1 1 abc")
            << QList<QByteArray>{header, "|abc|"};
        QTest::newRow("new entry past the count, then shown")
            << QByteArray("cell 0 1 2001/05/12\ncell 0 2 \xef\xbd\xb1\ncell 1 2 \ncount 3")
            << QList<QByteArray>{header, "2001/05/12||", "\xef\xbd\xb1||"};
        QTest::newRow("Shift-JIS, a lone lead byte, NUL, CR and LF kept as bytes")
            << QByteArray("cell 1 1 \x93\xfa\x8b\x4c\ncell 2 1 x\x81\n"
                          "cell 2 1 \\x81\\x00\\x0d\\x0a!")
            << QList<QByteArray>{header, QByteArray("|\x93\xfa\x8b\x4c|\x81\0\r\n!", 11)};
        QTest::newRow("middle of a cell replaced, front and back kept")
            << QByteArray("cell 2 1 abcdefgh\nflush\ncell 2 1 abXYZgh\ncell 2 1 abXYZg")
            << QList<QByteArray>{header, "||abXYZg"};
        QTest::newRow("row inserted and deleted as the row commands build them")
            << QByteArray("count 4\nrow 1 1|a|x\nrow 2 2|b|y\nrow 3 3|c|z\nflush\n"
                          "count 5\nmove 4 2\ncell 0 2 \ncell 1 2 \ncell 2 2 \n"
                          "cell 1 2 new\nflush\nmove 1 4\ncount 4")
            << QList<QByteArray>{header, "|new|", "2|b|y", "3|c|z"};
        QTest::newRow("row moved down and back up")
            << QByteArray("count 4\nrow 1 1\nrow 2 2\nrow 3 3\nmove 1 3\nflush\nmove 3 2")
            << QList<QByteArray>{header, "2||", "1||", "3||"};
        QTest::newRow("rows dropped by the count and grown again come back empty")
            << QByteArray("count 4\nrow 3 gone|x|y\ncount 2\ncount 4")
            << QList<QByteArray>{header, "||", "||", "||"};
        QTest::newRow("runs of rows replaced at once, then a cell")
            << QByteArray("count 5\nrow 1 1|a|x\nrow 2 2|b|y\nrow 3 3|c|z\nrow 4 4|d|w\nflush\n"
                          "runs 1:0:1 2:1:0 4:0:2\ncell 2 1 after")
            << QList<QByteArray>{header, "|n1|after", "1|a|x", "3|c|z", "|n2|", "|n3|", "4|d|w"};
        QTest::newRow("runs replacing the first change of a record")
            << QByteArray("runs 1:1:2") << QList<QByteArray>{header, "|n1|", "|n2|"};
        QTest::newRow("a cell emptied")
            << QByteArray("cell 1 1 text\nflush\ncell 1 1 ") << QList<QByteArray>{header, "||"};
    }
    void rebuiltExactly() {
        QFETCH(QByteArray, script);
        QFETCH(QList<QByteArray>, rows);
        ObservedCells grid;
        const std::string_view header[] = {"D", "L", "M"};
        grid.cells.SetRowCells(0, header, 3);
        {
            LiveRecord record(Folder(), grid, [&] {
                WindowState w;
                w.usedRows = grid.RowCount();
                return w;
            });
            grid.observer = &record;
            Apply(grid, record, script);
            record.WaitForDisk();
            QCOMPARE(Rows(grid), rows);
        } // ended without a save: the record stays, its lock goes

        auto found = FindDeadRecords(Folder());
        QCOMPARE(found.size(), size_t{1});
        CellTable rebuilt(3, 2);
        QVERIFY(found[0]->Rebuild(rebuilt));
        QCOMPARE(Rows(rebuilt), rows);
        QCOMPARE(found[0]->Window().usedRows, int(rows.size()));
        QCOMPARE(found[0]->LogName(), QStringLiteral("名前のないログ"));
        found[0]->Remove();
        QCOMPARE(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    // A log saved (its rows written as a save writes them), then changed, then the
    // program gone: the file just written is the record's base where it can stand for
    // the rows, the rows it gives back otherwise are in the record, and the log comes
    // back exactly, also once the saved file is deleted.
    void savedThenChanged_data() {
        QTest::addColumn<QByteArray>("rows"); // rows 1 on, "Date|Log|Memo" a line
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("fileBase");
        QTest::addColumn<QList<QByteArray>>("expected");
        const QByteArray header = "D|L|M";
        QTest::newRow("plain rows")
            << QByteArray("1|a|x\n2|\\x93\\xfa|y") << QByteArray("cell 2 2 yz") << true
            << QList<QByteArray>{header, "1|a|x", "2|\x93\xfa|yz"};
        QTest::newRow("NUL, lone lead bytes at the ends, a blank cell saved as one blank")
            << QByteArray("1|a\\x00b|x\\x82\n2|b\\x82|y\n3|c|\n4|d| q ") << QByteArray("cell 2 4 q")
            << true
            << QList<QByteArray>{header, QByteArray("1|a\0b|x\x82", 8), "2|b\x82|y", "3|c| ",
                                 "4|d|q"};
        QTest::newRow("a row moved, one inserted")
            << QByteArray("1|a\\x00|x\n2|b|y") << QByteArray("count 4\nmove 3 1\nrow 1 0|new|")
            << true << QList<QByteArray>{header, "0|new|", QByteArray("1|a\0|x", 6), "2|b|y"};
        QTest::newRow("a CR in a cell: rows from memory")
            << QByteArray("1|a\\x0db|x\n2|b|y") << QByteArray("cell 1 2 bb") << false
            << QList<QByteArray>{header, "1|a\rb|x", "2|bb|y"};
        QTest::newRow("the saved file gone before the first change: rows from memory")
            << QByteArray("1|a|x\n2|b|y\ngone") << QByteArray("cell 1 2 bb") << false
            << QList<QByteArray>{header, "1|a|x", "2|bb|y"};
        QTest::newRow("a byte 26 in a cell: rows from memory")
            << QByteArray("1|a\\x1a|x\n2|b|y") << QByteArray("cell 1 2 bb") << false
            << QList<QByteArray>{header, "1|a\x1a|x", "2|bb|y"};
    }
    void savedThenChanged() {
        QFETCH(QByteArray, rows);
        QFETCH(QByteArray, script);
        QFETCH(bool, fileBase);
        QFETCH(QList<QByteArray>, expected);
        ObservedCells grid;
        const std::string_view header[] = {"D", "L", "M"};
        grid.cells.SetRowCells(0, header, 3);
        const QString log = Path("log.csv");
        {
            LiveRecord record(Folder(), grid, [&] {
                WindowState w;
                w.usedRows = grid.RowCount();
                w.logPath = log;
                return w;
            });
            grid.observer = &record;
            int r = 1;
            bool gone = false;
            for (const QByteArray& line : rows.split('\n')) {
                if (line == "gone") {
                    gone = true;
                    continue;
                }
                std::vector<std::string> cells;
                for (const QByteArray& c : Unescape(line).split('|'))
                    cells.push_back(c.toStdString());
                std::vector<std::string_view> views(cells.begin(), cells.end());
                grid.SetRowCount(r + 1);
                grid.SetRowCells(r++, views.data(), 3);
            }
            // Saved as the window saves: blank cells made one blank, every row a line.
            TLightStrings list;
            for (int row = 1; row < grid.RowCount(); ++row)
                list.AddWritten([&](GrowingBuffer& out) { AppendRowLine(grid, row, out); });
            posixfile::FileIdentity written;
            list.SaveToFile(log, &written);
            record.MarkClean(Base::Written(log, written));
            QVERIFY(!record.Recording());
            if (gone)
                QVERIFY(QFile::remove(log));

            Apply(grid, record, script);
            record.WaitForDisk();
            QCoreApplication::processEvents(); // a base found stale is told to this thread
            record.WaitForDisk();
            QCOMPARE(Rows(grid), expected);
        } // gone without its end
        const QStringList recs = QDir(Folder()).entryList(QStringList{"rec.*"}, QDir::Dirs);
        QCOMPARE(recs.size(), 1);
        QCOMPARE(QFileInfo::exists(Path(recs[0] + "/base")), fileBase);
        QFile::remove(log);

        auto found = FindDeadRecords(Folder());
        QCOMPARE(found.size(), size_t{1});
        CellTable rebuilt(3, 2);
        rebuilt.SetRowCells(0, header, 3);
        QVERIFY(found[0]->Rebuild(rebuilt));
        QCOMPARE(Rows(rebuilt), expected);
        QCOMPARE(found[0]->Window().logPath, log);
    }

    // Cut at every byte of the last batch: the rows and window of the batch before,
    // whole; only the full journal has the last change.
    void cutAtEveryByte() {
        size_t firstEnd = 0;
        const std::string whole = TwoBatches(firstEnd);
        for (size_t cut = 0; cut <= whole.size(); ++cut) {
            const std::string_view bytes = std::string_view(whole).substr(0, cut);
            const Journal j = ReadJournal(bytes);
            CellTable rebuilt(3, 2);
            if (cut < firstEnd) {
                QCOMPARE(j.batches, 0);
                QVERIFY(!j.hasWindow);
                continue;
            }
            QVERIFY(ReplayJournal(bytes, j, rebuilt));
            const bool all = cut == whole.size();
            QCOMPARE(j.batches, all ? 2 : 1);
            QCOMPARE(j.committedLength, all ? whole.size() : firstEnd);
            QCOMPARE(Rows(rebuilt), (QList<QByteArray>{"D|L|M", all ? "a|bXY|c" : "a|b|c"}));
            QCOMPARE(j.window.changeCount, all ? 1 : 0);
            QCOMPARE(j.window.logPath, QStringLiteral("/logs/日記.csv"));
        }
    }

    // A byte changed anywhere in the last batch: its checksum no longer matches, and the
    // journal reads up to the batch before.
    void damagedByteEndsTheJournal() {
        size_t firstEnd = 0;
        const std::string whole = TwoBatches(firstEnd);
        for (size_t at = firstEnd; at < whole.size(); ++at) {
            std::string damaged = whole;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
            const Journal j = ReadJournal(damaged);
            QCOMPARE(j.committedLength, firstEnd);
            CellTable rebuilt(3, 2);
            QVERIFY(ReplayJournal(damaged, j, rebuilt));
            QCOMPARE(Rows(rebuilt), (QList<QByteArray>{"D|L|M", "a|b|c"}));
        }
    }

    // The checksum is CRC-32C: the standard check value, by the processor's instruction
    // and by the tables alike, at every length around a word and from any start.
    void checksum() {
        QCOMPARE(Crc32c("123456789"), 0xE3069283u);
        QCOMPARE(Crc32cPortable("123456789"), 0xE3069283u);
        QCOMPARE(Crc32c(std::string(32, '\0')), 0x8A9136AAu);
        std::string bytes;
        for (int i = 0; i < 70; ++i)
            bytes.push_back(static_cast<char>(i * 37 + 11));
        for (size_t from = 0; from < 9; ++from) {
            for (size_t n = 0; from + n <= bytes.size(); ++n) {
                const std::string_view part = std::string_view(bytes).substr(from, n);
                QCOMPARE(Crc32c(part), Crc32cPortable(part));
            }
        }
        QCOMPARE(Crc32c("56789", Crc32c("1234")), 0xE3069283u);
        // Long runs go three lanes at a time: around one and two blocks of lanes.
        std::string longer;
        for (int i = 0; i < 2 * 3 * 4096 + 20; ++i)
            longer.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
        for (const size_t n : {size_t{3 * 4096 - 1}, size_t{3 * 4096}, size_t{3 * 4096 + 9},
                               size_t{6 * 4096}, longer.size()}) {
            const std::string_view part = std::string_view(longer).substr(0, n);
            QCOMPARE(Crc32c(part), Crc32cPortable(part));
            QCOMPARE(Crc32c(part.substr(n / 2), Crc32c(part.substr(0, n / 2))),
                     Crc32cPortable(part));
        }
    }

    // The log file's form and what its open left out go through the journal as they
    // were, and stay as the last batch that wrote them set them.
    void windowFormRoundTrip_data() {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<bool>("byteOrderMark");
        QTest::addColumn<bool>("lf");
        // fields, bytes, line count, last line, after the end mark (0/1), the first lines
        QTest::addColumn<QList<qint64>>("left");
        // invalid places, read as UTF-8 (0/1), valid in the other (0/1), the line UTF-8
        // stops at, line count, last line, the first lines; empty for none
        QTest::addColumn<QList<qint64>>("invalid");
        QTest::newRow("the program's own form, nothing left out")
            << false << false << false << QList<qint64>{0, 0, 0, 0, 0} << QList<qint64>{};
        QTest::newRow("UTF-8 with its mark, LF, fields left out on six lines")
            << true << true << true << QList<qint64>{7, 120, 6, 900, 0, 3, 4, 10, 11, 500}
            << QList<qint64>{};
        QTest::newRow("Shift-JIS, LF, bytes after a byte 26")
            << false << false << true << QList<qint64>{0, 4000000000LL, 1, 77, 1, 77}
            << QList<qint64>{};
        QTest::newRow("Shift-JIS read as UTF-8")
            << true << false << false << QList<qint64>{0, 0, 0, 0, 0}
            << QList<qint64>{5000000000LL, 1, 1, 0, 1000000, 1000000, 1, 2, 3, 4, 5};
        QTest::newRow("a UTF-8 head read as Shift-JIS, a lead byte left out")
            << false << false << false << QList<qint64>{0, 1, 1, 20, 0, 20}
            << QList<qint64>{2, 0, 0, 20001, 2, 20, 3, 20};
    }
    void windowFormRoundTrip() {
        QFETCH(bool, utf8);
        QFETCH(bool, byteOrderMark);
        QFETCH(bool, lf);
        QFETCH(QList<qint64>, left);
        QFETCH(QList<qint64>, invalid);
        WindowState w;
        w.usedRows = 2;
        w.logPath = QStringLiteral("/logs/a.csv");
        w.logForm = {utf8 ? TextEncoding::Utf8 : TextEncoding::Cp932, byteOrderMark,
                     lf ? LineEnds::Lf : LineEnds::CrLf};
        w.leftOut.fields = left[0];
        w.leftOut.bytes = left[1];
        w.leftOut.lineCount = left[2];
        w.leftOut.lastLine = left[3];
        w.leftOut.afterEndMark = left[4] != 0;
        w.leftOut.firstLines = std::vector<int64_t>(left.begin() + 5, left.end());
        if (!invalid.isEmpty()) {
            InvalidBytes& i = w.leftOut.invalid;
            i.places = invalid[0];
            i.readAs = invalid[1] != 0 ? TextEncoding::Utf8 : TextEncoding::Cp932;
            i.validInOther = invalid[2] != 0;
            i.utf8Until = invalid[3];
            i.lineCount = invalid[4];
            i.lastLine = invalid[5];
            i.firstLines = std::vector<int64_t>(invalid.begin() + 6, invalid.end());
        }
        std::string j(kSignature);
        PutHeader(j, Header{});
        PutAllRows(j, CellTable(3, 2));
        PutWindow(j, w);
        PutCommit(j);
        // A second batch that moves only the counts leaves the form as the first set it.
        WindowState later = w;
        later.changeCount = 3;
        const size_t before = j.size();
        PutWindow(j, later, &w);
        QCOMPARE(j.size() - before, size_t{8 + 10}); // one record: the counts
        PutCommit(j);
        const Journal read = ReadJournal(j);
        QCOMPARE(read.batches, 2);
        QVERIFY(read.hasWindow);
        QCOMPARE(read.window.logForm.encoding, utf8 ? TextEncoding::Utf8 : TextEncoding::Cp932);
        QCOMPARE(read.window.logForm.byteOrderMark, byteOrderMark);
        QCOMPARE(read.window.logForm.lineEnds, lf ? LineEnds::Lf : LineEnds::CrLf);
        QCOMPARE(read.window.leftOut.fields, left[0]);
        QCOMPARE(read.window.leftOut.bytes, left[1]);
        QCOMPARE(read.window.leftOut.lineCount, left[2]);
        QCOMPARE(read.window.leftOut.lastLine, left[3]);
        QCOMPARE(read.window.leftOut.afterEndMark, left[4] != 0);
        QCOMPARE(QList<qint64>(read.window.leftOut.firstLines.begin(),
                               read.window.leftOut.firstLines.end()),
                 left.mid(5));
        const InvalidBytes& i = read.window.leftOut.invalid;
        QCOMPARE(i.places, invalid.value(0));
        QCOMPARE(i.readAs, invalid.value(1) != 0 ? TextEncoding::Utf8 : TextEncoding::Cp932);
        QCOMPARE(i.validInOther, invalid.value(2) != 0);
        QCOMPARE(i.utf8Until, invalid.value(3));
        QCOMPARE(i.lineCount, invalid.value(4));
        QCOMPARE(i.lastLine, invalid.value(5));
        QCOMPARE(QList<qint64>(i.firstLines.begin(), i.firstLines.end()), invalid.mid(6));
        QVERIFY(read.window == later);
    }

    // The form's record as journals wrote it before it held the open's invalid places,
    // byte by byte: it reads back with what was left out, and no invalid place.
    void formRecordWithoutInvalidPlaces() {
        std::string j(kSignature);
        PutHeader(j, Header{});
        PutAllRows(j, CellTable(3, 2));
        WindowState w;
        w.usedRows = 2;
        PutWindow(j, w);
        PutCommit(j);
        const std::string payload("\x0b"                // the form's record
                                  "\x01\x00\x01"        // UTF-8, no mark, LF
                                  "\x02\0\0\0\0\0\0\0"  // two fields
                                  "\x09\0\0\0\0\0\0\0"  // nine bytes
                                  "\x01\0\0\0\0\0\0\0"  // on one line
                                  "\x01\0\0\0"          // one line named:
                                  "\x07\0\0\0\0\0\0\0"  // line 7
                                  "\x00"                // no byte 26
                                  "\x07\0\0\0\0\0\0\0", // the last line noted
                                  49);
        const uint32_t length = static_cast<uint32_t>(payload.size());
        const uint32_t crc = Crc32c(payload);
        for (int i = 0; i < 4; ++i)
            j.push_back(static_cast<char>(length >> (8 * i)));
        for (int i = 0; i < 4; ++i)
            j.push_back(static_cast<char>(crc >> (8 * i)));
        j += payload;
        PutCommit(j);
        const Journal read = ReadJournal(j);
        QCOMPARE(read.batches, 2);
        QVERIFY(read.hasWindow);
        QCOMPARE(read.window.logForm.encoding, TextEncoding::Utf8);
        QCOMPARE(read.window.logForm.lineEnds, LineEnds::Lf);
        QCOMPARE(static_cast<qint64>(read.window.leftOut.fields), qint64(2));
        QCOMPARE(static_cast<qint64>(read.window.leftOut.bytes), qint64(9));
        QCOMPARE(QList<qint64>(read.window.leftOut.firstLines.begin(),
                               read.window.leftOut.firstLines.end()),
                 QList<qint64>{7});
        QVERIFY(read.window.leftOut.invalid == InvalidBytes{});
        // Written today, a form with nothing invalid is that same record.
        WindowState today;
        today.logForm = {TextEncoding::Utf8, false, LineEnds::Lf};
        today.leftOut = read.window.leftOut;
        const WindowState sameCounts; // only the form differs from it
        std::string again;
        PutWindow(again, today, &sameCounts);
        QCOMPARE(again.substr(8), payload);
    }

    // A journal with no record of the form (as every journal before it had one) reads
    // back with the program's own form and nothing left out.
    void journalWithoutForm() {
        WindowState w;
        w.usedRows = 4;
        w.logPath = QStringLiteral("/logs/a.csv");
        std::string j(kSignature);
        PutHeader(j, Header{});
        PutAllRows(j, CellTable(3, 2));
        const WindowState none; // the same form: only the counts and the names are written
        PutWindow(j, w, &none);
        PutCommit(j);
        const Journal read = ReadJournal(j);
        QVERIFY(read.hasWindow);
        QCOMPARE(read.window.usedRows, 4);
        QVERIFY(read.window.logForm == LogFileForm{});
        QVERIFY(read.window.leftOut == LeftOut{});
    }

    // A save mark reads back only whole; a shorter mark written over a longer one reads
    // as itself.
    void saveMark() {
        const SaveMark longer{QStringLiteral("/logs/日記 とても長い名前.csv"), 58000000,
                              0x12345678u};
        const SaveMark shorter{QStringLiteral("/a.csv"), 35, 0xE3069283u};
        const std::string bytes = PutSaveMark(longer);
        SaveMark read;
        for (size_t cut = 0; cut < bytes.size(); ++cut)
            QVERIFY(!ReadSaveMark(std::string_view(bytes).substr(0, cut), read));
        QVERIFY(ReadSaveMark(bytes, read));
        QVERIFY(read == longer);
        std::string over = bytes;
        const std::string second = PutSaveMark(shorter);
        over.replace(0, second.size(), second);
        QVERIFY(ReadSaveMark(over, read));
        QVERIFY(read == shorter);
        std::string damaged = second;
        damaged[damaged.size() - 3] ^= 1;
        QVERIFY(!ReadSaveMark(damaged, read));
    }

    // Which rows a log file just written from them does not give back: a table of
    // single rows, each also written and read back through the log's own line rules.
    void rowsNotReadBack_data() {
        QTest::addColumn<QByteArray>("row");  // Date|Log|Memo, \xHH for any byte
        QTest::addColumn<int>("verdict");     // 0 read back, 1 recorded, 2 file unusable
        QTest::addColumn<bool>("linesEqual"); // the row read back from its line is itself
        QTest::newRow("plain") << QByteArray("2001/05/12|log|memo") << 0 << true;
        QTest::newRow("Shift-JIS, second bytes that look like lead bytes")
            << QByteArray("\\x93\\xfa|\\x83\\x81\\x83\\x82|\\x8b\\x4c") << 0 << true;
        QTest::newRow("blank cells as the save leaves them") << QByteArray(" | | ") << 0 << true;
        QTest::newRow("blanks around, quotes, commas, tab, LF")
            << QByteArray(" a |\"q\",x|t\\x09a\\x0ab") << 0 << true;
        QTest::newRow("a lead byte pairs with a comma") << QByteArray("\\x82,x|y|z") << 0 << true;
        QTest::newRow("NUL") << QByteArray("a|b\\x00c|d") << 1 << false;
        QTest::newRow("lone lead byte at the end of the Log")
            << QByteArray("a|b\\x82|c") << 1 << false;
        QTest::newRow("lone lead byte at the end of a quoted Memo")
            << QByteArray("a|b|c d\\x82") << 1 << false;
        QTest::newRow("two lead bytes at the end: one character")
            << QByteArray("a|b\\x82\\x82|c") << 0 << true;
        QTest::newRow("empty cell never saved as it is") << QByteArray("a||c") << 1 << false;
        // These two read back whole from their line; it is the file that splits the
        // line at the CR and ends at the byte 26.
        QTest::newRow("CR splits the line") << QByteArray("a|b\\x0dc|d") << 2 << true;
        QTest::newRow("byte 26 ends the file") << QByteArray("a|b\\x1a|d") << 2 << true;
    }
    // 会 in UTF-8 ends in 9A, a Shift-JIS lead byte: only in a Shift-JIS log would its
    // row need recording after a save.
    void rowsOfAUtf8LogReadBack() {
        CellTable grid(3, 2);
        const std::string_view row[] = {"\xe4\xbc\x9a", "x", "y"};
        grid.SetRowCells(1, row, 3);
        std::string utf8;
        QVERIFY(PutRowsNotReadBack(utf8, grid, TextEncoding::Utf8));
        QCOMPARE(utf8.size(), size_t{0});
        std::string sjis;
        QVERIFY(PutRowsNotReadBack(sjis, grid, TextEncoding::Cp932));
        QVERIFY(!sjis.empty());
    }
    void rowsNotReadBack() {
        QFETCH(QByteArray, row);
        QFETCH(int, verdict);
        QFETCH(bool, linesEqual);
        CellTable grid(3, 3);
        std::vector<std::string> cells;
        for (const QByteArray& c : Unescape(row).split('|'))
            cells.push_back(c.toStdString());
        const std::string_view views[] = {cells[0], cells[1], cells[2], "2", "x", "y"};
        grid.SetRowCells(1, views, 3);
        grid.SetRowCells(2, views + 3, 3);
        std::string out;
        const bool usable = PutRowsNotReadBack(out, grid);
        QCOMPARE(usable, verdict != 2);
        if (usable) {
            // The rows recorded, replayed over an empty grid: row 1 alone, as it is.
            CellTable replayed(3, 3);
            std::string journal(kSignature);
            PutHeader(journal, Header{});
            journal += out;
            PutWindow(journal, WindowState{});
            PutCommit(journal);
            QVERIFY(ReplayJournal(journal, ReadJournal(journal), replayed));
            QCOMPARE(Rows(replayed),
                     (QList<QByteArray>{"||", verdict == 1 ? Unescape(row) : "||", "||"}));
        }
        // The line rules themselves: written as a save writes (on a copy, since a save
        // makes blank cells one blank) and read as an open reads.
        CellTable copy(3, 2);
        copy.SetRowCells(1, views, 3);
        const std::string line = RowToLine(copy, 1);
        CellTable back(3, 2);
        LineToRow(line, back, 1);
        QCOMPARE(Rows(back)[1] == Unescape(row), linesEqual);
    }

    // A record whose program still runs is never offered: its lock is held.
    void liveRecordNotOffered() {
        ObservedCells grid;
        LiveRecord record(Folder(), grid, [] { return WindowState{}; });
        grid.observer = &record;
        grid.SetCell(1, 1, "x");
        record.WaitForDisk();
        QCOMPARE(QDir(Folder()).entryList(QStringList{"rec.*"}, QDir::Dirs).size(), 1);
        QVERIFY(FindDeadRecords(Folder()).empty());
        record.MarkClean(Base::Memory());
        record.WaitForDisk();
        QCOMPARE(QDir(Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

    // Folder and files are the user's alone.
    void permissions() {
        const QString state = Path("state/quillbook");
        ObservedCells grid;
        LiveRecord record(state, grid, [] { return WindowState{}; });
        grid.observer = &record;
        grid.SetCell(1, 1, "x");
        record.WaitForDisk();
        QCOMPARE(QFileInfo(state).permissions() & 0x0777u, QFile::Permissions(0x0700));
        const QStringList recs = QDir(state).entryList(QStringList{"rec.*"}, QDir::Dirs);
        QCOMPARE(recs.size(), 1);
        const QDir rec(state + "/" + recs[0]);
        QCOMPARE(QFileInfo(rec.path()).permissions() & 0x0777u, QFile::Permissions(0x0700));
        for (const QString& f : rec.entryList(QDir::Files))
            QCOMPARE(QFileInfo(rec.filePath(f)).permissions() & 0x0777u,
                     QFile::Permissions(0x0600));
        record.MarkClean(Base::Memory());
    }
};

QTEST_GUILESS_MAIN(RecoveryRecordTest)
#include "tst_recoveryrecord.moc"
