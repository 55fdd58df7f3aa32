#pragma once
// Row operations of the log grid, on any grid storage.

#include "platform/grid/GridCells.h"

#include <string_view>

namespace rowops {
// Inserts an empty row at row, moving it and the rows below one down; the row count
// grows by one.
void InsertRow(GridCells& grid, int row);
// The same with the new row holding the first count of cells (the rest empty). The texts
// must not be cells of the grid.
void InsertRow(GridCells& grid, int row, const std::string_view* cells, int count);
// Removes row, moving the rows below one up; the row count shrinks by one.
void DeleteRow(GridCells& grid, int row);
} // namespace rowops
