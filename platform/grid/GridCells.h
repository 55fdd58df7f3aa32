#pragma once
// The small interface through which the log's logic (file lines, export, row
// operations) reads and writes a grid, so it runs alike on the window's grid and
// on plain data in tests, benchmarks and fuzzing.

#include <string>
#include <string_view>
#include <vector>

// A run of rows replaced at once: the removed rows from at on (in the grid as it was)
// give way to added rows.
struct RowRun {
    int at = 0;
    int removed = 0;
    int added = 0;
    friend bool operator==(const RowRun&, const RowRun&) = default;
};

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
    // Replaces count runs of rows in one go, the rows between them moving up or down by
    // what the runs before them added and removed: a merge of another version of the log
    // changes rows all over it, and row by row each change would move every row below.
    // The runs ascend and stay apart; the added rows' cells are cells[i * cols + c], run
    // after run (not cells of this grid). Storage that can move rows without copying them
    // overrides this.
    virtual void ReplaceRowRuns(const RowRun* runs, int count, const std::string_view* cells,
                                int cols) {
        if (count == 0)
            return;
        const int rows = RowCount();
        std::vector<std::string> kept;
        std::vector<int> keptRows; // where each kept row goes
        int to = runs[0].at;
        int from = runs[0].at;
        for (int i = 0; i <= count; ++i) {
            const int end = i < count ? runs[i].at : rows;
            for (int r = from; r < end; ++r, ++to) {
                keptRows.push_back(to);
                for (int c = 0; c < ColCount(); ++c)
                    kept.emplace_back(Cell(c, r));
            }
            if (i < count) {
                to += runs[i].added;
                from = runs[i].at + runs[i].removed;
            }
        }
        SetRowCount(to);
        const int cols0 = ColCount();
        for (size_t k = 0; k < keptRows.size(); ++k) {
            std::vector<std::string_view> row(kept.begin() + static_cast<long>(k) * cols0,
                                              kept.begin() + static_cast<long>(k + 1) * cols0);
            SetRowCells(keptRows[k], row.data(), cols0);
        }
        int at = runs[0].at;
        const std::string_view* next = cells;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                at += runs[i].at - (runs[i - 1].at + runs[i - 1].removed);
            for (int a = 0; a < runs[i].added; ++a, next += cols)
                SetRowCells(at + a, next, cols);
            at += runs[i].added;
        }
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
