#include "merge/ThreeWayStretch.h"

#include "merge/CellMerge.h"
#include "merge/ChangePairing.h"
#include "merge/EqualRows.h"
#include "merge/Weave.h"

#include <span>

namespace merge {

namespace {

// One side's rows in the stretch, seen from base: for each base row the side's row that
// still holds it, and for each of the side's rows the base row it holds (-1: none).
struct SideView {
    std::vector<int> fromBase;
    std::vector<int> toBase;
};

SideView ViewOf(const std::vector<int>& inSide, int base0, int base1, int side0, int side1) {
    SideView view{std::vector<int>(static_cast<size_t>(base1 - base0), -1),
                  std::vector<int>(static_cast<size_t>(side1 - side0), -1)};
    for (int i = base0; i < base1; ++i) {
        const int at = inSide[static_cast<size_t>(i)];
        if (at >= 0) {
            view.fromBase[static_cast<size_t>(i - base0)] = at - side0;
            view.toBase[static_cast<size_t>(at - side0)] = i - base0;
        }
    }
    return view;
}

// A side that holds the stretch's base rows and nothing else left it as it was.
bool Unchanged(const SideView& view) {
    for (int at : view.fromBase) {
        if (at < 0)
            return false;
    }
    return view.fromBase.size() == view.toBase.size();
}

// For each base row the side took away, the side's row it became, or -1. Only rows open
// on both sides take part: base rows not settled otherwise, the side's rows that hold
// no base row and are not found alike on the other side.
std::vector<int> Changes(std::span<const RowKey> baseKeys, const std::vector<bool>& baseOpen,
                         std::span<const RowKey> sideKeys, const std::vector<bool>& sideOpen) {
    std::vector<RowKey> olds;
    std::vector<int> oldAt;
    std::vector<RowKey> news;
    std::vector<int> newAt;
    for (size_t i = 0; i < baseOpen.size(); ++i) {
        if (baseOpen[i]) {
            olds.push_back(baseKeys[i]);
            oldAt.push_back(static_cast<int>(i));
        }
    }
    for (size_t j = 0; j < sideOpen.size(); ++j) {
        if (sideOpen[j]) {
            news.push_back(sideKeys[j]);
            newAt.push_back(static_cast<int>(j));
        }
    }
    std::vector<int> became(baseOpen.size(), -1);
    const std::vector<int> paired = PairChanges(olds, news);
    for (size_t k = 0; k < paired.size(); ++k) {
        if (paired[k] >= 0)
            became[static_cast<size_t>(oldAt[k])] = newAt[static_cast<size_t>(paired[k])];
    }
    return became;
}

template <class T> std::span<const T> Part(const std::vector<T>& all, int first, int end) {
    return std::span<const T>(all).subspan(static_cast<size_t>(first),
                                           static_cast<size_t>(end - first));
}

// Theirs changed the stretch and mine did not: theirs' rows, and what they brought.
void TakeTheirs(const Stretch& s, const BaseRows& base, const Sides& sides, MergeResult& result) {
    for (int t = s.theirs0; t < s.theirs1; ++t)
        result.rows.push_back(FromTheirs(t));
    // No row of theirs here holds a base row: every base row is gone from theirs.
    const std::vector<int> became = PairChanges(Part(base.keys, s.base0, s.base1),
                                                Part(sides.theirsKeys, s.theirs0, s.theirs1));
    int changed = 0;
    for (int to : became)
        changed += to >= 0;
    result.changed += changed;
    result.deleted += (s.base1 - s.base0) - changed;
    result.added += (s.theirs1 - s.theirs0) - changed;
}

void TakeMine(const Stretch& s, MergeResult& result) {
    for (int j = s.mine0; j < s.mine1; ++j)
        result.rows.push_back(FromMine(j));
}

bool SameOnBoth(const Stretch& s, const Sides& sides) {
    if (s.mine1 - s.mine0 != s.theirs1 - s.theirs0)
        return false;
    for (int k = 0; k < s.mine1 - s.mine0; ++k) {
        if (sides.mineHashes[static_cast<size_t>(s.mine0 + k)] !=
            sides.theirsHashes[static_cast<size_t>(s.theirs0 + k)])
            return false;
    }
    return true;
}

} // namespace

void MergeStretch(const Stretch& s, const BaseRows& base, const Sides& sides, MergeResult& result) {
    const SideView mine = ViewOf(base.inMine, s.base0, s.base1, s.mine0, s.mine1);
    const SideView theirs = ViewOf(base.inTheirs, s.base0, s.base1, s.theirs0, s.theirs1);
    if (Unchanged(theirs) || SameOnBoth(s, sides))
        return TakeMine(s, result);
    if (Unchanged(mine))
        return TakeTheirs(s, base, sides, result);

    const int baseCount = s.base1 - s.base0;
    const int mineCount = s.mine1 - s.mine0;
    const int theirsCount = s.theirs1 - s.theirs0;
    // Rows alike on both sides are kept once: added alike, changed alike, or a row one
    // side kept and the other put elsewhere.
    std::vector<bool> mineNew(static_cast<size_t>(mineCount));
    std::vector<bool> theirsNew(static_cast<size_t>(theirsCount));
    for (int j = 0; j < mineCount; ++j)
        mineNew[static_cast<size_t>(j)] = mine.toBase[static_cast<size_t>(j)] < 0;
    for (int t = 0; t < theirsCount; ++t)
        theirsNew[static_cast<size_t>(t)] = theirs.toBase[static_cast<size_t>(t)] < 0;
    const std::vector<int> mineSame =
        EqualRows(sides.MineHashes(s.mine0, mineCount), sides.TheirsHashes(s.theirs0, theirsCount),
                  mineNew, theirsNew);
    const std::vector<int> theirsSame = Inverse(mineSame, static_cast<size_t>(theirsCount));

    // A base row is settled when the row a side still holds of it is kept alike on both.
    std::vector<bool> mineGone(static_cast<size_t>(baseCount));
    std::vector<bool> theirsGone(static_cast<size_t>(baseCount));
    for (int i = 0; i < baseCount; ++i) {
        const int m = mine.fromBase[static_cast<size_t>(i)];
        const int t = theirs.fromBase[static_cast<size_t>(i)];
        const bool settled = (m >= 0 && mineSame[static_cast<size_t>(m)] >= 0) ||
                             (t >= 0 && theirsSame[static_cast<size_t>(t)] >= 0);
        mineGone[static_cast<size_t>(i)] = !settled && m < 0;
        theirsGone[static_cast<size_t>(i)] = !settled && t < 0;
    }
    for (int j = 0; j < mineCount; ++j)
        mineNew[static_cast<size_t>(j)] =
            mineNew[static_cast<size_t>(j)] && mineSame[static_cast<size_t>(j)] < 0;
    for (int t = 0; t < theirsCount; ++t)
        theirsNew[static_cast<size_t>(t)] =
            theirsNew[static_cast<size_t>(t)] && theirsSame[static_cast<size_t>(t)] < 0;
    const std::span<const RowKey> baseKeys = Part(base.keys, s.base0, s.base1);
    const std::vector<int> mineBecame =
        Changes(baseKeys, mineGone, Part(sides.mineKeys, s.mine0, s.mine1), mineNew);
    const std::vector<int> theirsBecame =
        Changes(baseKeys, theirsGone, Part(sides.theirsKeys, s.theirs0, s.theirs1), theirsNew);

    // What each row leaves, before the base rows' rules: rows alike on both sides once
    // (with mine), each side's own rows as they are, rows holding a base row decided below.
    std::vector<RowOut> mineOut(static_cast<size_t>(mineCount));
    std::vector<RowOut> theirsOut(static_cast<size_t>(theirsCount));
    for (int j = 0; j < mineCount; ++j) {
        RowOut& out = mineOut[static_cast<size_t>(j)];
        if (mineSame[static_cast<size_t>(j)] >= 0) {
            out.Set(FromMine(s.mine0 + j));
            out.link = mineSame[static_cast<size_t>(j)];
        } else if (mineNew[static_cast<size_t>(j)]) {
            out.Set(FromMine(s.mine0 + j));
        }
    }
    for (int t = 0; t < theirsCount; ++t) {
        if (theirsNew[static_cast<size_t>(t)])
            theirsOut[static_cast<size_t>(t)].Set(FromTheirs(s.theirs0 + t));
    }
    int theirsChanges = 0;
    for (int i = 0; i < baseCount; ++i) {
        const bool settled =
            !mineGone[static_cast<size_t>(i)] && !theirsGone[static_cast<size_t>(i)];
        if (settled)
            continue;
        const int m = mine.fromBase[static_cast<size_t>(i)];
        const int t = theirs.fromBase[static_cast<size_t>(i)];
        const int mc = mineBecame[static_cast<size_t>(i)];
        const int tc = theirsBecame[static_cast<size_t>(i)];
        theirsChanges += tc >= 0;
        if (m >= 0) {
            // Mine left it, theirs changed or deleted it.
            RowOut& out = mineOut[static_cast<size_t>(m)];
            if (tc >= 0) {
                out.Set(FromTheirs(s.theirs0 + tc));
                out.link = tc;
                theirsOut[static_cast<size_t>(tc)].Clear();
                ++result.changed;
            } else {
                out.Clear();
                ++result.deleted;
            }
        } else if (t >= 0) {
            // Theirs left it, mine changed or deleted it: theirs' copy goes.
            if (mc >= 0)
                mineOut[static_cast<size_t>(mc)].link = t;
        } else if (mc >= 0 && tc >= 0) {
            RowOut& out = mineOut[static_cast<size_t>(mc)];
            const std::optional<uint8_t> cells = MergeCells(
                baseKeys[static_cast<size_t>(i)], sides.mineKeys[static_cast<size_t>(s.mine0 + mc)],
                sides.theirsKeys[static_cast<size_t>(s.theirs0 + tc)]);
            if (!cells) {
                out.Set(FromMine(s.mine0 + mc, true), FromTheirs(s.theirs0 + tc, true));
            } else if (*cells) {
                MergedRow merged;
                merged.from = MergedRow::From::Cells;
                merged.theirsCells = *cells;
                merged.mine = s.mine0 + mc;
                merged.theirs = s.theirs0 + tc;
                out.Set(merged);
                ++result.changed;
            }
            out.link = tc;
            theirsOut[static_cast<size_t>(tc)].Clear();
        } else if (mc >= 0) {
            // Changed here, deleted there: kept as changed, marked.
            mineOut[static_cast<size_t>(mc)].Set(FromMine(s.mine0 + mc, true));
        } else if (tc >= 0) {
            theirsOut[static_cast<size_t>(tc)].Set(FromTheirs(s.theirs0 + tc, true));
        }
    }
    int theirsNewRows = 0;
    for (int t = 0; t < theirsCount; ++t)
        theirsNewRows += theirsNew[static_cast<size_t>(t)];
    result.added += theirsNewRows - theirsChanges;
    Weave(mineOut, theirsOut, sides, result.rows);
}

} // namespace merge
