#include "merge/ThreeWayStretch.h"

#include "merge/CellMerge.h"
#include "merge/ChangePairing.h"
#include "merge/EqualRows.h"
#include "merge/Weave.h"

#include <algorithm>
#include <span>

namespace merge {

namespace {

inline size_t At(int i) {
    return static_cast<size_t>(i);
}

// A side that holds the stretch's base rows and nothing else left it as it was.
bool Unchanged(const std::vector<int>& fromBase, size_t sideCount) {
    for (int at : fromBase) {
        if (at < 0)
            return false;
    }
    return fromBase.size() == sideCount;
}

template <class T> std::span<const T> Part(const std::vector<T>& all, int first, int end) {
    return std::span<const T>(all).subspan(At(first), At(end - first));
}

// For each base row the side took away, the side's row it became, or -1: pairs among the
// open base rows and the side's open rows.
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
            became[At(oldAt[k])] = newAt[At(paired[k])];
    }
    return became;
}

} // namespace

StretchMerge::SideView StretchMerge::ViewOf(const std::vector<int>& inSide, int base0, int base1,
                                            int side0, int side1) {
    SideView view{std::vector<int>(At(base1 - base0), -1), std::vector<int>(At(side1 - side0), -1)};
    for (int i = base0; i < base1; ++i) {
        const int at = inSide[At(i)];
        if (at >= 0) {
            view.fromBase[At(i - base0)] = at - side0;
            view.toBase[At(at - side0)] = i - base0;
        }
    }
    return view;
}

StretchMerge::StretchMerge(const Stretch& stretch, const BaseRows& base, const Sides& sides)
    : S(stretch), Base(base), Rows(sides),
      Mine(ViewOf(base.inMine, S.base0, S.base1, S.mine0, S.mine1)),
      Theirs(ViewOf(base.inTheirs, S.base0, S.base1, S.theirs0, S.theirs1)) {
    const bool sameOnBoth = std::ranges::equal(Part(sides.mineKeys, S.mine0, S.mine1),
                                               Part(sides.theirsKeys, S.theirs0, S.theirs1), {},
                                               &RowKey::row, &RowKey::row);
    if (sameOnBoth) {
        How = Kind::SameOnBoth;
    } else if (Unchanged(Theirs.fromBase, Theirs.toBase.size())) {
        How = Kind::MineOnly;
    } else if (Unchanged(Mine.fromBase, Mine.toBase.size())) {
        How = Kind::TheirsOnly;
    } else {
        How = Kind::Both;
        // Rows alike on both sides are kept once: added alike, changed alike, or a row
        // one side kept and the other put elsewhere.
        std::vector<bool> mineNew(Mine.toBase.size());
        std::vector<bool> theirsNew(Theirs.toBase.size());
        for (size_t j = 0; j < mineNew.size(); ++j)
            mineNew[j] = Mine.toBase[j] < 0;
        for (size_t t = 0; t < theirsNew.size(); ++t)
            theirsNew[t] = Theirs.toBase[t] < 0;
        MineSame =
            EqualRows(sides.MineKeys(S.mine0, S.mine1 - S.mine0),
                      sides.TheirsKeys(S.theirs0, S.theirs1 - S.theirs0), mineNew, theirsNew);
        TheirsSame = Inverse(MineSame, theirsNew.size());
    }
}

void StretchMerge::MarkUnmatched(std::vector<bool>& mineRows, std::vector<bool>& theirsRows) const {
    if (How == Kind::SameOnBoth)
        return;
    for (size_t j = 0; j < Mine.toBase.size(); ++j) {
        if (Mine.toBase[j] < 0 && (How != Kind::Both || MineSame[j] < 0))
            mineRows[At(S.mine0) + j] = true;
    }
    for (size_t t = 0; t < Theirs.toBase.size(); ++t) {
        if (Theirs.toBase[t] < 0 && (How != Kind::Both || TheirsSame[t] < 0))
            theirsRows[At(S.theirs0) + t] = true;
    }
}

