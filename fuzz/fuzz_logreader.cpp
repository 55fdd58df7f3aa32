// Whole log files from anywhere: any bytes open without harm in either encoding, rows
// fill from the left, what was left out is counted within the file's bytes, and a log
// saved in the form it was read in opens again as the same rows.

#include "FuzzCheck.h"
#include "platform/grid/CellTable.h"
#include "platform/memory/GrowingBuffer.h"
#include "storage/LogLine.h"
#include "storage/LogReader.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

// The bytes a save writes: each line and its end, after the mark when there is one.
std::string Saved(CellTable& grid, int rows, const LogFileForm& form) {
    std::string file;
    if (form.encoding == TextEncoding::Utf8 && form.byteOrderMark)
        file = "\xEF\xBB\xBF";
    for (int r = 1; r <= rows; ++r) {
        AppendRowLine(grid, r, file, form.encoding);
        file += form.lineEnds == LineEnds::Lf ? "\n" : "\r\n";
    }
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the encoding as the open dialog would: a guess, or a choice.
    std::optional<TextEncoding> chosen;
    if (data[0] % 3 == 1)
        chosen = TextEncoding::Cp932;
    else if (data[0] % 3 == 2)
        chosen = TextEncoding::Utf8;
    const std::string_view file = fuzz::AsText(data + 1, size - 1);

    CellTable grid(3, 2);
    grid.SetCell(0, 0, "header");
    const LogReading reading = ReadLogRows(file, chosen, grid, 1);
    FUZZ_CHECK(grid.Cell(0, 0) == "header");
    FUZZ_CHECK(reading.rows >= 0 && static_cast<size_t>(reading.rows) <= file.size());
    FUZZ_CHECK(reading.leftOut.bytes >= 0 &&
               static_cast<size_t>(reading.leftOut.bytes) <= file.size());
    FUZZ_CHECK(reading.leftOut.firstLines.size() <= LeftOut::kLinesKept);
    FUZZ_CHECK(reading.leftOut.Any() == (reading.leftOut.lineCount > 0));
    if (chosen)
        FUZZ_CHECK(reading.form.encoding == *chosen);
    size_t cellBytes = 0;
    for (int r = 1; r <= reading.rows; ++r) {
        bool emptySeen = false;
        for (int c = 0; c < 3; ++c) {
            const std::string_view cell = grid.Cell(c, r);
            FUZZ_CHECK(cell.find('\0') == std::string_view::npos);
            FUZZ_CHECK(cell.find('\x1a') == std::string_view::npos);
            FUZZ_CHECK(!(emptySeen && !cell.empty()));
            emptySeen = emptySeen || cell.empty();
            cellBytes += cell.size();
        }
    }
    FUZZ_CHECK(cellBytes + static_cast<size_t>(reading.leftOut.bytes) <= file.size());
    if (reading.rows > 0)
        grid.SetRowCount(reading.rows + 1);

    // What was read whole is saved and read back the same, in either encoding (a lone
    // Shift-JIS lead byte at a cell's end, which would take the delimiter after it, is
    // among what an open leaves out).
    if (reading.leftOut.Any())
        return 0;
    const std::string saved = Saved(grid, reading.rows, reading.form);
    CellTable back(3, 2);
    const LogReading again = ReadLogRows(saved, chosen, back, 1);
    FUZZ_CHECK(again.rows == reading.rows);
    FUZZ_CHECK(!again.leftOut.Any());
    FUZZ_CHECK(again.form == reading.form || !chosen);
    for (int r = 1; r <= reading.rows; ++r) {
        for (int c = 0; c < 3; ++c)
            FUZZ_CHECK(back.Cell(c, r) == grid.Cell(c, r));
    }
    return 0;
}
