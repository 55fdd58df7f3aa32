#pragma once
// One log row as one line of a log file: three comma-separated fields, each plain or
// quoted. Lines are handled without their CR LF; the work list adds and strips it.

#include "platform/grid/GridCells.h"
#include "platform/memory/GrowingBuffer.h"

#include <string>
#include <string_view>

// Turns the row's Date, Log and Memo cells into a line. Cells that are empty or hold
// only bytes 0 to 32 are first set to a single blank in the grid, so every field is
// written non-empty and reads back into its own column.
std::string RowToLine(GridCells& grid, int row);

// The same, appending the line to out, so a save can reuse one buffer for every row,
// or write every row straight into the work list's buffer.
void AppendRowLine(GridCells& grid, int row, std::string& out);
void AppendRowLine(GridCells& grid, int row, GrowingBuffer& out);

// Splits a line into the row's three cells, emptying them first. Blanks, control bytes
// and commas outside quotes separate fields; empty fields take no cell; fields past the
// third are dropped; a NUL ends the line wherever it stands. Any bytes are accepted.
void LineToRow(std::string_view line, GridCells& grid, int row);
