#pragma once
// A log file as a whole: read into the grid's rows, or written from the work list's lines
// in the form the file is to have (encoding is the bytes' own; the byte-order mark and
// the line ends are added here).

#include "platform/files/PosixFile.h"
#include "storage/LogReader.h"

#include <QString>
#include <optional>

class GridCells;
class TLightStrings;

// Reads the file into grid from row first on (see ReadLogRows); identity is what the
// file was when reading began. Raises EInOutError and leaves the grid as it was when the
// file can't be read.
LogReading LoadLogFile(const QString& fileName, std::optional<TextEncoding> encoding,
                       GridCells& grid, int first, posixfile::FileIdentity* identity);

// Writes every line of the list, each followed by the form's line end, after a byte-order
// mark when the form has one; replaces the file only once all is written (see
// WriteFileSafely).
void SaveLogFile(const TLightStrings& lines, const QString& fileName, const LogFileForm& form,
                 posixfile::FileIdentity* written);
