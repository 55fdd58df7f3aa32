/*
 * Matches equal rows in two passes over one index vector: the alignment fills it in order, then a
 * hash lookup fills entries still at -1, with pairs that may cross. Only the second pass consults
 * the free flags.
 */
#include "merge/EqualRows.h"

#include "merge/SequenceAlign.h"

#include <unordered_map>

namespace merge {

std::vector<int> Inverse(const std::vector<int>& mineTo, size_t theirsCount) {
    std::vector<int> theirsTo(theirsCount, -1);
    for (size_t j = 0; j < mineTo.size(); ++j) {
        if (mineTo[j] >= 0)
            theirsTo[static_cast<size_t>(mineTo[j])] = static_cast<int>(j);
    }
    return theirsTo;
}

void PairLeftovers(std::span<const RowKey> mine, std::span<const RowKey> theirs,
                   const std::vector<bool>& mineFree, const std::vector<bool>& theirsFree,
                   std::vector<int>& mineTo) {
    // Inverted so that rows of theirs the alignment already took stay out of the table.
    const std::vector<int> theirsTo = Inverse(mineTo, theirs.size());
    std::unordered_multimap<uint64_t, int> open;
    for (size_t t = 0; t < theirs.size(); ++t) {
        if (theirsTo[t] < 0 && theirsFree[t])
            open.emplace(theirs[t].row, static_cast<int>(t));
    }
    if (open.empty())
        return;
    for (size_t j = 0; j < mine.size(); ++j) {
        if (mineTo[j] >= 0 || !mineFree[j])
            continue;
        const auto found = open.find(mine[j].row);
        if (found == open.end())
            continue;
        mineTo[j] = found->second;
        // Erased so that each row of theirs pairs once: with two equal rows in mine and one in
        // theirs, the second stays -1.
        open.erase(found);
    }
}

std::vector<int> EqualRows(std::span<const RowKey> mine, std::span<const RowKey> theirs,
                           const std::vector<bool>& mineFree, const std::vector<bool>& theirsFree) {
    std::vector<int> mineTo = Align(mine, theirs);
    PairLeftovers(mine, theirs, mineFree, theirsFree, mineTo);
    return mineTo;
}

} // namespace merge
