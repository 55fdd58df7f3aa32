#pragma once
// The longest strictly increasing subsequence, by patience sorting: the anchors of an
// alignment, chosen among candidate pairs so that none cross.

#include <span>
#include <vector>

namespace merge {

// Indices into values of one longest strictly increasing subsequence, ascending.
// O(n log n), and O(n) when the values mostly come in order, as rows two versions of a
// log share do.
std::vector<int> LongestIncreasing(std::span<const int> values);

} // namespace merge
