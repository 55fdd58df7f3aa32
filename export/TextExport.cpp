#include "export/TextExport.h"

#include "platform/Cp932.h"
#include "storage/LightStr.h"

#include <algorithm>
#include <initializer_list>

namespace {

constexpr std::string_view kSeparator = "    ";
// Fills for a blank Date cell, fixed whatever the regional forms print.
constexpr size_t kDateOnlyFill = 8;
constexpr size_t kDateTimeFill = 17;

// Writes the Date field of one row into field.
void MakeDateField(std::string_view cell, int dateMode, const FormatSettings& fs, int currentYear,
                   std::string& field) {
    field.clear();
    if (dateMode == 1)
        return;
    if (cp932::TrimView(cell).empty()) {
        field.append(dateMode == 2 ? kDateOnlyFill : kDateTimeFill, ' ');
        return;
    }
    const TDateTime value = StrToDateTime(cell, fs, currentYear);
    if (dateMode == 2) {
        field = DateToStr(value, fs);
        return;
    }
    const std::string date = DateToStr(value, fs);
    const std::string time = TimeToStr(value, fs);
    const std::string_view d = cp932::TrimView(date);
    const std::string_view t = cp932::TrimView(time);
    field.append(d);
    field.push_back(' ');
    // A one-digit hour gets a blank in front, so times line up under each other.
    if (t.size() == 7)
        field.push_back(' ');
    field.append(t);
}

// Renders into any list with an Add-like call, one assembled line at a time.
template <class Sink>
void Render(const GridCells& grid, const ExportSettings& settings, const FormatSettings& fs,
            int currentYear, Sink add) {
    const int dateMode = (settings.DateMode == 1 || settings.DateMode == 2) ? settings.DateMode : 3;
    const int breakMode =
        (settings.BreakMode >= 1 && settings.BreakMode <= 3) ? settings.BreakMode : 4;
    const int rows = grid.RowCount();

    std::string line;
    auto addLine = [&](std::initializer_list<std::string_view> parts) {
        line.clear();
        for (std::string_view part : parts)
            line.append(part);
        add(line);
    };
    if (settings.Table)
        addLine({"<TABLE BORDER=2>"});

    // Every Log field but the longest is padded to the longest, in bytes and untrimmed,
    // except when each field stands on a line of its own.
    size_t width = 0;
    if (breakMode != 3) {
        for (int row = 1; row < rows; ++row)
            width = std::max(width, grid.Cell(1, row).size());
    }
    // Padding is cut from this, so no row builds a padded copy of its Log text.
    const std::string blankRun(settings.Table ? 0 : width, ' ');
    const std::string_view blanks = blankRun;

    std::string date;
    for (int row = 1; row < rows; ++row) {
        MakeDateField(grid.Cell(0, row), dateMode, fs, currentYear, date);
        const std::string_view log = grid.Cell(1, row);
        const std::string_view memo = grid.Cell(2, row);

        if (settings.Table) {
            // Trimming also takes the Log field's padding away, so none is added.
            const std::string_view d = cp932::TrimView(date);
            const std::string_view l = cp932::TrimView(log);
            const std::string_view m = cp932::TrimView(memo);
            switch (breakMode) {
            case 1:
                addLine({"<TR><TD COLSPAN=2>", d, "</TD></TR>"});
                addLine({"<TR><TD>", l, "</TD><TD>", m, "</TD></TR>"});
                break;
            case 2:
                addLine({"<TR><TD>", d, "</TD><TD>", l, "</TD></TR>"});
                addLine({"<TR><TD COLSPAN=2>", m, "</TD></TR>"});
                break;
            case 3:
                addLine({"<TR><TD>", d, "</TD></TR>"});
                addLine({"<TR><TD>", l, "</TD></TR>"});
                addLine({"<TR><TD>", m, "</TD></TR>"});
                break;
            default:
                if (dateMode == 1)
                    addLine({"<TR><TD>", l, "</TD><TD>", m, "</TD></TR>"});
                else
                    addLine({"<TR><TD>", d, "</TD><TD>", l, "</TD><TD>", m, "</TD></TR>"});
                break;
            }
        } else {
            const std::string_view pad = blanks.substr(0, width - std::min(width, log.size()));
            switch (breakMode) {
            case 1:
                addLine({date});
                addLine({log, pad, kSeparator, memo});
                break;
            case 2:
                addLine({date, kSeparator, log, pad});
                addLine({memo});
                break;
            case 3:
                addLine({date});
                addLine({log});
                addLine({memo});
                break;
            default:
                if (dateMode == 1)
                    addLine({log, pad, kSeparator, memo});
                else
                    addLine({date, kSeparator, log, pad, kSeparator, memo});
                break;
            }
        }

        if (settings.BlankLine)
            addLine({});
    }

    if (settings.Table)
        addLine({"</TABLE>"});
}

} // namespace

std::string PadRight(std::string_view s, int width) {
    std::string padded(s);
    if (width > 0 && static_cast<size_t>(width) > s.size())
        padded.append(static_cast<size_t>(width) - s.size(), ' ');
    return padded;
}

void RenderExport(const GridCells& grid, const ExportSettings& settings, const FormatSettings& fs,
                  int currentYear, TLightStrings& out) {
    Render(grid, settings, fs, currentYear, [&out](const std::string& line) { out.Add(line); });
}

void RenderExport(const GridCells& grid, const ExportSettings& settings, const FormatSettings& fs,
                  int currentYear, std::vector<std::string>& out) {
    Render(grid, settings, fs, currentYear,
           [&out](const std::string& line) { out.push_back(line); });
}
