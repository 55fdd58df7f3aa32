/*
 * Keeps each row of cells as one packed block and the table as an array of pointers to those
 * blocks. Writes build a new block through NewBlock and then give the replaced one back to the
 * arena, except that a cell text of unchanged length is overwritten in place. A block does not
 * record its total size: BlockSize works it out from the lengths and FCols, so a block must be
 * freed while FCols is still the count it was built with. FRows is kept at least FRowCount long.
 */
#include "platform/grid/CellTable.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

// Lengths are stored in 32 bits, so a longer text throws rather than being cut. NewBlock checks
// each column before it allocates.
uint32_t CheckedLength(size_t size) {
    if (size > std::numeric_limits<uint32_t>::max())
        throw std::length_error("cell text too long");
    return static_cast<uint32_t>(size);
}

} // namespace

CellTable::CellTable(int cols, int rows) : FCols(std::max(cols, 1)) {
    SetRowCount(rows);
}

CellTable::~CellTable() {
    // The arena unmaps its chunks; only heap blocks of very long rows need freeing.
    if (FArena.LargeBlocks() > 0)
        DropRows(0);
}

CellTable::CellTable(const CellTable& other) : FCols(other.FCols), FRowCount(other.FRowCount) {
    FRows.Resize(other.FRows.Size(), nullptr);
    for (size_t r = 0; r < other.FRows.Size(); ++r) {
        if (const char* block = other.FRows[r]) {
            const size_t size = other.BlockSize(block);
            FRows[r] = FArena.Allocate(size);
            std::memcpy(FRows[r], block, size);
        }
    }
}

