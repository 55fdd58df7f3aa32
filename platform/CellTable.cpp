/*
 * Keeps a grid's cells in one flat vector, apart from the row count that the grid reports.
 * SetRowCount and SetCell both grow it through EnsureStorage, so a row can be filled first and
 * counted afterwards.
 */
#include "platform/CellTable.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

CellTable::CellTable(int cols, int rows) : FCols(cols), FRows(0) {
    SetRowCount(rows);
}

void CellTable::EnsureStorage(int rows) {
    const size_t needed = static_cast<size_t>(rows) * static_cast<size_t>(FCols);
    if (needed <= FCells.size())
        return;
    // Doubling spares a reallocation per added row: with 3 columns and a capacity of 6, a third
    // row needs 9 cells and reserves 12.
    if (needed > FCells.capacity())
        FCells.reserve(std::max(needed, FCells.capacity() * 2));
    FCells.resize(needed);
}

void CellTable::SetRowCount(int rows) {
    rows = std::max(rows, 0);
    // An equal count comes here too, so rows already written past the end survive.
    if (rows >= FRows) {
        EnsureStorage(rows);
    } else {
        // Dropped rows are forgotten; a large drop (closing a big log) gives the memory back.
        const size_t keep = static_cast<size_t>(rows) * static_cast<size_t>(FCols);
        FCells.resize(keep);
        if (FCells.capacity() > 4 * keep + 4096)
            FCells.shrink_to_fit();
    }
    FRows = rows;
}

void CellTable::Reserve(int rows) {
    FCells.reserve(static_cast<size_t>(rows) * static_cast<size_t>(FCols));
}

std::string_view CellTable::Cell(int col, int row) const {
    assert(col >= 0 && col < FCols && row >= 0);
    const size_t i = static_cast<size_t>(row) * FCols + col;
    // A row not stored yet reads as empty.
    return i < FCells.size() ? std::string_view(FCells[i]) : std::string_view();
}

void CellTable::SetCell(int col, int row, std::string_view text) {
    assert(col >= 0 && col < FCols && row >= 0);
    // A row may be written just past the end before the count grows to show it.
    EnsureStorage(row + 1);
    FCells[static_cast<size_t>(row) * FCols + col].assign(text);
}

void CellTable::MoveRow(int from, int to) {
    if (from == to)
        return;
    auto rowBegin = [this](int r) {
        return FCells.begin() + static_cast<std::ptrdiff_t>(r) * FCols;
    };
    // Moving row 1 to 3 turns rows 1, 2, 3 into 2, 3, 1. Both rows must already be stored.
    if (from < to)
        std::rotate(rowBegin(from), rowBegin(from + 1), rowBegin(to + 1));
    else
        std::rotate(rowBegin(to), rowBegin(from), rowBegin(from + 1));
}
