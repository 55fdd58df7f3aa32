#include "merge/ChangePairing.h"
#include "merge/EqualRows.h"
#include "merge/MergeSides.h"
#include "merge/SequenceAlign.h"
#include "merge/Weave.h"
#include "platform/memory/HugePages.h"

namespace merge {

namespace {

// The log's rows and the copy's rows between two rows the alignment lines up.
// same/sameBack: for each row of the log the equal row of the copy and back, anywhere.
void MergeGap(int mine0, int mine1, int theirs0, int theirs1, const std::vector<int>& same,
              const std::vector<int>& sameBack, const Sides& sides, MergeResult& result) {
    const int mineCount = mine1 - mine0;
    const int theirsCount = theirs1 - theirs0;
    std::vector<RowOut> mineOut(static_cast<size_t>(mineCount));
    std::vector<RowOut> theirsOut(static_cast<size_t>(theirsCount));
    // Rows only one side holds: a row of the log and a row of the copy that share a cell
    // are two versions of one row, kept side by side; the copy's other rows come back.
    std::vector<RowKey> mineOnly;
    std::vector<int> mineOnlyAt;
    std::vector<RowKey> theirsOnly;
    std::vector<int> theirsOnlyAt;
    for (int j = 0; j < mineCount; ++j) {
        RowOut& out = mineOut[static_cast<size_t>(j)];
        out.Set(FromMine(mine0 + j));
        const int to = same[static_cast<size_t>(mine0 + j)];
        if (to >= theirs0 && to < theirs1)
            out.link = to - theirs0;
        if (to < 0) {
            mineOnly.push_back(sides.mineKeys[static_cast<size_t>(mine0 + j)]);
            mineOnlyAt.push_back(j);
        }
    }
    for (int t = 0; t < theirsCount; ++t) {
        if (sameBack[static_cast<size_t>(theirs0 + t)] >= 0)
            continue;
        MergedRow back = FromTheirs(theirs0 + t);
        back.cameBack = true;
        theirsOut[static_cast<size_t>(t)].Set(back);
        theirsOnly.push_back(sides.theirsKeys[static_cast<size_t>(theirs0 + t)]);
        theirsOnlyAt.push_back(t);
    }
    const std::vector<int> versions = PairChanges(mineOnly, theirsOnly);
    for (size_t k = 0; k < versions.size(); ++k) {
        if (versions[k] < 0)
            continue;
        const int j = mineOnlyAt[k];
        const int t = theirsOnlyAt[static_cast<size_t>(versions[k])];
        mineOut[static_cast<size_t>(j)].Set(FromMine(mine0 + j, true),
                                            FromTheirs(theirs0 + t, true));
        mineOut[static_cast<size_t>(j)].link = t;
        theirsOut[static_cast<size_t>(t)].Clear();
    }
    Weave(mineOut, theirsOut, sides, result.rows);
}

} // namespace

MergeResult Merge2(Rows mine, Rows theirs, const StampKey& stamp) {
    const Sides sides(mine, theirs, stamp);
    const std::vector<int> inTheirs = Align(sides.mineKeys, sides.theirsKeys);
    // A row both hold is kept once wherever each holds it.
    std::vector<int> same = inTheirs;
    PairLeftovers(sides.mineKeys, sides.theirsKeys,
                  std::vector<bool>(static_cast<size_t>(mine.count), true),
                  std::vector<bool>(static_cast<size_t>(theirs.count), true), same);
    const std::vector<int> sameBack = Inverse(same, static_cast<size_t>(theirs.count));

    MergeResult result;
    result.rows.reserve(static_cast<size_t>(std::max(mine.count, theirs.count)));
    hugepages::Advise(result.rows.data(), result.rows.capacity() * sizeof(MergedRow));
    int mine0 = 0;
    int theirs0 = 0;
    for (int j = 0; j <= mine.count; ++j) {
        const bool end = j == mine.count;
        if (!end && inTheirs[static_cast<size_t>(j)] < 0)
            continue;
        const int theirs1 = end ? theirs.count : inTheirs[static_cast<size_t>(j)];
        if (j > mine0 || theirs1 > theirs0)
            MergeGap(mine0, j, theirs0, theirs1, same, sameBack, sides, result);
        if (!end)
            result.rows.push_back(FromMine(j));
        mine0 = j + 1;
        theirs0 = theirs1 + 1;
    }
    Tally(result, sides);
    return result;
}

} // namespace merge