CellTable& CellTable::operator=(const CellTable& other) {
    if (this != &other) {
        // The copy is complete before this table is touched, so a failed allocation leaves the old
        // contents in place.
        CellTable copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// The source keeps its column count but reports no rows afterwards.
CellTable::CellTable(CellTable&& other) noexcept
    : FCols(other.FCols), FRowCount(std::exchange(other.FRowCount, 0)),
      FArena(std::move(other.FArena)), FRows(std::move(other.FRows)) {}

CellTable& CellTable::operator=(CellTable&& other) noexcept {
    if (this != &other) {
        // These blocks must go before FCols is overwritten, because BlockSize reads their headers
        // by the present column count.
        if (FArena.LargeBlocks() > 0)
            DropRows(0);
        FCols = other.FCols;
        FRowCount = std::exchange(other.FRowCount, 0);
        FArena = std::move(other.FArena);
        FRows = std::move(other.FRows);
    }
    return *this;
}

// Three columns of lengths 2, 0 and 5 give a 12-byte header and 7 bytes of text, 19 in all.
size_t CellTable::BlockSize(const char* block) const {
    const auto* lengths = reinterpret_cast<const uint32_t*>(block);
    size_t size = HeaderSize();
    for (int c = 0; c < FCols; ++c)
        size += lengths[c];
    return size;
}

// Leaves FRowCount to the caller. With from past the stored rows, nothing is freed and the array
// does not grow.
void CellTable::DropRows(size_t from) {
    for (size_t r = from; r < FRows.Size(); ++r) {
        if (char* block = FRows[r]) {
            FArena.Free(block, BlockSize(block));
            FRows[r] = nullptr;
        }
    }
    FRows.Resize(std::min(from, FRows.Size()), nullptr);
}

void CellTable::Compact() {
    BlockArena fresh;
    for (size_t r = 0; r < FRows.Size(); ++r) {
        if (char* block = FRows[r]) {
            const size_t size = BlockSize(block);
            char* moved = fresh.Allocate(size);
            std::memcpy(moved, block, size);
            // Blocks above kLargest lie on the heap and are freed one at a time; smaller ones go
            // when the old arena is replaced below.
            if (size > BlockArena::kLargest)
                FArena.Free(block, size);
            FRows[r] = moved;
        }
    }
    FArena = std::move(fresh);
}

void CellTable::EnsureStorage(int rows) {
    const size_t needed = static_cast<size_t>(rows);
    if (needed <= FRows.Size())
        return;
    // Doubling keeps row-by-row appending from copying the pointer array each time: needing 101
    // rows at capacity 100 reserves 200.
    if (needed > FRows.Capacity())
        FRows.Reserve(std::max(needed, FRows.Capacity() * 2));
    FRows.Resize(needed, nullptr);
}

void CellTable::SetRowCount(int rows) {
    rows = std::max(rows, 0);
    // Growing does not clear rows already written past the old count, so they come into view
    // filled.
    if (rows >= FRowCount) {
        EnsureStorage(rows);
        FRowCount = rows;
        return;
    }
    // Dropped rows are forgotten. After a large drop (closing a big log) the few rows
    // left move to a fresh arena and the old one goes whole, rather than block by block.
    const size_t keep = static_cast<size_t>(rows);
    // With 1000 rows stored, keeping 249 compacts (996 < 1000), while keeping 250 frees the
    // dropped blocks singly.
    if (keep * 4 < FRows.Size()) {
        // Only blocks from the heap need a look; the arena's go with it.
        for (size_t r = keep; FArena.LargeBlocks() > 0 && r < FRows.Size(); ++r) {
            if (char* block = FRows[r]) {
                const size_t size = BlockSize(block);
                if (size > BlockArena::kLargest)
                    FArena.Free(block, size);
            }
        }
        FRows.Resize(keep, nullptr);
        Compact();
    } else if (keep < FRows.Size()) {
        DropRows(keep);
    }
    // When 100 rows are kept, a capacity above 4496 shrinks to 4096. The slack spares small tables
    // repeated reallocation.
    if (FRows.Capacity() > 4 * keep + 4096)
        FRows.Shrink(std::max(keep, size_t{4096}));
    FRowCount = rows;
}

void CellTable::Reserve(int rows) {
    FRows.Reserve(static_cast<size_t>(std::max(rows, 0)));
}

// Calls texts twice for each column, first to add up the sizes and then to copy, so it must give
// the same answer both times.
template <class Texts> char* CellTable::NewBlock(Texts texts) {
    size_t total = 0;
    for (int c = 0; c < FCols; ++c)
        total += CheckedLength(texts(c).size());
    if (total == 0)
        return nullptr;
    char* const block = FArena.Allocate(HeaderSize() + total);
    auto* lengths = reinterpret_cast<uint32_t*>(block);
    char* out = block + HeaderSize();
    for (int c = 0; c < FCols; ++c) {
        const std::string_view text = texts(c);
        lengths[c] = static_cast<uint32_t>(text.size());
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (!text.empty())
            std::memcpy(out, text.data(), text.size());
        out += text.size();
    }
    return block;
}

void CellTable::SetCell(int col, int row, std::string_view text) {
    assert(col >= 0 && col < FCols && row >= 0);
    // Checked before storage grows, so a refused text changes nothing.
    CheckedLength(text.size());
    // A row may be written just past the end before the count grows to show it.
    EnsureStorage(row + 1);
    char* const old = FRows[static_cast<size_t>(row)];
    const std::string_view current = CellOf(old, col);
    if (old && current.size() == text.size()) {
        // Same length: overwrite in place (the text may be this very cell).
        if (!text.empty())
            std::memmove(old + (current.data() - old), text.data(), text.size());
        return;
    }
    // The new block is filled before the old one goes, so text may point into it.
    FRows[static_cast<size_t>(row)] =
        NewBlock([&](int c) { return c == col ? text : CellOf(old, c); });
    if (old)
        FArena.Free(old, BlockSize(old));
}

void CellTable::SetRowCells(int row, const std::string_view* cells, int count) {
    assert(row >= 0 && count >= 0);
    EnsureStorage(row + 1);
    count = std::min(count, FCols);
    char* const old = FRows[static_cast<size_t>(row)];
    FRows[static_cast<size_t>(row)] =
        NewBlock([&](int c) { return c < count ? cells[c] : std::string_view(); });
    if (old)
        FArena.Free(old, BlockSize(old));
}

// Five rows with runs {1, 2, 1} and {4, 0, 2} become six: row 0, one added, row 3, two added, row
// 4. The positions in runs refer to the old rows, which is why from walks the old array while rows
// collects the new one.
void CellTable::ReplaceRowRuns(const RowRun* runs, int count, const std::string_view* cells,
                               int cols) {
    if (count == 0)
        return;
    // Rows written past the count are no rows of the table: they go first.
    DropRows(static_cast<size_t>(FRowCount));
    int total = FRowCount;
    for (int i = 0; i < count; ++i)
        total += runs[i].added - runs[i].removed;
    GrowingArray<char*> rows;
    rows.Reserve(static_cast<size_t>(std::max(total, 1)));
    // Texts beyond this table's columns are skipped, yet next still advances by the full cols to
    // reach the following added row.
    const int used = std::min(cols, FCols);
    const std::string_view* next = cells;
    size_t from = 0;
    for (int i = 0; i <= count; ++i) {
        const size_t end = i < count ? static_cast<size_t>(runs[i].at) : FRows.Size();
        for (; from < end && from < FRows.Size(); ++from)
            rows.PushBack(FRows[from]);
        if (i == count)
            break;
        for (int r = 0; r < runs[i].removed; ++r, ++from)
            if (char* block = from < FRows.Size() ? FRows[from] : nullptr)
                FArena.Free(block, BlockSize(block));
        for (int a = 0; a < runs[i].added; ++a, next += cols)
            rows.PushBack(NewBlock([&](int c) { return c < used ? next[c] : std::string_view(); }));
    }
    FRows = std::move(rows);
    FRowCount = total;
}

// Moving row 1 to 3 turns A B C D into A C D B; moving 3 to 1 gives A D B C. Storage is extended
// first so that both positions have a pointer to rotate.
void CellTable::MoveRow(int from, int to) {
    if (from == to)
        return;
    EnsureStorage(std::max(from, to) + 1);
    char** rows = FRows.Begin();
    if (from < to)
        std::rotate(rows + from, rows + from + 1, rows + to + 1);
    else
        std::rotate(rows + to, rows + from, rows + from + 1);
}
