#pragma once
// One log row as one line of a log file: three comma-separated fields, each plain or
// quoted. Lines are handled without their CR LF; the work list adds and strips it.

#include "platform/grid/GridCells.h"
#include "platform/memory/GrowingBuffer.h"
#include "platform/text/TextEncoding.h"

#include <string>
#include <string_view>

// Turns the row's Date, Log and Memo cells into a line. Cells that are empty or hold
// only bytes 0 to 32 are first set to a single blank in the grid, so every field is
// written non-empty and reads back into its own column. The cells hold bytes of the
// log's encoding, which says what a character is.
std::string RowToLine(GridCells& grid, int row, TextEncoding encoding = TextEncoding::Cp932);

// The same, appending the line to out, so a save can reuse one buffer for every row,
// or write every row straight into the work list's buffer.
void AppendRowLine(GridCells& grid, int row, std::string& out,
                   TextEncoding encoding = TextEncoding::Cp932);
void AppendRowLine(GridCells& grid, int row, GrowingBuffer& out,
                   TextEncoding encoding = TextEncoding::Cp932);
