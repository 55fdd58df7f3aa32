#include "storage/LogLine.h"

#include "platform/text/ByteScan.h"
#include "platform/text/Cp932.h"

namespace {

constexpr int kFieldCount = 3;

// Blanks and control bytes (but not NUL, which ends the line) are skipped between fields.
constexpr bool IsSkippable(unsigned char b) {
    return b >= 1 && b <= 32;
}

// Whether a character of the text is a byte 1 to 32, a double quote or a comma.
bool NeedsQuotes(std::string_view text) {
    size_t start = 0; // a character starts here
    for (;;) {
        const size_t i = cp932::FindBreakByte<true>(text, start);
        if (i == std::string_view::npos)
            return false;
        if (text[i] != 0 && cp932::AtCharStart(text, start, i))
            return true;
        start = i + 1;
    }
}

// Appending to either kind of output.
void Put(std::string& out, std::string_view bytes) {
    out.append(bytes);
}
void Put(GrowingBuffer& out, std::string_view bytes) {
    out.Append(bytes);
}

template <class Out> void AppendField(std::string_view text, Out& out) {
    if (!NeedsQuotes(text)) {
        Put(out, text);
        return;
    }
    Put(out, "\"");
    size_t segment = 0;
    for (size_t i = cp932::FindChar(text, '"', 0); i != std::string_view::npos;
         i = cp932::FindChar(text, '"', i + 1)) {
        // Copy up to and including the quote, then write it once more.
        Put(out, text.substr(segment, i + 1 - segment));
        Put(out, "\"");
        segment = i + 1;
    }
    Put(out, text.substr(segment));
    Put(out, "\"");
}

size_t SkipSeparators(std::string_view line, size_t pos) {
    while (pos < line.size() && IsSkippable(static_cast<unsigned char>(line[pos])))
        ++pos;
    return pos;
}

template <class Out> void AppendLine(GridCells& grid, int row, Out& out) {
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
        AppendField(cells[col], out);
    }
}

} // namespace

void AppendRowLine(GridCells& grid, int row, std::string& out) {
    AppendLine(grid, row, out);
}

void AppendRowLine(GridCells& grid, int row, GrowingBuffer& out) {
    AppendLine(grid, row, out);
}

std::string RowToLine(GridCells& grid, int row) {
    std::string line;
    AppendRowLine(grid, row, line);
    return line;
}

void LineToRow(std::string_view line, GridCells& grid, int row) {
    // Nothing after a NUL belongs to the line, so the parser never sees one: not as a
    // field byte, not inside quotes, and not as the second byte of a character.
    if (const size_t nul = line.find('\0'); nul != std::string_view::npos)
        line = line.substr(0, nul);

    // Fields fill the cells from the left and an empty field takes none, so the fields
    // are gathered first and the row is written once, its other cells emptied.
    std::string_view fields[kFieldCount];
    std::string joined[kFieldCount]; // only for quoted fields holding doubled quotes
    int filled = 0;
    size_t pos = SkipSeparators(line, 0);
    while (pos < line.size() && filled < kFieldCount) {
        std::string_view field;
        if (line[pos] == '"') {
            ++pos;
            size_t segment = pos;
            bool doubled = false;
            std::string& buffer = joined[filled];
            buffer.clear();
            bool closed = false;
            for (;;) {
                pos = cp932::FindChar(line, '"', pos);
                if (pos == std::string_view::npos) {
                    pos = line.size(); // no closing quote: the rest of the line
                    break;
                }
                if (pos + 1 < line.size() && line[pos + 1] == '"') {
                    buffer.append(line.substr(segment, pos + 1 - segment));
                    doubled = true;
                    pos += 2;
                    segment = pos;
                    continue;
                }
                closed = true;
                break;
            }
            const std::string_view tail = line.substr(segment, pos - segment);
            if (doubled) {
                buffer.append(tail);
                field = buffer;
            } else {
                field = tail;
            }
            if (closed)
                ++pos;
        } else {
            const size_t start = pos;
            size_t from = pos; // a character starts here
            for (;;) {
                pos = cp932::FindBreakByte<false>(line, from);
                if (pos == std::string_view::npos) {
                    pos = line.size();
                    break;
                }
                if (cp932::AtCharStart(line, from, pos))
                    break;
                from = pos + 1;
            }
            field = line.substr(start, pos - start);
        }

        if (!field.empty())
            fields[filled++] = field;

        pos = SkipSeparators(line, pos);
        if (pos < line.size() && line[pos] == ',')
            pos = SkipSeparators(line, pos + 1);
    }
    grid.SetRowCells(row, fields, filled);
}
