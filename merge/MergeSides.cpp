#include "merge/MergeSides.h"

#include "merge/RowHashing.h"

namespace merge {

std::vector<uint64_t> RowHashes(const std::vector<RowKey>& keys) {
    std::vector<uint64_t> hashes(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        hashes[i] = keys[i].row;
    return hashes;
}

Sides::Sides(Rows mineRows, Rows theirsRows, const StampKey& stampKey)
    : mine(mineRows), theirs(theirsRows), mineKeys(KeysOf(mineRows)),
      theirsKeys(KeysOf(theirsRows)), mineHashes(RowHashes(mineKeys)),
      theirsHashes(RowHashes(theirsKeys)), stamp(stampKey) {}

namespace {

uint64_t HashOf(const MergedRow& row, const Sides& sides) {
    switch (row.from) {
    case MergedRow::From::Mine:
        return sides.mineHashes[static_cast<size_t>(row.mine)];
    case MergedRow::From::Theirs:
        return sides.theirsHashes[static_cast<size_t>(row.theirs)];
    case MergedRow::From::Cells:
        break;
    }
    const RowKey& mine = sides.mineKeys[static_cast<size_t>(row.mine)];
    const RowKey& theirs = sides.theirsKeys[static_cast<size_t>(row.theirs)];
    uint64_t cells[kCols];
    for (int c = 0; c < kCols; ++c)
        cells[c] = (row.theirsCells >> c) & 1 ? theirs.cells[c] : mine.cells[c];
    return RowHashOf(cells);
}

bool SameRows(const MergeResult& result, const std::vector<uint64_t>& side, const Sides& sides) {
    if (result.rows.size() != side.size())
        return false;
    for (size_t i = 0; i < side.size(); ++i) {
        if (HashOf(result.rows[i], sides) != side[i])
            return false;
    }
    return true;
}

} // namespace

void Tally(MergeResult& result, const Sides& sides) {
    result.conflicts = 0;
    result.cameBack = 0;
    for (const MergedRow& row : result.rows) {
        result.conflicts += row.conflict;
        result.cameBack += row.cameBack;
    }
    result.sameAsMine = SameRows(result, sides.mineHashes, sides);
    result.sameAsTheirs = SameRows(result, sides.theirsHashes, sides);
}

} // namespace merge
