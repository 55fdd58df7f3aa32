#pragma once
// What a grid tells one reader of its cells about every change made through its public
// interface and the cell editor: enough to keep a copy of the cells in step, change by
// change, without ever reading the whole grid again.

#include <string_view>

class GridChangeObserver {
public:
    virtual ~GridChangeObserver() = default;
    // Each is told just before the grid makes the change, so the grid still holds what
    // is being replaced; a change that changes nothing is not told. The texts may be
    // cells of the grid and are valid only during the call.
    virtual void CellChanging(int col, int row, std::string_view text) = 0;
    virtual void RowCellsChanging(int row, const std::string_view* cells, int count) = 0;
    virtual void RowMoving(int from, int to) = 0;
    virtual void RowCountChanging(int rows) = 0;
    // Runs of rows are about to be replaced all over the grid at once (another version of
    // the log merged in, or that merge undone): no account of each row is given, the
    // grid as it is afterwards says it all.
    virtual void RowRunsReplacing() = 0;
};
