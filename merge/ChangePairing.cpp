#include "merge/ChangePairing.h"

#include "merge/RowHashing.h"

namespace merge {

namespace {

// How far past the last pair a row's new form is looked for: a run of edits stays
// within it, and a long run of deletions next to additions costs no more than this each.
constexpr size_t kReach = 16;

} // namespace

int Likeness(const RowKey& a, const RowKey& b) {
    // Stamps repeat (many entries a minute, a day's entries alike in their date): a shared
    // text or memo says more than a shared stamp.
    constexpr int kWeight[kCols] = {1, 2, 2};
    const uint64_t empty = EmptyCellHash();
    int likeness = 0;
    for (int c = 0; c < kCols; ++c) {
        if (a.cells[c] == b.cells[c] && a.cells[c] != empty)
            likeness += kWeight[c];
    }
    return likeness;
}

std::vector<int> PairChanges(std::span<const RowKey> olds, std::span<const RowKey> news) {
    std::vector<int> became(olds.size(), -1);
    size_t next = 0;
    for (size_t i = 0; i < olds.size() && next < news.size(); ++i) {
        // The most alike within reach; the nearest of equals.
        int best = 0;
        size_t bestAt = 0;
        for (size_t j = next; j < news.size() && j < next + kReach; ++j) {
            const int likeness = Likeness(olds[i], news[j]);
            if (likeness > best) {
                best = likeness;
                bestAt = j;
            }
        }
        if (best > 0) {
            became[i] = static_cast<int>(bestAt);
            next = bestAt + 1;
        }
    }
    return became;
}

void PairThroughOther(std::span<const RowKey> otherKeys, const std::vector<int>& otherBecame,
                      std::span<const RowKey> news, const std::vector<bool>& newsOpen,
                      std::vector<int>& became) {
    std::vector<bool> taken(news.size());
    for (int to : became) {
        if (to >= 0)
            taken[static_cast<size_t>(to)] = true;
    }
    size_t next = 0;
    for (size_t i = 0; i < became.size() && next < news.size(); ++i) {
        if (became[i] >= 0 || otherBecame[i] < 0)
            continue;
        const RowKey& version = otherKeys[static_cast<size_t>(otherBecame[i])];
        int best = 0;
        for (size_t j = next; j < news.size() && j < next + kReach; ++j) {
            if (!newsOpen[j] || taken[j])
                continue;
            const int likeness = Likeness(version, news[j]);
            if (likeness > best) {
                best = likeness;
                became[i] = static_cast<int>(j);
            }
        }
        if (became[i] >= 0) {
            taken[static_cast<size_t>(became[i])] = true;
            next = static_cast<size_t>(became[i]) + 1;
        }
    }
}

} // namespace merge
