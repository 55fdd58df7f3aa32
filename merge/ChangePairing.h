#pragma once
// Which rows one side took away became which of the rows it put in their place: an
// edited row is a row gone and a row come, and telling it from a deletion and an addition
// decides whether a change on the other side meets it (a change, a conflict, cells to
// merge) or not.

#include "merge/RowMerge.h"

#include <span>
#include <vector>

namespace merge {

// For each row of olds, the row of news it became, or -1. A row became another when
// they share a cell that is not empty; pairs keep both sides' order and each new row
// pairs once.
std::vector<int> PairChanges(std::span<const RowKey> olds, std::span<const RowKey> news);

// For old rows the other side changed (otherBecame: the row of otherKeys each became, or
// -1) and that have no row of news yet (became[i] < 0): the open row of news most like
// the other side's version, so that a row changed on both sides is found even where one
// side's version shares nothing with the old row any more (cells merged from both).
void PairThroughOther(std::span<const RowKey> otherKeys, const std::vector<int>& otherBecame,
                      std::span<const RowKey> news, const std::vector<bool>& newsOpen,
                      std::vector<int>& became);

// How alike two rows are: the non-empty cells they share, a text or memo counting more
// than a stamp; 0 when they share none.
int Likeness(const RowKey& a, const RowKey& b);

} // namespace merge
