#include "storage/LogLine.h"

#include "platform/Cp932.h"

namespace {

constexpr int kFieldCount = 3;

// Blanks and control bytes (but not NUL, which ends the line) are skipped between fields.
constexpr bool IsSkippable(unsigned char b) {
    return b >= 1 && b <= 32;
}

bool NeedsQuotes(std::string_view text) {
    for (size_t i = 0; i < text.size(); i += cp932::CharLength(text, i)) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b >= 1 && b <= 32) || b == '"' || b == ',')
            return true;
    }
    return false;
}

void AppendField(std::string_view text, std::string& out) {
    if (!NeedsQuotes(text)) {
        out.append(text);
        return;
    }
    out.push_back('"');
    size_t segment = 0;
    for (size_t i = 0; i < text.size(); i += cp932::CharLength(text, i)) {
        if (text[i] == '"') {
            // Copy up to and including the quote, then write it once more.
            out.append(text.substr(segment, i + 1 - segment));
            out.push_back('"');
            segment = i + 1;
        }
    }
    out.append(text.substr(segment));
    out.push_back('"');
}

size_t SkipSeparators(std::string_view line, size_t pos) {
    while (pos < line.size() && IsSkippable(static_cast<unsigned char>(line[pos])))
        ++pos;
    return pos;
}

} // namespace

void AppendRowLine(GridCells& grid, int row, std::string& out) {
    for (int col = 0; col < kFieldCount; ++col) {
        if (cp932::TrimView(grid.Cell(col, row)).empty())
            grid.SetCell(col, row, " ");
    }
    for (int col = 0; col < kFieldCount; ++col) {
        if (col > 0)
            out.push_back(',');
        AppendField(grid.Cell(col, row), out);
    }
}

std::string RowToLine(GridCells& grid, int row) {
    std::string line;
    AppendRowLine(grid, row, line);
    return line;
}

void LineToRow(std::string_view line, GridCells& grid, int row) {
    for (int col = 0; col < kFieldCount; ++col)
        grid.SetCell(col, row, std::string_view());

    // Nothing after a NUL belongs to the line, so the parser never sees one: not as a
    // field byte, not inside quotes, and not as the second byte of a character.
    if (const size_t nul = line.find('\0'); nul != std::string_view::npos)
        line = line.substr(0, nul);

    // Fields fill the cells from the left and an empty field takes none, so the first
    // empty cell is always the one after the fields placed so far.
    int filled = 0;
    std::string joined; // only used for quoted fields holding doubled quotes
    size_t pos = SkipSeparators(line, 0);
    while (pos < line.size() && filled < kFieldCount) {
        std::string_view field;
        if (line[pos] == '"') {
            ++pos;
            size_t segment = pos;
            bool doubled = false;
            joined.clear();
            bool closed = false;
            while (pos < line.size()) {
                if (line[pos] == '"') {
                    if (pos + 1 < line.size() && line[pos + 1] == '"') {
                        joined.append(line.substr(segment, pos + 1 - segment));
                        doubled = true;
                        pos += 2;
                        segment = pos;
                        continue;
                    }
                    closed = true;
                    break;
                }
                pos += cp932::CharLength(line, pos);
            }
            const std::string_view tail = line.substr(segment, pos - segment);
            if (doubled) {
                joined.append(tail);
                field = joined;
            } else {
                field = tail;
            }
            if (closed)
                ++pos;
        } else {
            const size_t start = pos;
            while (pos < line.size()) {
                const auto b = static_cast<unsigned char>(line[pos]);
                if (b <= 32 || b == ',')
                    break;
                pos += cp932::CharLength(line, pos);
            }
            field = line.substr(start, pos - start);
        }

        if (!field.empty())
            grid.SetCell(filled++, row, field);

        pos = SkipSeparators(line, pos);
        if (pos < line.size() && line[pos] == ',')
            pos = SkipSeparators(line, pos + 1);
    }
}
