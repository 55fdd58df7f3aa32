/*
 * Reads the grid's rows once from row 1 and gathers enough in that pass to answer a search either
 * way. Step reads in batches and keeps its place and tallies in members, so it is called again
 * until it returns true. Result then picks the answer from the tallies without touching the grid.
 */
#include "find/CellSearch.h"

#include "platform/grid/GridCells.h"

#include <algorithm>

namespace {

// Rows read between looks at the clock: a few microseconds' work.
constexpr int kRowsPerCheck = 512;
// Also the factor of the cell numbers: row 3, column 1 is 3 * 8 + 1 = 25, whatever the grid's
// column count.
constexpr int kMostCols = 8;

} // namespace

CellSearch::CellSearch(CellMatcher matcher, int startCol, int startRow, Direction direction)
    : FMatcher(std::move(matcher)), FDirection(direction),
      FStart(static_cast<long long>(startRow) * kMostCols + startCol) {
    if (FMatcher.State() != CellMatcher::Status::Ready)
        FDone = true;
}

bool CellSearch::Step(const GridCells& cells, Clock::time_point deadline) {
    if (FDone)
        return true;
    FCols = std::min(cells.ColCount(), kMostCols);
    std::string_view row[kMostCols];
    for (;;) {
        const int end = std::min(cells.RowCount(), FNextRow + kRowsPerCheck);
        for (int r = FNextRow; r < end; ++r) {
            for (int c = 0; c < FCols; ++c)
                row[c] = cells.Cell(c, r);
            if (!FMatcher.MayMatchAny(row, FCols))
                continue;
            for (int c = 0; c < FCols; ++c) {
                if (!FMatcher.Matches(row[c]))
                    continue;
                const long long at = static_cast<long long>(r) * kMostCols + c;
                ++FCount;
                if (FFirst < 0)
                    FFirst = at;
                FLast = at;
                // FLastBefore is overwritten and FFirstAfter set once, so both end nearest the
                // start cell.
                if (at < FStart) {
                    ++FCountBefore;
                    FLastBefore = at;
                } else if (at == FStart) {
                    FStartMatches = true;
                } else if (FFirstAfter < 0) {
                    FFirstAfter = at;
                }
            }
        }
        // Rows removed between steps can put end below FNextRow; the larger value keeps rows from
        // being counted twice.
        FNextRow = std::max(end, FNextRow);
        if (FNextRow >= cells.RowCount()) {
            FDone = true;
            return true;
        }
        // Looked at after a batch, so a call with a deadline already past still gets on.
        if (Clock::now() >= deadline)
            return false;
    }
}

FindResult CellSearch::Run(const GridCells& cells) {
    Step(cells, Clock::time_point::max());
    return Result();
}

FindResult CellSearch::Result() const {
    FindResult result;
    result.count = FCount;
    long long at = -1;
    switch (FDirection) {
    case Direction::Count:
        return result;
    case Direction::Forward:
        if (FFirstAfter >= 0) {
            at = FFirstAfter;
            // With matches at 10, 25 and 40 and the start at 25, the found cell is 40 and its
            // index 1 + 1 + 1 = 3.
            result.index = FCountBefore + (FStartMatches ? 1 : 0) + 1;
        } else if (FFirst >= 0) {
            at = FFirst;
            result.index = 1;
            result.wrapped = true;
        }
        break;
    case Direction::Backward:
        if (FLastBefore >= 0) {
            at = FLastBefore;
            result.index = FCountBefore;
        } else if (FLast >= 0) {
            at = FLast;
            result.index = FCount;
            result.wrapped = true;
        }
        break;
    }
    if (at >= 0) {
        result.found = true;
        result.row = static_cast<int>(at / kMostCols);
        result.col = static_cast<int>(at % kMostCols);
    }
    return result;
}
