#pragma once
// The three-way rules for one stretch: the rows between two rows that base, mine and
// theirs all still hold.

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

class StretchMerge {
public:
    StretchMerge(const Stretch& stretch, const BaseRows& base, const Sides& sides);

    const Stretch& Span() const { return S; }

    // Marks the rows each side brought here that the other side holds nowhere in this
    // stretch: a row both sides added, each in another stretch, is kept once all the same.
    void MarkUnmatched(std::vector<bool>& mineRows, std::vector<bool>& theirsRows) const;

    // Adds the stretch's merged rows to result.rows and what theirs brought to its counts.
    // mineHeld/theirsHeld: rows of mine/theirs that the other side holds in another stretch.
    void Merge(const std::vector<bool>& mineHeld, const std::vector<bool>& theirsHeld,
               MergeResult& result) const;

private:
    // One side's rows in the stretch, seen from base: for each base row the side's row
    // that still holds it, and for each of the side's rows the base row it holds (-1: none).
    struct SideView {
        std::vector<int> fromBase;
        std::vector<int> toBase;
    };
    enum class Kind {
        MineOnly,   // theirs left the stretch as it was
        SameOnBoth, // both sides left it alike
        TheirsOnly, // mine left it as it was
        Both,       // the rules, row by row
    };

    static SideView ViewOf(const std::vector<int>& inSide, int base0, int base1, int side0,
                           int side1);
    void TakeTheirs(const std::vector<bool>& theirsHeld, MergeResult& result) const;
    void MergeBoth(const std::vector<bool>& mineHeld, const std::vector<bool>& theirsHeld,
                   MergeResult& result) const;

    Stretch S;
    const BaseRows& Base;
    const Sides& Rows;
    SideView Mine;
    SideView Theirs;
    Kind How;
    // Kind::Both: rows alike on both sides, for each row its equal on the other (-1: none).
    std::vector<int> MineSame;
    std::vector<int> TheirsSame;
};

} // namespace merge
