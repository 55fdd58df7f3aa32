// The row merge against a replay of what each side did: random histories on two copies
// of one log (appends, inserts, edits of one cell, deletions, moves, a row appended
// alike on both), merged three-way, and the result checked against what the histories
// say must survive, must go and must not repeat; then the merge again, against itself,
// and with the sides swapped. A fixed seed makes every run the same cases.

#include "MergeRows.h"

#include "merge/RowMerge.h"

#include <QTest>
#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace mergetest;

namespace {

// A row as one side holds it, and what that side did to it.
struct Row {
    std::array<std::string, 3> cells;
    int base = -1; // the base row it is, or -1 for a row this side added
    bool edited = false;
    bool moved = false; // moved, or passed by a row moved
};

using Side = std::vector<Row>;

QString Text(const Row& row) {
    return QString::fromStdString(row.cells[0] + "|" + row.cells[1] + "|" + row.cells[2]);
}

QStringList Texts(const Side& side) {
    QStringList lines;
    for (const Row& row : side)
        lines << Text(row);
    return lines;
}

std::string StampText(int minutes) {
    return "2026/12/18 " + std::to_string(minutes / 60 % 24) + ":" +
           (minutes % 60 < 10 ? "0" : "") + std::to_string(minutes % 60) + ":00";
}

class Histories {
public:
    // Distinct cases give every row its own text; the others draw texts and stamps from a
    // handful, so that rows repeat and the alignment has few unique rows to anchor on.
    Histories(uint64_t seed, bool distinct) : Random(seed), Distinct(distinct) {
        const int rows = static_cast<int>(Pick(24));
        for (int i = 0; i < rows; ++i) {
            Row row = NewRow(i * 10);
            row.base = i;
            Base.push_back(row);
        }
        Mine = Base;
        Theirs = Base;
        Clock = rows * 10;
        for (Side* side : {&Mine, &Theirs}) {
            const int steps = static_cast<int>(Pick(side == &Mine ? 7 : 6));
            for (int s = 0; s < steps; ++s)
                Step(*side);
        }
        if (Pick(4) == 0) {
            const Row both = NewRow(Clock += 3);
            Mine.push_back(both);
            Theirs.push_back(both);
        }
    }

    Side Base;
    Side Mine;
    Side Theirs;

private:
    uint64_t Pick(uint64_t below) { return below ? Random() % below : 0; }

    Row NewRow(int minutes) {
        Row row;
        if (Distinct) {
            // Now and then a row without a stamp, or with one another row has.
            const uint64_t kind = Pick(10);
            row.cells[0] = kind == 0 ? "" : StampText(kind == 1 ? minutes / 20 * 20 : minutes);
            row.cells[1] = "t" + std::to_string(Serial++);
            row.cells[2] = Pick(3) == 0 ? "m" + std::to_string(Serial++) : "";
        } else {
            row.cells[0] = StampText(static_cast<int>(Pick(3)) * 10);
            row.cells[1] = std::string(1, static_cast<char>('a' + Pick(3)));
        }
        return row;
    }

    void Step(Side& side) {
        const size_t at = static_cast<size_t>(Pick(side.size() + 1));
        switch (Pick(6)) {
        case 0: // appended, the usual case
        case 1:
            side.push_back(NewRow(Clock += static_cast<int>(1 + Pick(5))));
            break;
        case 2:
            side.insert(side.begin() + static_cast<long>(at),
                        NewRow(static_cast<int>(Pick(static_cast<uint64_t>(Clock)))));
            break;
        case 3:
            if (at < side.size()) {
                Row& row = side[at];
                const size_t col = static_cast<size_t>(Pick(3));
                row.cells[col] = Distinct ? (col == 0 ? StampText(Clock + 1000 + Serial++)
                                                      : "e" + std::to_string(Serial++))
                                          : std::string(1, static_cast<char>('a' + Pick(3)));
                row.edited = true;
            }
            break;
        case 4:
            if (at < side.size())
                side.erase(side.begin() + static_cast<long>(at));
            break;
        case 5:
            if (at < side.size()) {
                const Row row = side[at];
                side.erase(side.begin() + static_cast<long>(at));
                const size_t to = static_cast<size_t>(Pick(side.size() + 1));
                side.insert(side.begin() + static_cast<long>(to), row);
                // A row moved past others is the same change as those rows moved past it
                // the other way: which of them moved is the alignment's guess.
                for (size_t k = std::min(at, to); k <= std::max(at, to); ++k)
                    side[k].moved = true;
            }
            break;
        }
    }

