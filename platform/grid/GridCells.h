#pragma once
// The small interface through which the log's logic (file lines, export, row
// operations) reads and writes a grid, so it runs alike on the window's grid and
// on plain data in tests, benchmarks and fuzzing.

#include <string>
#include <string_view>

class GridCells {
public:
    virtual ~GridCells() = default;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int rows) = 0;
    // Valid until a cell of the same row or the row count changes. A row at or past
    // RowCount reads as what was last written there, or empty.
    virtual std::string_view Cell(int col, int row) const = 0;
    // A row past RowCount may be written: operations that add a row at the end fill
    // it first and then raise the count to show it.
    virtual void SetCell(int col, int row, std::string_view text) = 0;
    // Writes the row's first count cells and empties the rest, in one go where the
    // storage keeps a row together (loading a log writes a million rows this way).
    // The texts must not be cells of this grid.
    virtual void SetRowCells(int row, const std::string_view* cells, int count) {
        for (int c = 0; c < ColCount(); ++c)
            SetCell(c, row, c < count ? cells[c] : std::string_view());
    }
    // Writes count rows from first on as SetRowCells does, row i from the cols texts at
    // cells + i * cols, in one go: a grid on screen settles once, not once a row
    // (restoring a log writes a million rows this way).
    virtual void SetRowsCells(int first, int count, const std::string_view* cells, int cols) {
        for (int i = 0; i < count; ++i)
            SetRowCells(first + i, cells + static_cast<size_t>(i) * cols, cols);
    }
    // Moves row from to position to, shifting the rows between by one. Storage that can
    // move rows without copying their texts overrides this.
    virtual void MoveRow(int from, int to) {
        if (from == to)
            return;
        const int step = from < to ? 1 : -1;
        for (int c = 0; c < ColCount(); ++c) {
            std::string moving(Cell(c, from));
            for (int r = from; r != to; r += step)
                SetCell(c, r, std::string(Cell(c, r + step)));
            SetCell(c, to, moving);
        }
    }
};
