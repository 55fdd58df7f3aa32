#include "editing/RowOps.h"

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

} // namespace rowops
