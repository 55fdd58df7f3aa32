#pragma once
// Merging versions of a log's rows: the grid as typed here ("mine"), the file as another
// machine left it ("theirs"), and, where it is known, the file as this window last read or
// wrote it ("base"). Pure data: rows are read through GridCells, nothing is copied, and
// every merged cell is a cell of mine or of theirs, never of the base, so the base is kept
// as hashes alone.
//
// Rows are matched by aligning the sequences on their bytes' hashes (a linear-time diff
// anchored on rows unique to both sides, the common head and tail first), never by stamp
// alone: stamps repeat and get edited.

#include "platform/grid/GridCells.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace merge {

inline constexpr int kCols = 3;

// What the merge knows of a row: a hash of each cell and one of the row as a whole.
struct RowKey {
    uint64_t cells[kCols] = {};
    uint64_t row = 0;
    friend bool operator==(const RowKey&, const RowKey&) = default;
};

uint64_t HashCell(std::string_view bytes);
RowKey KeyOf(const GridCells& grid, int row);

// One side's rows: rows [first, first + count) of a grid.
struct Rows {
    const GridCells* grid = nullptr;
    int first = 0;
    int count = 0;
    std::string_view Cell(int col, int index) const { return grid->Cell(col, first + index); }
};

// The keys of a side's rows, in order: what a log keeps of its base.
std::vector<RowKey> KeysOf(Rows rows);

// A stamp's place in time, for ordering rows added at the same place on both sides;
// nullopt for a row without one (empty, a blank, or text that is no stamp).
using StampKey = std::function<std::optional<int64_t>(std::string_view cell)>;

struct MergedRow {
    enum class From : uint8_t {
        Mine,   // the row of mine at index mine, as it stands
        Theirs, // the row of theirs at index theirs, as it stands
        Cells,  // a row changed on both sides in different cells: column c from theirs
                // where bit c of theirsCells is set, from mine otherwise
    };
    From from = From::Mine;
    uint8_t theirsCells = 0;
    // One of two versions of a row kept side by side (mine's first), or a row deleted on
    // one side and changed on the other, kept as changed.
    bool conflict = false;
    // Two-way merge: a row only in the copy, which the log may have deleted.
    bool cameBack = false;
    int mine = -1;   // the row's index in mine (From::Mine and From::Cells), else -1
    int theirs = -1; // the row's index in theirs (From::Theirs and From::Cells), else -1
};

struct MergeResult {
    std::vector<MergedRow> rows;
    // What theirs brought into mine: rows added, rows of mine that took theirs' changes
    // (wholly or in some cells), rows of mine that theirs deleted. A conflict row counts
    // under conflicts only.
    int added = 0;
    int changed = 0;
    int deleted = 0;
    int conflicts = 0; // rows marked conflict
    int cameBack = 0;  // rows marked cameBack
    // The merged rows are mine exactly / theirs exactly (byte for byte, in order).
    bool sameAsMine = false;
    bool sameAsTheirs = false;
};

// Three-way: base holds the keys of the rows both sides started from.
MergeResult Merge3(const std::vector<RowKey>& base, Rows mine, Rows theirs, const StampKey& stamp);

// Two-way, for a conflict copy whose base is unknown: rows in both are kept once, rows
// only in the copy are inserted by stamp among the log's rows (cameBack), rows that
// differ are both kept. mine is the log, theirs the copy.
MergeResult Merge2(Rows mine, Rows theirs, const StampKey& stamp);

// A log with no unsaved changes taking another version of its file: the rows are
// theirs, each one mine holds too given as mine's (so it stays in place), and the
// changes counted (in each stretch between rows both hold, as many rows as both sides
// have there are changed, the rest added or deleted).
MergeResult TakeTheirs(Rows mine, Rows theirs);

// The text of column col of a merged row.
inline std::string_view CellOf(const MergedRow& row, int col, Rows mine, Rows theirs) {
    switch (row.from) {
    case MergedRow::From::Mine:
        return mine.Cell(col, row.mine);
    case MergedRow::From::Theirs:
        return theirs.Cell(col, row.theirs);
    case MergedRow::From::Cells:
        return (row.theirsCells >> col) & 1 ? theirs.Cell(col, row.theirs)
                                            : mine.Cell(col, row.mine);
    }
    return {};
}

} // namespace merge
