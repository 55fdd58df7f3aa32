#pragma once
// Reading a log file's bytes into rows. The program's own files read as they always
// have; a file from another program is read for what it holds: an LF outside quotes ends
// a line as CR LF and CR do, a quoted field keeps every byte up to its closing quote
// (line ends included), and a UTF-8 file stays UTF-8. What cannot be placed in a row's
// three cells is counted, with where it stood, so that nothing is lost unsaid.

#include "platform/grid/GridCells.h"
#include "storage/LeftOut.h"
#include "storage/LogFileForm.h"

#include <optional>
#include <string_view>

struct LogReading {
    LogFileForm form;
    LeftOut leftOut;
    int rows = 0; // rows written, one for each line of the file
    // A quote nothing closed before the end of the file, read as taking only the rest of
    // its line: lines appended after the file could still close it.
    bool quoteLeftOpen = false;
};

// The encoding a file's bytes are guessed to be in: UTF-8 when they start with its
// byte-order mark, or are well-formed UTF-8 holding at least one character of more than
// one byte; Shift-JIS otherwise.
TextEncoding GuessEncoding(std::string_view file);

// Writes the rows of a whole file into grid, from row first on; rows past the grid's
// count are written and the count is left to the caller. encoding is the one the user
// chose, or nullopt to guess it.
LogReading ReadLogRows(std::string_view file, std::optional<TextEncoding> encoding, GridCells& grid,
                       int first);

// Splits one line (no line end in it, or the first ends it) into the three cells of row,
// emptying them first. A Shift-JIS lead byte ending a field stays in it here, where the
// reading of a whole file leaves it out and counts it.
void LineToRow(std::string_view line, GridCells& grid, int row,
               TextEncoding encoding = TextEncoding::Cp932);
