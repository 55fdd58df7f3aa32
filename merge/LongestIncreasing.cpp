/*
 * Grows piles of run ends while linking each element to its predecessor, then follows the links
 * back from the last pile.
 */
#include "merge/LongestIncreasing.h"

#include <algorithm>

namespace merge {

std::vector<int> LongestIncreasing(std::span<const int> values) {
    const int n = static_cast<int>(values.size());
    // tops[k]: index of the smallest value ending an increasing run of length k + 1.
    std::vector<int> tops;
    std::vector<int> before(values.size(), -1);
    for (int i = 0; i < n; ++i) {
        const int v = values[static_cast<size_t>(i)];
        size_t pile;
        if (tops.empty() || values[static_cast<size_t>(tops.back())] < v) {
            pile = tops.size();
            tops.push_back(i);
        } else {
            pile = static_cast<size_t>(
                std::lower_bound(
                    tops.begin(), tops.end(), v,
                    [&](int top, int value) { return values[static_cast<size_t>(top)] < value; }) -
                tops.begin());
            // An equal value replaces its own pile's top, which keeps runs strict: 3, 1, 2, 2
            // gives indices 1, 3.
            tops[pile] = i;
        }
        if (pile > 0)
            before[static_cast<size_t>(i)] = tops[pile - 1];
    }
    // The tops need not form a run themselves: 2, 3, 1 leaves them at indices 2, 1, while the
    // links give 0, 1.
    std::vector<int> chosen(tops.size());
    int at = tops.empty() ? -1 : tops.back();
    for (size_t k = chosen.size(); k-- > 0;) {
        chosen[k] = at;
        at = before[static_cast<size_t>(at)];
    }
    return chosen;
}

} // namespace merge
