#pragma once
// Lines up two sequences of rows by their hashes: which rows of a are the same rows of b, in order.
// Patience-style: first the runs of rows both share (where they part, the next such run
// is looked for a short way ahead, as in a log with scattered changes), then in what is
// left rows that occur once on each side as anchors (the longest run of them in order),
// the same again in every gap between anchors; a gap without such rows falls back to an
// exact table when small and to a short look-ahead when large. The total work is bounded
// by a small multiple of the input, so no input makes it quadratic.

#include "merge/RowMerge.h"

#include <span>
#include <vector>

namespace merge {

// For each row of a, the row of b it is matched with, or -1; matches never cross and
// only join rows of equal hash.
std::vector<int> Align(std::span<const RowKey> a, std::span<const RowKey> b);

} // namespace merge
