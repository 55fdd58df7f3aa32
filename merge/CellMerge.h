#pragma once
// One row changed on both sides: cell by cell, a cell changed on one side only takes that
// side's text and a cell changed alike on both is taken once.

#include "merge/RowMerge.h"

#include <optional>

namespace merge {

// The columns to take from theirs (bit c for column c), or nullopt when some cell was
// changed differently on both sides, which makes the row a conflict.
std::optional<uint8_t> MergeCells(const RowKey& base, const RowKey& mine, const RowKey& theirs);

} // namespace merge
