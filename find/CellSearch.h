#pragma once
// One search of the log: from a start cell to the next (or previous) cell holding the
// text, wrapping at either end, together with the number of cells that hold it and
// which of them the found one is. Cells are taken row by row (Date, Log, Memo), the
// header row left out.
//
// The whole log is read once in order, so the count comes with the found cell. A
// search runs in steps until a deadline, so the window that drives it can go on
// answering between them; the grid may change between steps, and the rows are read
// afresh each time.

#include "find/CellMatcher.h"

#include <chrono>

class GridCells;

struct FindResult {
    bool found = false;
    int col = 0;
    int row = 0;
    // Which of the matching cells the found one is, from 1 in the log's order.
    int index = 0;
    // How many cells hold the text.
    int count = 0;
    // The search went past the end (or the start) and came round.
    bool wrapped = false;
};

class CellSearch {
public:
    // Forward and Backward look for a cell after or before the start cell; Count only
    // counts.
    enum class Direction { Forward, Backward, Count };
    using Clock = std::chrono::steady_clock;

    CellSearch(CellMatcher matcher, int startCol, int startRow, Direction direction);

    // Reads rows until the search is done or the deadline passes; true when done.
    bool Step(const GridCells& cells, Clock::time_point deadline);
    // Runs the whole search at once.
    FindResult Run(const GridCells& cells);

    bool Done() const { return FDone; }
    // Meaningful once done.
    FindResult Result() const;
    const CellMatcher& Matcher() const { return FMatcher; }
    Direction Way() const { return FDirection; }

private:
    CellMatcher FMatcher;
    Direction FDirection;
    long long FStart;
    int FNextRow = 1;
    bool FDone = false;

    // Cells in the log's order are numbered row * columns + column.
    int FCols = 0;
    int FCount = 0;
    int FCountBefore = 0; // matches before the start cell
    bool FStartMatches = false;
    long long FFirst = -1;
    long long FLast = -1;
    long long FFirstAfter = -1;
    long long FLastBefore = -1;
};
