#include "merge/BothAtOnce.h"
#include "merge/EqualRows.h"
#include "merge/MergeSides.h"
#include "merge/SequenceAlign.h"
#include "merge/ThreeWayStretch.h"
#include "platform/memory/HugePages.h"

namespace merge {

namespace {

// Rows mine and theirs each brought into a different stretch, alike byte for byte: kept
// once, where mine has it. Marks the rows of each side that the other side holds.
void FindHeldElsewhere(const std::vector<StretchMerge>& stretches, const Sides& sides,
                       std::vector<bool>& mineHeld, std::vector<bool>& theirsHeld) {
    std::vector<bool> mineOpen(sides.mineKeys.size());
    std::vector<bool> theirsOpen(sides.theirsKeys.size());
    for (const StretchMerge& stretch : stretches)
        stretch.MarkUnmatched(mineOpen, theirsOpen);
    std::vector<int> mineTo(sides.mineKeys.size(), -1);
    PairLeftovers(sides.mineKeys, sides.theirsKeys, mineOpen, theirsOpen, mineTo);
    for (size_t j = 0; j < mineTo.size(); ++j) {
        if (mineTo[j] >= 0) {
            mineHeld[j] = true;
            theirsHeld[static_cast<size_t>(mineTo[j])] = true;
        }
    }
}

} // namespace

MergeResult Merge3(const std::vector<RowKey>& base, Rows mine, Rows theirs, const StampKey& stamp) {
    const Sides sides(mine, theirs, stamp);
    std::vector<int> inMine;
    std::vector<int> inTheirs;
    BothAtOnce([&] { inMine = Align(base, sides.mineKeys); },
               [&] { inTheirs = Align(base, sides.theirsKeys); });
    const BaseRows baseRows{base, inMine, inTheirs};

    // Rows all three still hold split the logs into stretches, each merged on its own.
    std::vector<StretchMerge> stretches;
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
            stretches.emplace_back(next, baseRows, sides);
        next = {i + 1, i + 1, next.mine1 + 1, next.mine1 + 1, next.theirs1 + 1, next.theirs1 + 1};
    }
    std::vector<bool> mineHeld(static_cast<size_t>(mine.count));
    std::vector<bool> theirsHeld(static_cast<size_t>(theirs.count));
    FindHeldElsewhere(stretches, sides, mineHeld, theirsHeld);

    MergeResult result;
    result.rows.reserve(static_cast<size_t>(std::max(mine.count, theirs.count)));
    hugepages::Advise(result.rows.data(), result.rows.capacity() * sizeof(MergedRow));
    // Between stretches, every base row is one all three hold.
    int stable = 0;
    const auto keepStable = [&](int upTo) {
        for (; stable < upTo; ++stable)
            result.rows.push_back(FromMine(inMine[static_cast<size_t>(stable)]));
    };
    for (const StretchMerge& stretch : stretches) {
        keepStable(stretch.Span().base0);
        stretch.Merge(mineHeld, theirsHeld, result);
        stable = stretch.Span().base1;
    }
    keepStable(baseCount);
    Tally(result, sides);
    return result;
}

} // namespace merge
