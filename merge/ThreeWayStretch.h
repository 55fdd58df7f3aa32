#pragma once
// The three-way rules for one stretch where both sides changed something: the rows
// between two rows that base, mine and theirs all still hold.

#include "merge/MergeSides.h"

#include <vector>

namespace merge {

struct Stretch {
    int base0, base1;     // base rows [base0, base1)
    int mine0, mine1;     // rows of mine
    int theirs0, theirs1; // rows of theirs
};

// What the merge knows of base beside the two sides: its keys, and where the alignments
// found its rows in mine and in theirs (-1 where a side no longer holds them).
struct BaseRows {
    const std::vector<RowKey>& keys;
    const std::vector<int>& inMine;
    const std::vector<int>& inTheirs;
};

// Adds the stretch's merged rows to result.rows and what theirs brought to its counts.
void MergeStretch(const Stretch& stretch, const BaseRows& base, const Sides& sides,
                  MergeResult& result);

} // namespace merge
