#include "export/TextExport.h"

#include "platform/text/TextCodec.h"

#include "export/StampForms.h"
#include "platform/Errors.h"
#include "platform/text/Cp932.h"
#include "storage/LightStr.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

constexpr std::string_view kSeparator = "    ";
// Fills for a blank Date cell, fixed whatever the regional forms print.
constexpr size_t kDateOnlyFill = 8;
constexpr size_t kDateTimeFill = 17;

// Reads a Date cell. Messages are Shift-JIS, so the cell of a UTF-8 log that is no stamp
// is named in its Shift-JIS form, as the user sees it in the grid.
TDateTime ReadStamp(std::string_view cell, const FormatSettings& fs, int currentYear,
                    TextEncoding encoding) {
    try {
        return StrToDateTime(cell, fs, currentYear);
    } catch (const EConvertError&) {
        if (encoding == TextEncoding::Cp932)
            throw;
        throw EConvertError(
            NotADateTimeMessage(textcodec::Recode(cell, encoding, TextEncoding::Cp932)));
    }
}

// Writes the Date field of one row into field.
void MakeDateField(std::string_view cell, int dateMode, const FormatSettings& fs, int currentYear,
                   TextEncoding encoding, StampForms& forms, std::string& field) {
    field.clear();
    if (dateMode == 1)
        return;
    if (cp932::TrimView(cell).empty()) {
        field.append(dateMode == 2 ? kDateOnlyFill : kDateTimeFill, ' ');
        return;
    }
    const TDateTime value = ReadStamp(cell, fs, currentYear, encoding);
    if (dateMode == 2) {
        field = forms.Date(value);
        return;
    }
    field.append(cp932::TrimView(forms.Date(value)));
    field.push_back(' ');
    const std::string_view t = cp932::TrimView(forms.Time(value));
    // A one-digit hour gets a blank in front, so times line up under each other.
    if (t.size() == 7)
        field.push_back(' ');
    field.append(t);
}

// Renders into any list that takes a line as the parts it is joined from.
template <class Sink>
void Render(const GridCells& grid, const ExportSettings& settings, TextEncoding encoding,
            const FormatSettings& programFs, int currentYear, Sink addLine) {
    // Stamps are read and written with the settings' texts in the log's encoding.
    const FormatSettings fs = StampSettings(programFs, encoding);
    const int dateMode = (settings.DateMode == 1 || settings.DateMode == 2) ? settings.DateMode : 3;
    const int breakMode =
        (settings.BreakMode >= 1 && settings.BreakMode <= 3) ? settings.BreakMode : 4;
    const int rows = grid.RowCount();

    if (settings.Table)
        addLine({"<TABLE BORDER=2>"});

    // Every Log field but the longest is padded to the longest, untrimmed, except when
    // each field stands on a line of its own. Widths are columns on screen: bytes in
    // Shift-JIS; in UTF-8 counted once per row and kept for the padding.
    const bool padded = breakMode != 3 && !settings.Table;
    const bool utf8 = encoding == TextEncoding::Utf8;
    std::vector<uint32_t> columns;
    size_t width = 0;
    if (padded && utf8) {
        columns.resize(static_cast<size_t>(std::max(rows, 1)));
        for (int row = 1; row < rows; ++row) {
            const size_t c = textcodec::DisplayColumns(grid.Cell(1, row), TextEncoding::Utf8);
            columns[static_cast<size_t>(row)] = static_cast<uint32_t>(c);
            width = std::max(width, c);
        }
    } else if (padded) {
        for (int row = 1; row < rows; ++row)
            width = std::max(width, grid.Cell(1, row).size());
    }
    // Padding is cut from this, so no row builds a padded copy of its Log text.
    const std::string blankRun(width, ' ');
    const std::string_view blanks = blankRun;

    StampForms forms(fs);
    std::string date;
    for (int row = 1; row < rows; ++row) {
        MakeDateField(grid.Cell(0, row), dateMode, fs, currentYear, encoding, forms, date);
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
            const size_t taken = utf8 && padded ? columns[static_cast<size_t>(row)] : log.size();
            const std::string_view pad = blanks.substr(0, width - std::min(width, taken));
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

void RenderExport(const GridCells& grid, const ExportSettings& settings, TextEncoding encoding,
                  const FormatSettings& fs, int currentYear, TLightStrings& out) {
    Render(grid, settings, encoding, fs, currentYear,
           [&out](std::initializer_list<std::string_view> parts) { out.AddJoined(parts); });
}

void RenderExport(const GridCells& grid, const ExportSettings& settings, TextEncoding encoding,
                  const FormatSettings& fs, int currentYear, std::vector<std::string>& out) {
    Render(grid, settings, encoding, fs, currentYear,
           [&out](std::initializer_list<std::string_view> parts) {
               std::string& line = out.emplace_back();
               for (std::string_view part : parts)
                   line.append(part);
           });
}