void StretchMerge::Merge(const std::vector<bool>& mineHeld, const std::vector<bool>& theirsHeld,
                         MergeResult& result) const {
    switch (How) {
    case Kind::MineOnly:
    case Kind::SameOnBoth:
        for (int j = S.mine0; j < S.mine1; ++j)
            result.rows.push_back(FromMine(j));
        return;
    case Kind::TheirsOnly:
        return TakeTheirs(theirsHeld, result);
    case Kind::Both:
        return MergeBoth(mineHeld, theirsHeld, result);
    }
}

// Theirs changed the stretch and mine did not: theirs' rows, but for those mine holds
// elsewhere, and what they brought.
void StretchMerge::TakeTheirs(const std::vector<bool>& theirsHeld, MergeResult& result) const {
    // No row of theirs here holds a base row: every base row is gone from theirs.
    std::vector<RowKey> news;
    for (int t = S.theirs0; t < S.theirs1; ++t) {
        if (theirsHeld[At(t)])
            continue;
        result.rows.push_back(FromTheirs(t));
        news.push_back(Rows.theirsKeys[At(t)]);
    }
    int changed = 0;
    for (int to : PairChanges(Part(Base.keys, S.base0, S.base1), news))
        changed += to >= 0;
    result.changed += changed;
    result.deleted += (S.base1 - S.base0) - changed;
    result.added += static_cast<int>(news.size()) - changed;
}

