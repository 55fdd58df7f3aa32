#pragma once
// The rows found alike on both sides of a stretch both changed: a row added on both
// sides byte for byte, or changed alike on both, is kept once.

#include "merge/RowMerge.h"

#include <span>
#include <vector>

namespace merge {

// For each row of mine, its equal row of theirs, or -1: those the alignment lines up,
// then, among the rest, free rows of equal hash (PairLeftovers).
std::vector<int> EqualRows(std::span<const RowKey> mine, std::span<const RowKey> theirs,
                           const std::vector<bool>& mineFree, const std::vector<bool>& theirsFree);

// Pairs rows of equal hash among the free rows mineTo (an alignment) left unmatched, in
// no particular order among equals: rows both sides hold in another order on each.
void PairLeftovers(std::span<const RowKey> mine, std::span<const RowKey> theirs,
                   const std::vector<bool>& mineFree, const std::vector<bool>& theirsFree,
                   std::vector<int>& mineTo);

// For each row of theirs, the row of mine matched with it, or -1.
std::vector<int> Inverse(const std::vector<int>& mineTo, size_t theirsCount);

} // namespace merge
