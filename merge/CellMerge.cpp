/*
 * Folds three versions of a row into one column mask, stopping at the first conflict.
 */
#include "merge/CellMerge.h"

namespace merge {

std::optional<uint8_t> MergeCells(const RowKey& base, const RowKey& mine, const RowKey& theirs) {
    uint8_t fromTheirs = 0;
    for (int c = 0; c < kCols; ++c) {
        if (mine.cells[c] == theirs.cells[c] || theirs.cells[c] == base.cells[c])
            continue;
        if (mine.cells[c] != base.cells[c])
            return std::nullopt;
        fromTheirs |= static_cast<uint8_t>(1u << c);
    }
    // Zero is a success too: mine already holds every merged cell.
    return fromTheirs;
}

} // namespace merge
