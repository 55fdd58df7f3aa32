#include "editing/RowOps.h"

#include <string>
#include <vector>

namespace rowops {

void InsertRow(GridCells& grid, int row) {
    InsertRow(grid, row, nullptr, 0);
}

void InsertRow(GridCells& grid, int row, const std::string_view* cells, int count) {
    const int last = grid.RowCount();
    grid.SetRowCount(last + 1);
    // The new last row travels up to its place; the rows between shift down by one. It
    // may hold texts written past the count before: the row is written whole.
    grid.MoveRow(last, row);
    grid.SetRowCells(row, cells, count);
}

void DeleteRow(GridCells& grid, int row) {
    const int last = grid.RowCount() - 1;
    grid.MoveRow(row, last);
    grid.SetRowCount(last);
}

void ReplaceRows(GridCells& grid, int row, int removed, const std::string_view* cells, int added,
                 int cols) {
    const int count = grid.RowCount();
    const int below = count - (row + removed);
    // The rows below are copied only when they move: a merge that ends at the log's last
    // row (another machine's entries appended) writes its own rows alone.
    std::vector<std::string> kept;
    if (added != removed && below > 0) {
        kept.reserve(static_cast<size_t>(below) * cols);
        for (int r = row + removed; r < count; ++r)
            for (int c = 0; c < cols; ++c)
                kept.emplace_back(grid.Cell(c, r));
    }
    if (added > removed)
        grid.SetRowCount(count + added - removed);
    if (added > 0)
        grid.SetRowsCells(row, added, cells, cols);
    if (!kept.empty()) {
        const std::vector<std::string_view> views(kept.begin(), kept.end());
        grid.SetRowsCells(row + added, below, views.data(), cols);
    }
    if (added < removed)
        grid.SetRowCount(count + added - removed);
}

} // namespace rowops
