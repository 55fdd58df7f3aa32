#include "merge/MergeSides.h"
#include "merge/SequenceAlign.h"
#include "merge/ThreeWayStretch.h"

namespace merge {

MergeResult Merge3(const std::vector<RowKey>& base, Rows mine, Rows theirs, const StampKey& stamp) {
    const Sides sides(mine, theirs, stamp);
    const std::vector<uint64_t> baseHashes = RowHashes(base);
    const std::vector<int> inMine = Align(baseHashes, sides.mineHashes);
    const std::vector<int> inTheirs = Align(baseHashes, sides.theirsHashes);
    const BaseRows baseRows{base, inMine, inTheirs};

    MergeResult result;
    result.rows.reserve(static_cast<size_t>(std::max(mine.count, theirs.count)));
    // Rows all three still hold split the logs into stretches merged one by one.
    Stretch next{0, 0, 0, 0, 0, 0};
    const int baseCount = static_cast<int>(base.size());
    for (int i = 0; i <= baseCount; ++i) {
        const bool end = i == baseCount;
        if (!end && (inMine[static_cast<size_t>(i)] < 0 || inTheirs[static_cast<size_t>(i)] < 0))
            continue;
        next.base1 = i;
        next.mine1 = end ? mine.count : inMine[static_cast<size_t>(i)];
        next.theirs1 = end ? theirs.count : inTheirs[static_cast<size_t>(i)];
        if (next.base1 > next.base0 || next.mine1 > next.mine0 || next.theirs1 > next.theirs0)
            MergeStretch(next, baseRows, sides, result);
        if (!end) {
            result.rows.push_back(FromMine(next.mine1));
            next = {i + 1,           i + 1, next.mine1 + 1, next.mine1 + 1, next.theirs1 + 1,
                    next.theirs1 + 1};
        }
    }
    Tally(result, sides);
    return result;
}

} // namespace merge
