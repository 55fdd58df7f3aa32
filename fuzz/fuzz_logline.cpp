// Log file lines from anywhere: any line splits into a row without harm, and a row
// written as a line reads back as the same row.

#include "FuzzCheck.h"
#include "platform/grid/CellTable.h"
#include "storage/LogLine.h"
#include "storage/LogReader.h"

#include <string>
#include <string_view>

namespace {

constexpr int kRow = 1;

bool HasNul(std::string_view s) {
    return s.find('\0') != std::string_view::npos;
}

// Writes the row, reads the line into a fresh row and compares, when every cell can
// come back: no NUL (which ends a line) and no character cut off at the cell's end.
void CheckRowComesBack(CellTable& grid) {
    const std::string line = RowToLine(grid, kRow);
    FUZZ_CHECK(!line.empty());
    bool comesBack = true;
    for (int col = 0; col < 3; ++col) {
        const std::string_view cell = grid.Cell(col, kRow);
        // Writing leaves no cell empty or blank-only but a single blank.
        FUZZ_CHECK(!cp932::TrimView(cell).empty() || cell == " ");
        if (HasNul(cell) || fuzz::EndsInsideCharacter(cell))
            comesBack = false;
    }
    if (!comesBack)
        return;
    CellTable back(3, 2);
    LineToRow(line, back, kRow);
    for (int col = 0; col < 3; ++col)
        FUZZ_CHECK(back.Cell(col, kRow) == grid.Cell(col, kRow));
    FUZZ_CHECK(RowToLine(back, kRow) == line);
}

void CheckLine(std::string_view line) {
    CellTable grid(3, 2);
    grid.SetCell(0, kRow, "old date");
    grid.SetCell(1, kRow, "old log");
    grid.SetCell(2, kRow, "old memo");
    grid.SetCell(0, 0, "header");
    LineToRow(line, grid, kRow);

    FUZZ_CHECK(grid.Cell(0, 0) == "header");
    FUZZ_CHECK(grid.RowCount() == 2);
    size_t cellBytes = 0;
    bool emptySeen = false;
    for (int col = 0; col < 3; ++col) {
        const std::string_view cell = grid.Cell(col, kRow);
        FUZZ_CHECK(!HasNul(cell));
        // Fields fill the cells from the left.
        if (cell.empty())
            emptySeen = true;
        else
            FUZZ_CHECK(!emptySeen);
        cellBytes += cell.size();
    }
    // Doubled quotes collapse and delimiters vanish; nothing is ever added.
    FUZZ_CHECK(cellBytes <= line.size());

    CheckRowComesBack(grid);
}

// The input as three cells: the first two bytes give the lengths of the first two.
void CheckCells(std::string_view data) {
    if (data.size() < 2)
        return;
    const size_t rest = data.size() - 2;
    const size_t first = static_cast<unsigned char>(data[0]) % (rest + 1);
    const size_t second = static_cast<unsigned char>(data[1]) % (rest - first + 1);
    CellTable grid(3, 2);
    grid.SetCell(0, kRow, data.substr(2, first));
    grid.SetCell(1, kRow, data.substr(2 + first, second));
    grid.SetCell(2, kRow, data.substr(2 + first + second));
    CheckRowComesBack(grid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    CheckLine(text);
    CheckCells(text);
    return 0;
}