void StretchMerge::MergeBoth(const std::vector<bool>& mineHeld, const std::vector<bool>& theirsHeld,
                             MergeResult& result) const {
    const int baseCount = S.base1 - S.base0;
    const int mineCount = S.mine1 - S.mine0;
    const int theirsCount = S.theirs1 - S.theirs0;
    // Rows the other side holds too, here or in another stretch.
    const auto mineCommon = [&](int j) {
        return MineSame[At(j)] >= 0 || mineHeld[At(S.mine0 + j)];
    };
    const auto theirsCommon = [&](int t) {
        return TheirsSame[At(t)] >= 0 || theirsHeld[At(S.theirs0 + t)];
    };

    // A base row is settled when the row a side still holds of it is kept alike on both.
    std::vector<bool> mineGone(At(baseCount));
    std::vector<bool> theirsGone(At(baseCount));
    for (int i = 0; i < baseCount; ++i) {
        const int m = Mine.fromBase[At(i)];
        const int t = Theirs.fromBase[At(i)];
        const bool settled = (m >= 0 && MineSame[At(m)] >= 0) || (t >= 0 && TheirsSame[At(t)] >= 0);
        mineGone[At(i)] = !settled && m < 0;
        theirsGone[At(i)] = !settled && t < 0;
    }
    const std::span<const RowKey> baseKeys = Part(Base.keys, S.base0, S.base1);
    // A side's row can be what a base row became unless it holds a base row, here or, as
    // its equal, on the other side (a row one side moved).
    std::vector<bool> mineMayBe(At(mineCount));
    std::vector<bool> theirsMayBe(At(theirsCount));
    for (int j = 0; j < mineCount; ++j) {
        const int same = MineSame[At(j)];
        mineMayBe[At(j)] = Mine.toBase[At(j)] < 0 && (same < 0 || Theirs.toBase[At(same)] < 0);
    }
    for (int t = 0; t < theirsCount; ++t) {
        const int same = TheirsSame[At(t)];
        theirsMayBe[At(t)] = Theirs.toBase[At(t)] < 0 && (same < 0 || Mine.toBase[At(same)] < 0);
    }
    std::vector<int> mineBecame =
        Changes(baseKeys, mineGone, Part(Rows.mineKeys, S.mine0, S.mine1), mineMayBe);
    std::vector<int> theirsBecame =
        Changes(baseKeys, theirsGone, Part(Rows.theirsKeys, S.theirs0, S.theirs1), theirsMayBe);
    // A row changed on both sides may share nothing with the base row any more on one
    // side (a row merged cell by cell before): it is found by what it shares with the
    // other side's version.
    PairThroughOther(Part(Rows.theirsKeys, S.theirs0, S.theirs1), theirsBecame,
                     Part(Rows.mineKeys, S.mine0, S.mine1), mineMayBe, mineBecame);
    PairThroughOther(Part(Rows.mineKeys, S.mine0, S.mine1), mineBecame,
                     Part(Rows.theirsKeys, S.theirs0, S.theirs1), theirsMayBe, theirsBecame);

    // What each row leaves, before the base rows' rules: rows alike on both sides once
    // (with mine), each side's own rows as they are, rows holding a base row decided below.
    std::vector<RowOut> mineOut(At(mineCount));
    std::vector<RowOut> theirsOut(At(theirsCount));
    for (int j = 0; j < mineCount; ++j) {
        RowOut& out = mineOut[At(j)];
        if (Mine.toBase[At(j)] < 0 || MineSame[At(j)] >= 0)
            out.Set(FromMine(S.mine0 + j));
        out.link = MineSame[At(j)];
    }
    int theirsOwn = 0;
    for (int t = 0; t < theirsCount; ++t) {
        if (Theirs.toBase[At(t)] < 0 && !theirsCommon(t)) {
            theirsOut[At(t)].Set(FromTheirs(S.theirs0 + t));
            ++theirsOwn;
        }
    }
    int theirsChanges = 0;
    for (int i = 0; i < baseCount; ++i) {
        if (!mineGone[At(i)] && !theirsGone[At(i)])
            continue;
        const int m = Mine.fromBase[At(i)];
        const int t = Theirs.fromBase[At(i)];
        const int mc = mineBecame[At(i)];
        const int tc = theirsBecame[At(i)];
        // A change the other side already holds is no change to bring over.
        const bool mineChange = mc >= 0 && !mineCommon(mc);
        const bool theirsChange = tc >= 0 && !theirsCommon(tc);
        theirsChanges += theirsChange;
        if (m >= 0) {
            // Mine left it; theirs changed it, deleted it, or changed it into a row mine
            // already holds, which leaves mine's copy as it is (and the same the other
            // way round below: merging a merge's result again changes nothing).
            RowOut& out = mineOut[At(m)];
            if (theirsChange) {
                out.Set(FromTheirs(S.theirs0 + tc));
                out.link = tc;
                theirsOut[At(tc)].Clear();
                ++result.changed;
            } else if (tc >= 0) {
                out.Set(FromMine(S.mine0 + m));
            } else {
                ++result.deleted;
            }
        } else if (t >= 0) {
            // Theirs left it, mine changed or deleted it: theirs' copy goes, but where
            // mine changed it into a row theirs already holds.
            if (mineChange)
                mineOut[At(mc)].link = t;
            else if (mc >= 0)
                theirsOut[At(t)].Set(FromTheirs(S.theirs0 + t));
        } else if (mineChange && theirsChange) {
            RowOut& out = mineOut[At(mc)];
            const std::optional<uint8_t> cells =
                MergeCells(baseKeys[At(i)], Rows.mineKeys[At(S.mine0 + mc)],
                           Rows.theirsKeys[At(S.theirs0 + tc)]);
            if (!cells) {
                out.Set(FromMine(S.mine0 + mc, true), FromTheirs(S.theirs0 + tc, true));
            } else if (*cells) {
                MergedRow merged;
                merged.from = MergedRow::From::Cells;
                merged.theirsCells = *cells;
                merged.mine = S.mine0 + mc;
                merged.theirs = S.theirs0 + tc;
                out.Set(merged);
                ++result.changed;
            }
            out.link = tc;
            theirsOut[At(tc)].Clear();
        } else if (mineChange && tc < 0) {
            // Changed here, deleted there: kept as changed, marked.
            mineOut[At(mc)].Set(FromMine(S.mine0 + mc, true));
        } else if (theirsChange && mc < 0) {
            theirsOut[At(tc)].Set(FromTheirs(S.theirs0 + tc, true));
        }
    }
    result.added += theirsOwn - theirsChanges;
    Weave(mineOut, theirsOut, Rows, result.rows);
}

} // namespace merge
