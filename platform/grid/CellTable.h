#pragma once
// Cell storage for a grid: rows of byte-string cells. Each row that holds any text is
// one block with its cells' lengths and then their bytes back to back, carved from the
// table's own arena: a log of a million rows costs a few large chunks rather than three
// million strings, and moving a row moves one pointer.

#include "platform/grid/GridCells.h"
#include "platform/memory/BlockArena.h"
#include "platform/memory/GrowingBuffer.h"

#include <cstdint>
#include <string>

class CellTable : public GridCells {
public:
    explicit CellTable(int cols = 3, int rows = 2);
    ~CellTable() override;
    CellTable(const CellTable& other);
    CellTable& operator=(const CellTable& other);
    CellTable(CellTable&& other) noexcept;
    CellTable& operator=(CellTable&& other) noexcept;

    int ColCount() const override { return FCols; }
    int RowCount() const override { return FRowCount; }
    void SetRowCount(int rows) override;
    // Valid until a cell of the same row or the row count changes.
    std::string_view Cell(int col, int row) const override {
        const size_t r = static_cast<size_t>(row);
        return CellOf(r < FRows.Size() ? FRows[r] : nullptr, col);
    }
    // text may be a cell of this table, even of the same row.
    void SetCell(int col, int row, std::string_view text) override;
    // Replaces the whole row with one block.
    void SetRowCells(int row, const std::string_view* cells, int count) override;

    // Moves row from to position to, shifting the rows between by one.
    void MoveRow(int from, int to) override;
    // One pass over the rows: kept rows move as pointers, removed ones are freed, added
    // ones are new blocks.
    void ReplaceRowRuns(const RowRun* runs, int count, const std::string_view* cells,
                        int cols) override;
    // Reserves room for rows without changing the count.
    void Reserve(int rows);

private:
    size_t HeaderSize() const { return sizeof(uint32_t) * static_cast<size_t>(FCols); }
    size_t BlockSize(const char* block) const;
    // The text of column col in a row's block; a null block holds only empty cells.
    std::string_view CellOf(const char* block, int col) const {
        if (!block)
            return {};
        const auto* lengths = reinterpret_cast<const uint32_t*>(block);
        const char* bytes = block + HeaderSize();
        for (int c = 0; c < col; ++c)
            bytes += lengths[c];
        return {bytes, lengths[col]};
    }
    // A block holding texts(c) for every column c, or null when all are empty. The
    // texts may lie in another block of this table, which stays as it is.
    template <class Texts> char* NewBlock(Texts texts);
    void EnsureStorage(int rows);
    void DropRows(size_t from);
    // Moves the rows into a new arena and lets the old one go with what was dropped.
    void Compact();

    int FCols;
    int FRowCount = 0;
    BlockArena FArena;
    // One block per row, null for a row whose cells are all empty. May hold rows past
    // FRowCount that were written before the count grew.
    GrowingArray<char*> FRows;
};
