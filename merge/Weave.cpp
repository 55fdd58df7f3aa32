#include "merge/Weave.h"

#include "merge/LongestIncreasing.h"

namespace merge {

namespace {

struct Unit {
    const RowOut* out;
    std::optional<int64_t> stamp;
};

void Emit(const RowOut& row, std::vector<MergedRow>& out) {
    out.insert(out.end(), row.rows, row.rows + row.count);
}

// What each side left between two fixed points, interleaved by stamp.
void Interleave(std::span<const RowOut> mine, std::span<const RowOut> theirs, const Sides& sides,
                std::vector<MergedRow>& out) {
    std::vector<Unit> mineUnits;
    std::vector<Unit> theirsUnits;
    for (const RowOut& row : mine) {
        if (row.count)
            mineUnits.push_back({&row, std::nullopt});
    }
    for (const RowOut& row : theirs) {
        if (row.count)
            theirsUnits.push_back({&row, std::nullopt});
    }
    if (!mineUnits.empty() && !theirsUnits.empty()) {
        for (Unit& unit : mineUnits)
            unit.stamp = sides.StampOf(unit.out->rows[0]);
        for (Unit& unit : theirsUnits)
            unit.stamp = sides.StampOf(unit.out->rows[0]);
    }
    // A stamped row leads a group with the unstamped rows after it; unstamped rows at the
    // start stay first. Groups go in stamp order, mine's first on equal stamps.
    size_t i = 0;
    size_t k = 0;
    const auto emitGroup = [&out](const std::vector<Unit>& units, size_t& at) {
        Emit(*units[at++].out, out);
        while (at < units.size() && !units[at].stamp)
            Emit(*units[at++].out, out);
    };
    while (i < mineUnits.size() && k < theirsUnits.size()) {
        // nullopt orders before every stamp: only a side's leading unstamped rows get here.
        if (mineUnits[i].stamp <= theirsUnits[k].stamp)
            emitGroup(mineUnits, i);
        else
            emitGroup(theirsUnits, k);
    }
    while (i < mineUnits.size())
        Emit(*mineUnits[i++].out, out);
    while (k < theirsUnits.size())
        Emit(*theirsUnits[k++].out, out);
}

} // namespace

void Weave(std::span<const RowOut> mine, std::span<const RowOut> theirs, const Sides& sides,
           std::vector<MergedRow>& out) {
    std::vector<int> linked;
    std::vector<int> links;
    for (size_t j = 0; j < mine.size(); ++j) {
        if (mine[j].link >= 0) {
            linked.push_back(static_cast<int>(j));
            links.push_back(mine[j].link);
        }
    }
    size_t mineAt = 0;
    size_t theirsAt = 0;
    for (int k : LongestIncreasing(links)) {
        const size_t j = static_cast<size_t>(linked[static_cast<size_t>(k)]);
        const size_t t = static_cast<size_t>(links[static_cast<size_t>(k)]);
        Interleave(mine.subspan(mineAt, j - mineAt), theirs.subspan(theirsAt, t - theirsAt), sides,
                   out);
        Emit(mine[j], out);
        Emit(theirs[t], out);
        mineAt = j + 1;
        theirsAt = t + 1;
    }
    Interleave(mine.subspan(mineAt), theirs.subspan(theirsAt), sides, out);
}

} // namespace merge