    std::mt19937_64 Random;
    bool Distinct;
    int Clock = 0;
    int Serial = 0;
};

// Where each base row went on a side, if the side still holds it.
std::map<int, const Row*> ByBase(const Side& side) {
    std::map<int, const Row*> rows;
    for (const Row& row : side) {
        if (row.base >= 0)
            rows[row.base] = &row;
    }
    return rows;
}

struct Merged {
    CellTable base;
    CellTable mine;
    CellTable theirs;
    merge::MergeResult result;
    QStringList texts;
};

QStringList MergeTexts(const std::vector<merge::RowKey>& base, const CellTable& mine,
                       const CellTable& theirs) {
    const merge::MergeResult result = merge::Merge3(base, RowsOf(mine), RowsOf(theirs), StampKey());
    return mergetest::Texts(result, RowsOf(mine), RowsOf(theirs));
}

bool Moved(const Side& side) {
    return std::any_of(side.begin(), side.end(), [](const Row& row) { return row.moved; });
}

QStringList Sorted(QStringList lines) {
    lines.sort();
    return lines;
}

QString Describe(const Histories& h, const QStringList& merged) {
    return QStringLiteral("\nbase:   %1\nmine:   %2\ntheirs: %3\nmerged: %4")
        .arg(Texts(h.Base).join(QStringLiteral(" / ")), Texts(h.Mine).join(QStringLiteral(" / ")),
             Texts(h.Theirs).join(QStringLiteral(" / ")), merged.join(QStringLiteral(" / ")));
}

} // namespace

class MergePropertyTest : public QObject {
    Q_OBJECT
private slots:
    void histories_data() {
        QTest::addColumn<uint64_t>("seed");
        QTest::addColumn<bool>("distinct");
        QTest::addColumn<int>("cases");
        QTest::newRow("distinct rows") << uint64_t(20261218) << true << 2000;
        QTest::newRow("repeated rows and stamps") << uint64_t(1218) << false << 2000;
    }

