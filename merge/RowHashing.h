#pragma once
// The row's hash from its cells' hashes, shared by the keys of a side and by rows the
// merge puts together from two sides' cells, so that both hash alike.

#include "merge/RowMerge.h"

namespace merge {

uint64_t RowHashOf(const uint64_t (&cells)[kCols]);

// The hash of an empty cell: an empty cell shared by two rows says nothing about them
// being one row.
uint64_t EmptyCellHash();

} // namespace merge
