#pragma once
// Rendering the log grid as readable text: aligned plain lines or the rows of an
// HTML table, under the export settings chosen in the menu. The lines are in the log's
// encoding, as its cells are; plain text pads its Log column by the columns the texts
// take on screen (DisplayWidth).

#include "platform/DateTime.h"
#include "platform/grid/GridCells.h"
#include "platform/text/TextEncoding.h"

#include <string>
#include <vector>

class TLightStrings;

// The export settings as the menu's check marks give them.
struct ExportSettings {
    int DateMode = 3;  // 1 no date, 2 date only, 3 date and time
    int BreakMode = 4; // 1 date alone, 2 memo alone, 3 every field alone, 4 one line
    bool Table = false;
    bool BlankLine = false;
};

// Appends the rendered lines of grid rows 1 to RowCount - 1 to out, with the table's
// opening and closing lines when asked for. The grid's bytes, and so the lines, are in
// encoding; fs is the program's (its texts Shift-JIS, see StampSettings). A Date cell
// the stamp parser rejects (date modes 2 and 3) raises EConvertError; the lines of the
// rows before it stay in out.
void RenderExport(const GridCells& grid, const ExportSettings& settings, TextEncoding encoding,
                  const FormatSettings& fs, int currentYear, TLightStrings& out);
// The same into a plain vector, for benchmarks and tools.
void RenderExport(const GridCells& grid, const ExportSettings& settings, TextEncoding encoding,
                  const FormatSettings& fs, int currentYear, std::vector<std::string>& out);
