#pragma once
// Lines up two sequences of row hashes: which rows of a are the same rows of b, in order.
// Patience-style: the common head and tail first, then rows that occur once on each side
// as anchors (the longest run of them in order), the same again in every gap between
// anchors; a gap without such rows falls back to an exact table when small and to a
// short look-ahead when large. The total work is bounded by a small multiple of the
// input, so no input makes it quadratic.

#include <cstdint>
#include <span>
#include <vector>

namespace merge {

// For each row of a, the row of b it is matched with, or -1; matches never cross and
// only join equal hashes.
std::vector<int> Align(std::span<const uint64_t> a, std::span<const uint64_t> b);

} // namespace merge
