#pragma once
// The bytes of a recovery record's journal: the changes made to a log since it was last
// saved, opened or closed, so that the log can be rebuilt exactly as the window held it
// after the program died without saving.
//
// A journal is a short signature and then records, each its payload's length, a CRC-32C
// of the payload, and the payload (a kind byte and its fields, little-endian). Changes
// come in batches, each ended by a commit record; a batch is either whole on disk or not
// used at all, so a record cut short by a power cut rebuilds up to its last whole batch,
// and no window state is ever paired with half of the grid changes that went with it.

#include "platform/files/PosixFile.h"
#include "platform/grid/GridCells.h"
#include "storage/LeftOut.h"
#include "storage/LogFileForm.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace recovery {

// The signature every journal starts with.
inline constexpr std::string_view kSignature{"QBKREC1\n", 8};

// CRC-32C (Castagnoli) of bytes, continued from crc; the processor's instruction where
// it has one.
uint32_t Crc32c(std::string_view bytes, uint32_t crc = 0);
// The same without the instruction, by tables.
uint32_t Crc32cPortable(std::string_view bytes, uint32_t crc = 0);

// Where the log's rows came from before the first change of the journal.
enum class BaseKind : uint8_t {
    Rows = 0, // the journal's first batch holds every row as it was
    File = 1, // the file "base" beside the journal, read as a log file is opened
};

struct Header {
    BaseKind base = BaseKind::Rows;
    int cols = 3;
    long long createdMs = 0; // milliseconds since the epoch
};

// What of the window belongs to the log besides its cells.
struct WindowState {
    int usedRows = 1;
    int changeCount = 0;
    bool fileCommands = false;
    QString openName;   // the open dialog's file name
    QString saveName;   // the save dialog's file name
    QString headerText; // the header bar's text
    QString logPath;    // the file last opened or saved, empty for a log never saved
    posixfile::FileIdentity logIdentity; // that file as it was read or written
    LogFileForm logForm;                 // how that file is written
    LeftOut leftOut;                     // what its open could not place in cells

    bool operator==(const WindowState& other) const;
};

// Appends one record each to out.
void PutHeader(std::string& out, const Header& header);
// A cell's new text, written as the part that changed: the bytes kept from the front
// and the back of what it held, and the bytes between. Costs bytes in proportion to the
// edit, not to the cell.
void PutCell(std::string& out, int col, int row, std::string_view before, std::string_view after);
void PutRowCells(std::string& out, int row, const std::string_view* cells, int count);
void PutMoveRow(std::string& out, int from, int to);
void PutRowCount(std::string& out, int rows);
// What of the window goes with the changes: its counts (used rows, change count, file
// commands), which move with nearly every change, its names (dialog file names, header
// text, the log's path and identity) and its file's form and what its open left out,
// which seldom do, as records of their own. With previous, only the parts that differ
// from it are written. A journal written before the form had a record of its own reads
// back with the program's own form and nothing left out; one written before the form's
// record held the open's invalid places reads back with none.
void PutWindow(std::string& out, const WindowState& state, const WindowState* previous = nullptr);
void PutCommit(std::string& out);
// Rows of grid, which was just written to a log file, whose lines do not read back as
// the rows they came from (a NUL cuts a line short, a cell ending in a lone lead byte
// takes the separator after it), as records that set them as the grid holds them; so
// the file just written, plus these, rebuilds grid. False when the file can't stand for
// grid at all (a CR in a cell splits its line in two, a byte 26 ends the file there).
bool PutRowsNotReadBack(std::string& out, const GridCells& grid,
                        TextEncoding encoding = TextEncoding::Cp932);
// Every row of grid, as the first batch of a journal on a Rows base: the row count and
// the rows in records of about a megabyte each (the batch's commit not included).
void PutAllRows(std::string& out, const GridCells& grid);

// A journal as far as it reads.
struct Journal {
    bool valid = false; // the signature and the header record are whole
    Header header;
    // Bytes from the start up to the end of the last whole batch (the signature and
    // header alone when there is none).
    size_t committedLength = 0;
    int batches = 0;
    bool hasWindow = false;
    WindowState window; // as of the last whole batch
};

// Reads bytes as a journal, stopping at the first record that is cut short or does not
// match its checksum.
Journal ReadJournal(std::string_view bytes);

// Applies the changes of the journal's whole batches to grid, which holds the base. A
// change that does not fit the grid (never written so) ends the replay there: false.
bool ReplayJournal(std::string_view bytes, const Journal& journal, GridCells& grid);

// What a save wrote, put beside the record before the saved file takes its name (in the
// record's lock file, whose name is on disk from the record's start): a record that a
// power cut left behind while its log was being saved is known for saved at the next
// start when the file of that name holds exactly these bytes.
struct SaveMark {
    QString fileName;
    long long size = 0;
    uint32_t crc = 0; // CRC-32C of the file's bytes

    bool operator==(const SaveMark&) const = default;
};

// A mark's bytes: a signature of its own, then one record as in a journal.
std::string PutSaveMark(const SaveMark& mark);
// False when bytes hold no whole mark (none written, or its write cut short).
bool ReadSaveMark(std::string_view bytes, SaveMark& mark);

} // namespace recovery
