#pragma once
// Row operations of the log grid, on any grid storage.

#include "platform/grid/GridCells.h"

namespace rowops {
// Inserts an empty row at row, moving it and the rows below one down; the row count
// grows by one.
void InsertRow(GridCells& grid, int row);
// Removes row, moving the rows below one up; the row count shrinks by one.
void DeleteRow(GridCells& grid, int row);
} // namespace rowops
