// Whole log files from anywhere: any bytes open without harm in either encoding, rows
// fill from the left, what was left out is counted within the file's bytes, the places
// not valid in the encoding read are those a plain byte-by-byte decoder finds, and a log
// saved in the form it was read in opens again as the same rows.

#include "FuzzCheck.h"
#include "platform/grid/CellTable.h"
#include "platform/memory/GrowingBuffer.h"
#include "platform/text/Cp932.h"
#include "platform/text/Utf8Check.h"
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

// Shift-JIS lead bytes whose next byte can't follow them, stepping a character at a time.
int64_t Cp932Places(std::string_view s) {
    int64_t places = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (!cp932::IsLeadByte(b))
            continue;
        if (i + 1 < s.size() && cp932::IsTrailByte(static_cast<unsigned char>(s[i + 1])))
            ++i;
        else
            ++places;
    }
    return places;
}

// The marks a UTF-8 decoder puts in for the longest runs that begin no character: it
// takes byte after byte while they can still make one, and puts in a mark where one
// can't follow, starting again at that byte.
int64_t Utf8Places(std::string_view s) {
    int64_t places = 0;
    int need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (need > 0) {
            if (b >= low && b <= high) {
                --need;
                low = 0x80;
                high = 0xBF;
                ++i;
            } else {
                ++places;
                need = 0;
            }
            continue;
        }
        ++i;
        low = 0x80;
        high = 0xBF;
        if (b < 0x80)
            continue;
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            ++places;
        }
    }
    return places + (need > 0 ? 1 : 0);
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

    // The places not valid in the encoding read, among the bytes before a byte 26.
    const InvalidBytes& invalid = reading.leftOut.invalid;
    const std::string_view read = file.substr(0, file.find('\x1a'));
    const std::string_view body =
        read.substr(reading.form.byteOrderMark ? std::string_view("\xEF\xBB\xBF").size() : 0);
    FUZZ_CHECK(invalid.readAs == reading.form.encoding);
    FUZZ_CHECK(invalid.firstLines.size() <= NotedLines::kLinesKept);
    FUZZ_CHECK(invalid.Any() == (invalid.lineCount > 0));
    FUZZ_CHECK(invalid.lineCount <= invalid.places);
    FUZZ_CHECK(!invalid.validInOther || invalid.Any());
    FUZZ_CHECK(!invalid.validInOther || invalid.utf8Until == 0);
    if (reading.form.encoding == TextEncoding::Cp932) {
        FUZZ_CHECK(invalid.places == Cp932Places(read));
        FUZZ_CHECK(invalid.validInOther == (invalid.Any() && utf8check::Check(read).valid));
    } else {
        FUZZ_CHECK(invalid.places == Utf8Places(body));
        FUZZ_CHECK(invalid.validInOther == (invalid.Any() && Cp932Places(read) == 0));
        FUZZ_CHECK(invalid.utf8Until == 0);
    }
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
