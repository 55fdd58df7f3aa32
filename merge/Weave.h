#pragma once
// Puts the rows of one stretch where both sides changed something back into one order.
// Each row of mine and of theirs says what it leaves in the result (nothing, itself,
// the other side's version, or both versions of a conflict); a row of mine that stands
// for a row of theirs is linked to it. The links that keep both sides' order are fixed
// points; between them, what each side brought is interleaved by stamp, each side's rows
// in their own order, mine first on equal stamps, and a row without a stamp staying
// after the row it followed.

#include "merge/MergeSides.h"

#include <span>
#include <vector>

namespace merge {

struct RowOut {
    MergedRow rows[2];
    uint8_t count = 0;
    int link = -1; // on mine's side: the row of theirs (in the stretch) this row stands for

    void Set(MergedRow row) {
        rows[0] = row;
        count = 1;
    }
    void Set(MergedRow first, MergedRow second) {
        rows[0] = first;
        rows[1] = second;
        count = 2;
    }
    void Clear() { count = 0; }
};

void Weave(std::span<const RowOut> mine, std::span<const RowOut> theirs, const Sides& sides,
           std::vector<MergedRow>& out);

} // namespace merge
