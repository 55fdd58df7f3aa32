#pragma once
// A log's texts carried from one encoding into the other, for a save in the encoding the
// user chose. Shift-JIS into UTF-8 always fits; bytes that are not valid Shift-JIS (which
// a file from elsewhere can hold) become the replacement character U+FFFD, as they show
// on screen. UTF-8 into Shift-JIS replaces each character Shift-JIS lacks by the geta
// mark 〓, the mark Japanese text has long put where a character could not be set, so
// the place stays visible. What a conversion replaces is counted first, so the user can
// be asked before anything changes.

#include "platform/grid/GridCells.h"
#include "platform/text/TextEncoding.h"

#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace transcode {

// What converting texts replaces.
struct Replaced {
    // How many of the replaced characters are named to the user.
    static constexpr qsizetype kNamed = 5;

    int64_t count = 0; // characters (UTF-8 into Shift-JIS) or invalid byte runs replaced
    // UTF-8 into Shift-JIS: the first kNamed different characters replaced, in order;
    // more says there were others.
    QStringList characters;
    bool more = false;

    bool Any() const { return count > 0; }
};

// Adds to replaced what Convert(text, from, to) replaces.
void NoteReplaced(std::string_view text, TextEncoding from, TextEncoding to, Replaced& replaced);

// text's bytes in the encoding to; text itself when the two are the same.
std::string Convert(std::string_view text, TextEncoding from, TextEncoding to);

// The same for count texts at once, much faster than one by one on a whole log: out[i]
// is Convert(texts[i]); what is replaced is added to replaced, when given.
void ConvertMany(const std::string_view* texts, size_t count, TextEncoding from, TextEncoding to,
                 std::vector<std::string>& out, Replaced* replaced = nullptr);

// Converts count rows of source from first on into target from targetFirst on, a few
// hundred rows at a time, so a million-entry log takes a few thousand conversions and
// little memory beside the grid. source and target may be one grid. What the conversion
// replaces is added to replaced, when given.
void ConvertRows(const GridCells& source, int first, int count, TextEncoding from, TextEncoding to,
                 GridCells& target, int targetFirst, Replaced* replaced = nullptr);

// A grid whose cells read in another encoding than they are stored in: a save makes its
// lines through it, so the file is written in the new encoding before the grid itself
// changes (a save that fails leaves the log as it was). Writes reach the grid in its own
// encoding.
class TranscodedCells : public GridCells {
public:
    // What the cells read replace is added to replaced, when given.
    TranscodedCells(GridCells& grid, TextEncoding stored, TextEncoding read,
                    Replaced* replaced = nullptr)
        : FGrid(grid), FStored(stored), FRead(read), FReplaced(replaced) {}

    int ColCount() const override { return FGrid.ColCount(); }
    int RowCount() const override { return FGrid.RowCount(); }
    void SetRowCount(int rows) override { FGrid.SetRowCount(rows); }
    // Rows are converted a block at a time: a cell's text is valid until a cell of its
    // row changes or a row of another block is read.
    std::string_view Cell(int col, int row) const override;
    void SetCell(int col, int row, std::string_view text) override;

private:
    void ReadBlock(int row) const;

    GridCells& FGrid;
    TextEncoding FStored;
    TextEncoding FRead;
    Replaced* FReplaced;
    // The rows from FFirst on, FCount of them, in the read encoding, row by row.
    mutable int FFirst = 0;
    mutable int FCount = 0;
    mutable std::vector<std::string> FBlock;
};

} // namespace transcode
