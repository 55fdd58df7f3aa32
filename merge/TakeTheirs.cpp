#include "merge/MergeSides.h"
#include "merge/SequenceAlign.h"
#include "platform/memory/HugePages.h"

#include <algorithm>

namespace merge {

MergeResult TakeTheirs(Rows mine, Rows theirs) {
    static const StampKey kNoStamps;
    const Sides sides(mine, theirs, kNoStamps);
    const std::vector<int> inTheirs = Align(sides.mineKeys, sides.theirsKeys);
    std::vector<int> mineOf(static_cast<size_t>(theirs.count), -1);
    for (size_t i = 0; i < inTheirs.size(); ++i)
        if (inTheirs[i] >= 0)
            mineOf[static_cast<size_t>(inTheirs[i])] = static_cast<int>(i);

    MergeResult result;
    result.rows.reserve(static_cast<size_t>(theirs.count));
    hugepages::Advise(result.rows.data(), result.rows.capacity() * sizeof(MergedRow));
    // Between two rows both hold, the rows of mine that went and the rows of theirs that
    // came: as many as there are of both changed, the rest added or deleted.
    int mineNext = 0;
    int theirsGap = 0;
    const auto closeGap = [&](int mineUpTo) {
        const int mineGap = mineUpTo - mineNext;
        const int changed = std::min(mineGap, theirsGap);
        result.changed += changed;
        result.added += theirsGap - changed;
        result.deleted += mineGap - changed;
        theirsGap = 0;
    };
    for (int j = 0; j < theirs.count; ++j) {
        const int i = mineOf[static_cast<size_t>(j)];
        if (i < 0) {
            MergedRow row;
            row.from = MergedRow::From::Theirs;
            row.theirs = j;
            result.rows.push_back(row);
            ++theirsGap;
            continue;
        }
        closeGap(i);
        result.rows.push_back(FromMine(i));
        mineNext = i + 1;
    }
    closeGap(mine.count);
    Tally(result, sides);
    return result;
}

} // namespace merge
