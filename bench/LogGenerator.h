#pragma once
// Realistic logs for the benchmarks: entries as the program itself writes them, with
// stamps that move forward through the years, Japanese and ASCII texts mixed, fields
// that need quotes, and some blank cells. The same seed always gives the same bytes.
// A log is written in Shift-JIS, or as the same log in UTF-8 (the same entries, every
// character in its UTF-8 form), as another program would write it.

#include "platform/text/TextEncoding.h"

#include <QString>
#include <cstdint>
#include <string>

namespace benchlog {

// The log file's bytes for entries entries, lines ended by CR LF.
std::string MakeLog(int entries, uint64_t seed = 20240501,
                    TextEncoding encoding = TextEncoding::Cp932);

// Writes MakeLog's bytes to path; false when the file can't be written.
bool WriteLog(const QString& path, int entries, uint64_t seed = 20240501,
              TextEncoding encoding = TextEncoding::Cp932);

// MakeLog's first entries - 1 entries and a last one whose Log text, 資料999997, no
// other entry holds: the text a find looks for at the far end of the log.
std::string MakeFindLog(int entries, uint64_t seed = 20240501,
                        TextEncoding encoding = TextEncoding::Cp932);
bool WriteFindLog(const QString& path, int entries, uint64_t seed = 20240501,
                  TextEncoding encoding = TextEncoding::Cp932);

// A log of two entries, the first with a Log text of logBytes bytes: diary words
// separated by blanks, so that it wraps in its cell like any text.
std::string MakeHugeCellLog(size_t logBytes);
bool WriteHugeCellLog(const QString& path, size_t logBytes);

} // namespace benchlog
