#include "storage/LogLine.h"

#include "platform/text/ByteScan.h"
#include "platform/text/Cp932.h"
#include "storage/LogFileForm.h"

namespace {

constexpr int kFieldCount = 3;

// In Shift-JIS a lead byte takes the byte after it, so a delimiter found there is part
// of a character; no byte of a UTF-8 character is ever a delimiter.
bool AtCharStart(TextEncoding encoding, std::string_view text, size_t from, size_t pos) {
    return encoding == TextEncoding::Utf8 || cp932::AtCharStart(text, from, pos);
}

// Whether a character of the text is a byte 1 to 32, a double quote or a comma. A CR or
// an LF ends a line outside quotes wherever it stands, even right after a lead byte, so
// either one calls for quotes too. So does a text starting with the bytes of a UTF-8
// byte-order mark, which at the start of a file would be read as the mark.
bool NeedsQuotes(std::string_view text, TextEncoding encoding) {
    if (text.starts_with(kUtf8ByteOrderMark))
        return true;
    size_t start = 0; // a character starts here
    for (;;) {
        const size_t i = cp932::FindBreakByte<true>(text, start);
        if (i == std::string_view::npos)
            return false;
        const char c = text[i];
        if (c == '\r' || c == '\n' || (c != 0 && AtCharStart(encoding, text, start, i)))
            return true;
        start = i + 1;
    }
}

// The next double quote at or after from (a character start) that is a character.
size_t FindQuote(std::string_view text, size_t from, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? text.find('"', from) : cp932::FindChar(text, '"', from);
}

// Appending to either kind of output.
void Put(std::string& out, std::string_view bytes) {
    out.append(bytes);
}
void Put(GrowingBuffer& out, std::string_view bytes) {
    out.Append(bytes);
}

template <class Out> void AppendField(std::string_view text, Out& out, TextEncoding encoding) {
    if (!NeedsQuotes(text, encoding)) {
        Put(out, text);
        return;
    }
    Put(out, "\"");
    size_t segment = 0;
    for (size_t i = FindQuote(text, 0, encoding); i != std::string_view::npos;
         i = FindQuote(text, i + 1, encoding)) {
        // Copy up to and including the quote, then write it once more.
        Put(out, text.substr(segment, i + 1 - segment));
        Put(out, "\"");
        segment = i + 1;
    }
    Put(out, text.substr(segment));
    Put(out, "\"");
}

template <class Out> void AppendLine(GridCells& grid, int row, Out& out, TextEncoding encoding) {
    std::string_view cells[kFieldCount] = {grid.Cell(0, row), grid.Cell(1, row), grid.Cell(2, row)};
    for (int col = 0; col < kFieldCount; ++col) {
        if (cp932::TrimView(cells[col]).empty()) {
            grid.SetCell(col, row, " ");
            // Writing a cell may move its row's texts, so they are read again.
            for (int c = 0; c < kFieldCount; ++c)
                cells[c] = grid.Cell(c, row);
        }
    }
    for (int col = 0; col < kFieldCount; ++col) {
        if (col > 0)
            Put(out, ",");
        AppendField(cells[col], out, encoding);
    }
}

} // namespace

void AppendRowLine(GridCells& grid, int row, std::string& out, TextEncoding encoding) {
    AppendLine(grid, row, out, encoding);
}

void AppendRowLine(GridCells& grid, int row, GrowingBuffer& out, TextEncoding encoding) {
    AppendLine(grid, row, out, encoding);
}

std::string RowToLine(GridCells& grid, int row, TextEncoding encoding) {
    std::string line;
    AppendRowLine(grid, row, line, encoding);
    return line;
}
