#pragma once
// Cell storage for a grid: rows of byte-string cells, grown geometrically so that a
// row added at the end costs amortized constant time.

#include "platform/GridCells.h"

#include <string>
#include <vector>

class CellTable : public GridCells {
public:
    explicit CellTable(int cols = 3, int rows = 2);

    int ColCount() const override { return FCols; }
    int RowCount() const override { return FRows; }
    void SetRowCount(int rows) override;
    std::string_view Cell(int col, int row) const override;
    void SetCell(int col, int row, std::string_view text) override;

    // Moves row from to position to, shifting the rows between by one.
    void MoveRow(int from, int to) override;
    // Reserves room for rows without changing the count.
    void Reserve(int rows);

private:
    void EnsureStorage(int rows);

    int FCols;
    int FRows;
    // Row-major; may hold rows past FRows that were written before the count grew.
    std::vector<std::string> FCells;
};
