/*
 * Moves a whole log between disk and memory: loading passes the file's bytes to ReadLogRows, which
 * fills the grid, and saving streams the work list's lines through WriteFileSafely.
 */
#include "storage/LogFile.h"

#include "platform/files/SafeFile.h"
#include "storage/FileRead.h"
#include "storage/LightStr.h"

LogReading LoadLogFile(const QString& fileName, std::optional<TextEncoding> encoding,
                       GridCells& grid, int first, posixfile::FileIdentity* identity) {
    // The bytes parsed below are a view into this buffer, so file must outlive ReadLogRows.
    fileread::WholeFile file = fileread::ReadWhole(fileName);
    const std::string_view bytes(file.bytes.Data(), file.bytes.Size());
    LogReading reading = ReadLogRows(bytes, encoding, grid, first);
    // Null is allowed; an exception while reading leaves the caller's identity unchanged.
    if (identity)
        *identity = file.identity;
    return reading;
}

void SaveLogFile(const TLightStrings& lines, const QString& fileName, const LogFileForm& form,
                 posixfile::FileIdentity* written) {
    WriteFileSafely(
        fileName,
        [&](SafeFileWriter& out) {
            // With Cp932 a set byteOrderMark is ignored.
            if (form.encoding == TextEncoding::Utf8 && form.byteOrderMark)
                out.Write(kUtf8ByteOrderMark);
            // The list keeps its lines with CR LF already: written as they stand.
            if (form.lineEnds == LineEnds::CrLf) {
                out.Write(lines.Text());
                return;
            }
            // An empty list adds nothing here.
            for (int i = 0; i < lines.FCount(); ++i) {
                out.Write(lines.At(i));
                out.Write("\n");
            }
        },
        written);
}
