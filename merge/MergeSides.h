#pragma once
// What both merges know of mine and theirs: the rows and their keys.

#include "merge/RowMerge.h"

#include <span>
#include <vector>

namespace merge {

struct Sides {
    Sides(Rows mineRows, Rows theirsRows, const StampKey& stampKey);

    Rows mine;
    Rows theirs;
    std::vector<RowKey> mineKeys;
    std::vector<RowKey> theirsKeys;
    const StampKey& stamp;

    std::span<const RowKey> MineKeys(int first, int count) const {
        return std::span<const RowKey>(mineKeys).subspan(static_cast<size_t>(first),
                                                         static_cast<size_t>(count));
    }
    std::span<const RowKey> TheirsKeys(int first, int count) const {
        return std::span<const RowKey>(theirsKeys)
            .subspan(static_cast<size_t>(first), static_cast<size_t>(count));
    }
    // The stamp's place in time of a merged row, for ordering rows added at one place.
    std::optional<int64_t> StampOf(const MergedRow& row) const {
        return stamp ? stamp(CellOf(row, 0, mine, theirs)) : std::nullopt;
    }
};

inline MergedRow FromMine(int row, bool conflict = false) {
    MergedRow merged;
    merged.from = MergedRow::From::Mine;
    merged.mine = row;
    merged.conflict = conflict;
    return merged;
}

inline MergedRow FromTheirs(int row, bool conflict = false) {
    MergedRow merged;
    merged.from = MergedRow::From::Theirs;
    merged.theirs = row;
    merged.conflict = conflict;
    return merged;
}

// The marks' counts and whether the rows came out as mine or theirs exactly; the rest of
// the counts are the merge's own.
void Tally(MergeResult& result, const Sides& sides);

} // namespace merge
