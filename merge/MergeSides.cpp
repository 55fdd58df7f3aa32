/*
 * Hashes the rows of both sides up front, then, once a merge has filled its rows, counts the marks
 * on them and tells by those hashes whether the outcome equals either side.
 */
#include "merge/MergeSides.h"

#include "merge/BothAtOnce.h"
#include "merge/RowHashing.h"

namespace merge {

Sides::Sides(Rows mineRows, Rows theirsRows, const StampKey& stampKey)
    : mine(mineRows), theirs(theirsRows), stamp(stampKey) {
    // Each task fills its own vector and only reads the rows set above.
    BothAtOnce([this] { mineKeys = KeysOf(mine); }, [this] { theirsKeys = KeysOf(theirs); });
}

namespace {

uint64_t HashOf(const MergedRow& row, const Sides& sides) {
    switch (row.from) {
    case MergedRow::From::Mine:
        return sides.mineKeys[static_cast<size_t>(row.mine)].row;
    case MergedRow::From::Theirs:
        return sides.theirsKeys[static_cast<size_t>(row.theirs)].row;
    case MergedRow::From::Cells:
        break;
    }
    const RowKey& mine = sides.mineKeys[static_cast<size_t>(row.mine)];
    const RowKey& theirs = sides.theirsKeys[static_cast<size_t>(row.theirs)];
    uint64_t cells[kCols];
    // With theirsCells 0b010, column 1 comes from theirs and columns 0 and 2 from mine.
    for (int c = 0; c < kCols; ++c)
        cells[c] = (row.theirsCells >> c) & 1 ? theirs.cells[c] : mine.cells[c];
    // KeyOf hashes the same way, so a row mixed from cells can equal a side's own row.
    return RowHashOf(cells);
}

bool SameRows(const MergeResult& result, const std::vector<RowKey>& side, const Sides& sides) {
    if (result.rows.size() != side.size())
        return false;
    for (size_t i = 0; i < side.size(); ++i) {
        if (HashOf(result.rows[i], sides) != side[i].row)
            return false;
    }
    return true;
}

} // namespace

void Tally(MergeResult& result, const Sides& sides) {
    // Counted afresh, while added, changed and deleted stay as the merge left them.
    result.conflicts = 0;
    result.cameBack = 0;
    for (const MergedRow& row : result.rows) {
        result.conflicts += row.conflict;
        result.cameBack += row.cameBack;
    }
    result.sameAsMine = SameRows(result, sides.mineKeys, sides);
    result.sameAsTheirs = SameRows(result, sides.theirsKeys, sides);
}

} // namespace merge