    void histories() {
        QFETCH(uint64_t, seed);
        QFETCH(bool, distinct);
        QFETCH(int, cases);
        for (int n = 0; n < cases; ++n) {
            const Histories h(seed + static_cast<uint64_t>(n), distinct);
            const CellTable base = TableOf(Texts(h.Base));
            const CellTable mine = TableOf(Texts(h.Mine));
            const CellTable theirs = TableOf(Texts(h.Theirs));
            const std::vector<merge::RowKey> baseKeys = merge::KeysOf(RowsOf(base));
            const merge::MergeResult result =
                merge::Merge3(baseKeys, RowsOf(mine), RowsOf(theirs), StampKey());
            const QStringList merged = mergetest::Texts(result, RowsOf(mine), RowsOf(theirs));
            const QString about = QStringLiteral("case %1").arg(n) + Describe(h, merged);

            // A side left as it was gives the other side exactly.
            if (Texts(h.Mine) == Texts(h.Base))
                QVERIFY2(merged == Texts(h.Theirs) && result.sameAsTheirs, qPrintable(about));
            if (Texts(h.Theirs) == Texts(h.Base))
                QVERIFY2(merged == Texts(h.Mine) && result.sameAsMine, qPrintable(about));

            // Merging the result with the same theirs again changes nothing, with theirs
            // as the base; and from the old base where rows have texts of their own and
            // stay in their order (with rows repeated or moved, which copy stayed in place
            // is the alignment's guess, and a second merge may guess otherwise).
            const CellTable again = TableOf(merged);
            QVERIFY2(MergeTexts(merge::KeysOf(RowsOf(theirs)), again, theirs) == merged,
                     qPrintable(about));
            if (distinct) {
                if (!Moved(h.Mine) && !Moved(h.Theirs))
                    QVERIFY2(MergeTexts(baseKeys, again, theirs) == merged, qPrintable(about));
                // The sides swapped give the same rows.
                QVERIFY2(Sorted(MergeTexts(baseKeys, theirs, mine)) == Sorted(merged),
                         qPrintable(about));
            }

            // With rows repeated, an edit is no different from a row deleted and a like
            // row added: those cases exercise the alignment's fallbacks and the checks above.
            if (distinct)
                CheckAgainstHistories(h, merged, about);
        }
    }

private:
    // Rows with texts of their own: each row's fate follows from what the two sides did.
    void CheckAgainstHistories(const Histories& h, const QStringList& merged,
                               const QString& about) {
        std::map<QString, int> times;
        for (const QString& line : merged)
            ++times[line];
        const auto count = [&](const Row& row) {
            const auto found = times.find(Text(row));
            return found == times.end() ? 0 : found->second;
        };
        // Rows a side added are all kept; a row added alike on both is kept once.
        for (const Side* side : {&h.Mine, &h.Theirs}) {
            for (const Row& row : *side) {
                if (row.base < 0)
                    QVERIFY2(count(row) >= 1, qPrintable("added row lost: " + Text(row) + about));
            }
        }
        const std::map<int, const Row*> mine = ByBase(h.Mine);
        const std::map<int, const Row*> theirs = ByBase(h.Theirs);
        for (const Row& original : h.Base) {
            const auto m = mine.find(original.base);
            const auto t = theirs.find(original.base);
            const Row* mineRow = m == mine.end() ? nullptr : m->second;
            const Row* theirsRow = t == theirs.end() ? nullptr : t->second;
            const auto untouched = [](const Row* row) {
                return row && !row->edited && !row->moved;
            };
            const QString what = "row " + Text(original) + ": ";
            if (untouched(mineRow) && untouched(theirsRow)) {
                QVERIFY2(count(original) == 1, qPrintable(what + "kept by both" + about));
            } else if (untouched(mineRow) && !theirsRow) {
                QVERIFY2(count(original) == 0, qPrintable(what + "deleted there" + about));
            } else if (untouched(theirsRow) && !mineRow) {
                QVERIFY2(count(original) == 0, qPrintable(what + "deleted here" + about));
            } else if (untouched(mineRow) && theirsRow->edited) {
                QVERIFY2(count(*theirsRow) >= 1, qPrintable(what + "their edit" + about));
                if (!theirsRow->moved)
                    QVERIFY2(count(original) == 0, qPrintable(what + "old text" + about));
            } else if (untouched(theirsRow) && mineRow->edited) {
                QVERIFY2(count(*mineRow) >= 1, qPrintable(what + "my edit" + about));
                if (!mineRow->moved)
                    QVERIFY2(count(original) == 0, qPrintable(what + "old text" + about));
            } else if (mineRow && theirsRow && mineRow->edited && theirsRow->edited) {
                // Both versions side by side, or one row with each side's changed cells.
                Row both = original;
                bool clash = false;
                for (size_t c = 0; c < 3; ++c) {
                    const bool mineChanged = mineRow->cells[c] != original.cells[c];
                    const bool theirsChanged = theirsRow->cells[c] != original.cells[c];
                    clash = clash || (mineChanged && theirsChanged &&
                                      mineRow->cells[c] != theirsRow->cells[c]);
                    both.cells[c] = mineChanged ? mineRow->cells[c] : theirsRow->cells[c];
                }
                const bool versions = count(*mineRow) >= 1 && count(*theirsRow) >= 1;
                QVERIFY2(versions || (!clash && count(both) == 1),
                         qPrintable(what + "edited on both" + about));
            } else {
                // Deleted on one side and edited on the other, or moved: an edit survives.
                // (A moved row the other side deleted may go or stay: the alignment may
                // see it as the row that stayed in place.)
                for (const Row* row : {mineRow, theirsRow}) {
                    if (row && row->edited)
                        QVERIFY2(count(*row) >= 1, qPrintable(what + "kept as edited" + about));
                }
            }
        }
        // No row twice, but for a row both sides moved (each to its own place).
        for (const auto& [line, n] : times) {
            bool movedOnBoth = false;
            for (const Row& row : h.Base) {
                const auto m = mine.find(row.base);
                const auto t = theirs.find(row.base);
                movedOnBoth =
                    movedOnBoth || (Text(row) == line && m != mine.end() && t != theirs.end() &&
                                    m->second->moved && t->second->moved);
            }
            QVERIFY2(n == 1 || movedOnBoth, qPrintable("twice: " + line + about));
        }
    }
};

QTEST_GUILESS_MAIN(MergePropertyTest)
#include "tst_mergeproperty.moc"
