#include "merge/SequenceAlign.h"

#include "merge/LongestIncreasing.h"

#include <algorithm>
#include <bit>

namespace merge {

namespace {

struct Range {
    int a0, a1, b0, b1;
};

// Gaps up to this many cell pairs are aligned exactly; larger ones by look-ahead.
constexpr long kExactCells = 1 << 16;
// How far the look-ahead searches for the row it stands on.
constexpr int kLookAhead = 64;
// Where two versions part, how far ahead on each side a run of kRun equal rows is
// looked for before the anchored passes take over.
constexpr int kReach = 32;
constexpr int kRun = 4;

class Aligner {
public:
    Aligner(std::span<const RowKey> a, std::span<const RowKey> b)
        : A(a), B(b), AToB(a.size(), -1),
          // The anchored passes may together read each row a few times; past that every
          // remaining gap takes the linear look-ahead.
          Budget(8 * (static_cast<long>(a.size()) + static_cast<long>(b.size())) + 4096) {}

    std::vector<int> Run() {
        std::vector<Range> pending;
        Follow({0, static_cast<int>(A.size()), 0, static_cast<int>(B.size())}, pending);
        while (!pending.empty()) {
            Range r = pending.back();
            pending.pop_back();
            Trim(r);
            if (r.a0 == r.a1 || r.b0 == r.b1)
                continue;
            const long work = (r.a1 - r.a0) + (r.b1 - r.b0);
            if (Budget >= work) {
                Budget -= work;
                if (Anchor(r, pending))
                    continue;
            }
            if (static_cast<long>(r.a1 - r.a0) * (r.b1 - r.b0) <= kExactCells)
                Exact(r);
            else
                LookAhead(r);
        }
        return std::move(AToB);
    }

private:
    struct Slot {
        uint64_t key;
        int a; // the one row of a holding the key, kNone, or kMany
        int b; // likewise in b
    };
    static constexpr int kNone = -1;
    static constexpr int kMany = -2;

    void Match(int i, int j) { AToB[static_cast<size_t>(i)] = j; }

    void Trim(Range& r) {
        while (r.a0 < r.a1 && r.b0 < r.b1 && A[r.a0].row == B[r.b0].row)
            Match(r.a0++, r.b0++);
        while (r.a0 < r.a1 && r.b0 < r.b1 && A[r.a1 - 1].row == B[r.b1 - 1].row)
            Match(--r.a1, --r.b1);
    }

    // The hashes are already well mixed: their top bits pick the slot.
    Slot& Find(uint64_t key) {
        size_t at = static_cast<size_t>(key >> Shift);
        for (;;) {
            Slot& slot = Table[at];
            if (slot.a == kNone || slot.key == key)
                return slot;
            at = (at + 1) & (Table.size() - 1);
        }
    }

    // Steps along both while their rows agree; where they part, resync(i, j) moves on to
    // where they agree again, or returns false to stop there.
    template <class Resync> void Walk(int& i, int& j, const Range& r, Resync resync) {
        while (i < r.a1 && j < r.b1) {
            if (A[i].row == B[j].row)
                Match(i++, j++);
            else if (!resync(i, j))
                return;
        }
    }

    // Two versions of one log share long runs of rows: follows them, and where they part
    // looks a short way ahead on both sides for the next run of kRun equal rows. The
    // parts between are left in pending for the anchored passes, as is the rest of the
    // range from where no run is found nearby (rows moved far, blocks reordered). This
    // settles a log with scattered changes in one pass, without a table of all its rows.
    void Follow(const Range& r, std::vector<Range>& pending) {
        int i = r.a0;
        int j = r.b0;
        Walk(i, j, r, [&](int& at, int& bt) {
            for (int d = 1; d <= 2 * kReach; ++d) {
                for (int di = std::max(0, d - kReach); di <= std::min(d, kReach); ++di) {
                    if (RunAt(at + di, bt + d - di, r)) {
                        pending.push_back({at, at + di, bt, bt + d - di});
                        at += di;
                        bt += d - di;
                        return true;
                    }
                }
            }
            return false;
        });
        pending.push_back({i, r.a1, j, r.b1});
    }

