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

// How alike two rows are: the non-empty cells they share, a text or memo counting more
// than a stamp; 0 when they share none.
int Likeness(const RowKey& a, const RowKey& b);

} // namespace merge
