// The export of any grid under every combination of its settings: the right number
// of lines in the right frame, aligned memo columns, and a rejected stamp stopping the
// dated modes exactly at its row.
//
// The first byte of the input picks the log's encoding: Shift-JIS when even, UTF-8 when
// odd. The rest is cut at LF bytes into cells, three to a row from row 1 on; rests of
// even length are read under the Japanese settings, odd ones under a day-first,
// twelve-hour form. In UTF-8 the Log column is padded by its columns on screen, and a
// grid of well-formed UTF-8 renders lines of well-formed UTF-8.

#include "FuzzCheck.h"
#include "export/StampForms.h"
#include "export/TextExport.h"
#include "platform/Errors.h"
#include "platform/grid/CellTable.h"
#include "platform/text/TextCodec.h"
#include "storage/LightStr.h"

#include <QString>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kCurrentYear = 2001;

int LinesPerRow(const ExportSettings& s) {
    const int fields = s.BreakMode == 3 ? 3 : s.BreakMode == 4 ? 1 : 2;
    return fields + (s.BlankLine ? 1 : 0);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The first row whose Date cell holds a text the stamp parser rejects, or rows.
int FirstRejectedRow(const CellTable& grid, const FormatSettings& fs) {
    for (int row = 1; row < grid.RowCount(); ++row) {
        const std::string_view cell = grid.Cell(0, row);
        if (cp932::TrimView(cell).empty())
            continue;
        try {
            StrToDateTime(cell, fs, kCurrentYear);
        } catch (const EConvertError&) {
            return row;
        }
    }
    return grid.RowCount();
}

void CheckOneLineRows(const CellTable& grid, const std::vector<std::string>& lines,
                      const ExportSettings& s, TextEncoding encoding) {
    size_t width = 0;
    for (int row = 1; row < grid.RowCount(); ++row)
        width = std::max(width, textcodec::DisplayColumns(grid.Cell(1, row), encoding));
    const int step = LinesPerRow(s);
    for (int row = 1; row < grid.RowCount(); ++row) {
        const std::string_view line = lines[static_cast<size_t>((row - 1) * step)];
        const std::string_view log = grid.Cell(1, row);
        const std::string_view memo = grid.Cell(2, row);
        // Whatever the date field, the memo starts four blanks after the log padded to
        // the widest on screen.
        const size_t columns = textcodec::DisplayColumns(log, encoding);
        FUZZ_CHECK(columns <= width);
        const size_t blanks = width - columns + 4;
        FUZZ_CHECK(line.size() >= log.size() + blanks + memo.size());
        const size_t logAt = line.size() - memo.size() - blanks - log.size();
        FUZZ_CHECK(line.substr(line.size() - memo.size()) == memo);
        FUZZ_CHECK(line.substr(logAt, log.size()) == log);
        FUZZ_CHECK(line.substr(logAt + log.size(), blanks) == std::string(blanks, ' '));
        if (s.DateMode == 1)
            FUZZ_CHECK(logAt == 0);
        else
            FUZZ_CHECK(logAt >= 4 && line.substr(logAt - 4, 4) == "    ");
        if (s.BlankLine)
            FUZZ_CHECK(lines[static_cast<size_t>((row - 1) * step + 1)].empty());
    }
}

void CheckTableRows(const std::vector<std::string>& lines, size_t first, size_t end,
                    const ExportSettings& s) {
    const size_t step = static_cast<size_t>(LinesPerRow(s));
    for (size_t i = first; i < end; ++i) {
        const std::string_view line = lines[i];
        if (s.BlankLine && (i - first) % step == step - 1) {
            FUZZ_CHECK(line.empty());
            continue;
        }
        FUZZ_CHECK(StartsWith(line, "<TR><TD"));
        FUZZ_CHECK(EndsWith(line, "</TD></TR>"));
    }
}

bool WellFormedUtf8(std::string_view s) {
    const QByteArray again = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUtf8();
    return std::string_view(again.constData(), static_cast<size_t>(again.size())) == s;
}

// The work list receives the same lines as a plain vector, also when a stamp stops them.
void CheckListMatches(const CellTable& grid, const ExportSettings& s, TextEncoding encoding,
                      const FormatSettings& fs, bool raised,
                      const std::vector<std::string>& lines) {
    TLightStrings list;
    bool listRaised = false;
    try {
        RenderExport(grid, s, encoding, fs, kCurrentYear, list);
    } catch (const EConvertError&) {
        listRaised = true;
    }
    FUZZ_CHECK(listRaised == raised);
    FUZZ_CHECK(list.FCount() == static_cast<int>(lines.size()));
    for (int i = 0; i < list.FCount(); ++i)
        FUZZ_CHECK(list.At(i) == lines[static_cast<size_t>(i)]);
}

void CheckMode(const CellTable& grid, const ExportSettings& s, TextEncoding encoding,
               const FormatSettings& fs, int rejectedRow, bool viaList, bool wellFormed) {
    std::vector<std::string> lines;
    bool raised = false;
    try {
        RenderExport(grid, s, encoding, fs, kCurrentYear, lines);
    } catch (const EConvertError&) {
        raised = true;
    }
    if (viaList)
        CheckListMatches(grid, s, encoding, fs, raised, lines);
    if (wellFormed) {
        for (const std::string& line : lines)
            FUZZ_CHECK(WellFormedUtf8(line));
    }

    const bool dated = s.DateMode != 1;
    const bool rejects = dated && rejectedRow < grid.RowCount();
    FUZZ_CHECK(raised == rejects);
    const size_t opening = s.Table ? 1 : 0;
    const size_t rowsDone = static_cast<size_t>((rejects ? rejectedRow : grid.RowCount()) - 1);
    const size_t body = rowsDone * static_cast<size_t>(LinesPerRow(s));
    FUZZ_CHECK(lines.size() == opening + body + (rejects ? 0 : opening));
    if (s.Table) {
        FUZZ_CHECK(lines.front() == "<TABLE BORDER=2>");
        if (!rejects)
            FUZZ_CHECK(lines.back() == "</TABLE>");
        CheckTableRows(lines, 1, 1 + body, s);
    } else if (s.BreakMode == 4 && !rejects) {
        CheckOneLineRows(grid, lines, s, encoding);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FormatSettings japanese = FormatSettings::Default();
    static const FormatSettings dayFirst = fuzz::DayFirstTwelveHour();

    if (size == 0)
        return 0;
    const TextEncoding encoding = data[0] % 2 == 0 ? TextEncoding::Cp932 : TextEncoding::Utf8;
    ++data;
    --size;
    const std::vector<std::string_view> cells = fuzz::Split(fuzz::AsText(data, size), '\n');
    const int rows = 1 + static_cast<int>((cells.size() + 2) / 3);
    CellTable grid(3, rows);
    grid.SetCell(0, 0, "date header");
    grid.SetCell(1, 0, "log header that is longer than any");
    grid.SetCell(2, 0, "memo header");
    for (size_t i = 0; i < cells.size(); ++i)
        grid.SetCell(static_cast<int>(i % 3), 1 + static_cast<int>(i / 3), cells[i]);

    // The program's settings hold Shift-JIS; the export reads and writes a UTF-8 log's
    // stamps with them in UTF-8, and so does the parse of the rejected row here.
    const FormatSettings& fs = size % 2 == 0 ? japanese : dayFirst;
    const int rejectedRow = FirstRejectedRow(grid, StampSettings(fs, encoding));
    bool wellFormed = encoding == TextEncoding::Utf8;
    for (size_t i = 0; wellFormed && i < cells.size(); ++i)
        wellFormed = WellFormedUtf8(cells[i]);
    // One combination per input also goes through the work list, which renders alike.
    const int listed = static_cast<int>(size / 2 % 48);
    int combination = 0;
    for (int dateMode = 1; dateMode <= 3; ++dateMode) {
        for (int breakMode = 1; breakMode <= 4; ++breakMode) {
            for (int flags = 0; flags < 4; ++flags) {
                ExportSettings s;
                s.DateMode = dateMode;
                s.BreakMode = breakMode;
                s.Table = (flags & 1) != 0;
                s.BlankLine = (flags & 2) != 0;
                CheckMode(grid, s, encoding, fs, rejectedRow, combination++ == listed, wellFormed);
            }
        }
    }
    return 0;
}