    bool RunAt(int i, int j, const Range& r) const {
        if (i + kRun > r.a1 || j + kRun > r.b1)
            return false;
        for (int k = 0; k < kRun; ++k) {
            if (A[i + k].row != B[j + k].row)
                return false;
        }
        return true;
    }

    // Anchors on rows found once in a and once in b; false when there are none.
    bool Anchor(const Range& r, std::vector<Range>& pending) {
        const size_t rowsA = static_cast<size_t>(r.a1 - r.a0);
        const size_t size = std::bit_ceil(std::max<size_t>(16, 2 * rowsA));
        Table.assign(size, Slot{0, kNone, kNone});
        Shift = 64 - std::countr_zero(size);
        for (int i = r.a0; i < r.a1; ++i) {
            Slot& slot = Find(A[i].row);
            slot.a = slot.a == kNone ? i : kMany;
            slot.key = A[i].row;
        }
        for (int j = r.b0; j < r.b1; ++j) {
            Slot& slot = Find(B[j].row);
            if (slot.a != kNone)
                slot.b = slot.b == kNone ? j : kMany;
        }
        CandidatesA.clear();
        CandidatesB.clear();
        for (int i = r.a0; i < r.a1; ++i) {
            const Slot& slot = Find(A[i].row);
            if (slot.a >= 0 && slot.b >= 0) {
                CandidatesA.push_back(i);
                CandidatesB.push_back(slot.b);
            }
        }
        if (CandidatesA.empty())
            return false;
        const std::vector<int> chosen = LongestIncreasing(CandidatesB);
        // The gaps between anchors, each aligned on its own.
        int a = r.a0;
        int b = r.b0;
        for (int k : chosen) {
            const int i = CandidatesA[static_cast<size_t>(k)];
            const int j = CandidatesB[static_cast<size_t>(k)];
            Match(i, j);
            pending.push_back({a, i, b, j});
            a = i + 1;
            b = j + 1;
        }
        pending.push_back({a, r.a1, b, r.b1});
        return true;
    }

    // The longest common subsequence by the textbook table, for small gaps of repeated rows.
    void Exact(const Range& r) {
        const int n = r.a1 - r.a0;
        const int m = r.b1 - r.b0;
        const auto at = [m](int i, int j) {
            return static_cast<size_t>(i) * static_cast<size_t>(m + 1) + static_cast<size_t>(j);
        };
        std::vector<int> longest(static_cast<size_t>(n + 1) * static_cast<size_t>(m + 1), 0);
        for (int i = n - 1; i >= 0; --i) {
            for (int j = m - 1; j >= 0; --j) {
                longest[at(i, j)] = A[r.a0 + i].row == B[r.b0 + j].row
                                        ? longest[at(i + 1, j + 1)] + 1
                                        : std::max(longest[at(i + 1, j)], longest[at(i, j + 1)]);
            }
        }
        int i = 0;
        int j = 0;
        while (i < n && j < m) {
            if (A[r.a0 + i].row == B[r.b0 + j].row) {
                Match(r.a0 + i++, r.b0 + j++);
            } else if (longest[at(i + 1, j)] >= longest[at(i, j + 1)]) {
                ++i;
            } else {
                ++j;
            }
        }
    }

    // For large gaps of repeated rows: where they part, skip the fewer rows of either side
    // that bring them together again within a short reach, or step past one row of each.
    void LookAhead(const Range& r) {
        int i = r.a0;
        int j = r.b0;
        Walk(i, j, r, [&](int& at, int& bt) {
            for (int d = 1; d <= kLookAhead; ++d) {
                if (bt + d < r.b1 && B[bt + d].row == A[at].row) {
                    bt += d;
                    return true;
                }
                if (at + d < r.a1 && A[at + d].row == B[bt].row) {
                    at += d;
                    return true;
                }
            }
            ++at;
            ++bt;
            return true;
        });
    }

    std::span<const RowKey> A;
    std::span<const RowKey> B;
    std::vector<int> AToB;
    long Budget;
    std::vector<Slot> Table;
    int Shift = 0;
    std::vector<int> CandidatesA;
    std::vector<int> CandidatesB;
};

} // namespace

std::vector<int> Align(std::span<const RowKey> a, std::span<const RowKey> b) {
    return Aligner(a, b).Run();
}

} // namespace merge
