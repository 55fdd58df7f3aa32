#include "storage/LogReader.h"

#include "platform/Errors.h"
#include "platform/text/ByteScan.h"
#include "platform/text/Cp932.h"
#include "platform/text/Utf8Check.h"
#include "storage/InvalidPlaces.h"
#include "storage/LightStr.h"
#include "storage/LineCounter.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <semaphore>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CtrlZ = 26;
constexpr char Quote = '"';
constexpr int kFields = 3;
// Rows reach the grid this many at a time: one call settles a grid on screen once.
constexpr int kBatchRows = 1024;
// The most rows a log may have, as the work list's slots allow.
constexpr int kMaxRows = TLightStrings::MaxListSize;
// Files from this size on are checked for UTF-8 beside their reading.
constexpr size_t kCheckAsideFrom = size_t{1} << 20;
// Files from this size on are split into cells beside the writing of the cells.
constexpr size_t kSplitAsideFrom = size_t{1} << 20;
constexpr size_t npos = std::string_view::npos;

// Blanks and control bytes between fields; NUL, CR and LF are not among them.
constexpr bool IsSkippable(unsigned char b) {
    return b >= 1 && b <= 32 && b != CR && b != LF;
}

// First position at or after from holding a double quote or a NUL, or npos.
size_t FindQuoteOrNul(std::string_view s, size_t from) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8(Quote);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, zero));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == Quote || p[i] == 0)
            return i;
    }
    return npos;
}

// First position at or after from holding a CR or an LF, or the end.
size_t FindLineEnd(std::string_view s, size_t from) {
    for (size_t i = from; i < s.size(); ++i) {
        if (s[i] == CR || s[i] == LF)
            return i;
    }
    return s.size();
}

// Reads records (lines, with the line ends inside quoted fields) from text. In Shift-JIS
// a lead byte takes the byte after it, so a delimiter found there is no delimiter; in
// UTF-8 no byte of a character is ever a delimiter.
template <bool kCp932> class RecordReader {
public:
    // Texts of quoted fields that held doubled quotes are kept in joined, which must
    // outlive the fields read. A reader for a file leaves out a lone lead byte at a
    // field's end (see DropLoneLeadByte); one for a single line keeps it.
    RecordReader(std::string_view text, LeftOut& leftOut, std::deque<std::string>& joined,
                 bool forFile)
        : FText(text), FLeftOut(leftOut), FJoined(&joined), FForFile(forFile) {}

    bool AtEnd() const { return FPos >= FText.size(); }
    size_t Position() const { return FPos; }
    // Record-ending line ends seen, and how many of them were an LF alone.
    long long LineEnds() const { return FLineEnds; }
    long long LfEnds() const { return FLfEnds; }
    // Whether a quote was never closed before the end of the text.
    bool QuoteLeftOpen() const { return FQuoteLeftOpen; }

    // Reads the next record into fields (at most three, none empty) and returns how many
    // there are; true in leftSomething when part of it was not placed.
    int Next(std::string_view* fields, bool& leftSomething) {
        leftSomething = false;
        int filled = 0;
        size_t pos = Skip(FPos);
        const size_t n = FText.size();
        while (pos < n) {
            const char c = FText[pos];
            if (c == CR) {
                ++pos;
                if (pos < n && FText[pos] == LF)
                    ++pos;
                ++FLineEnds;
                break;
            }
            if (c == LF) {
                ++pos;
                ++FLineEnds;
                ++FLfEnds;
                break;
            }
            if (c == 0) {
                // Nothing after a NUL belongs to its line.
                const size_t end = FindLineEnd(FText, pos);
                if (end - pos > 1) {
                    FLeftOut.bytes += static_cast<long long>(end - pos - 1);
                    leftSomething = true;
                }
                pos = end;
                continue;
            }
            std::string_view field;
            pos = c == Quote ? QuotedField(pos, field) : PlainField(pos, field);
            DropLoneLeadByte(field, leftSomething);
            if (!field.empty()) {
                if (filled < kFields) {
                    fields[filled++] = field;
                } else {
                    ++FLeftOut.fields;
                    FLeftOut.bytes += static_cast<long long>(field.size());
                    leftSomething = true;
                }
            }
            pos = Skip(pos);
            if (pos < n && FText[pos] == ',')
                pos = Skip(pos + 1);
        }
        FPos = pos;
        return filled;
    }

    // Where the texts of the quoted fields read from here on are kept.
    void KeepJoinedIn(std::deque<std::string>& joined) { FJoined = &joined; }

private:
    // In Shift-JIS a field can end in a lead byte whose second byte was a line end, a NUL
    // or the end of the file. Written back, that byte would take the delimiter after it
    // and run the field into the next, so it is left out here, and counted. A field
    // always starts a character.
    void DropLoneLeadByte(std::string_view& field, bool& leftSomething) {
        if (!kCp932 || !FForFile || field.empty())
            return;
        const size_t last = field.size() - 1;
        if (!cp932::IsLeadByte(static_cast<unsigned char>(field[last])) ||
            !cp932::AtCharStart(field, 0, last))
            return;
        field.remove_suffix(1);
        ++FLeftOut.bytes;
        leftSomething = true;
    }

    size_t Skip(size_t pos) const {
        while (pos < FText.size() && IsSkippable(static_cast<unsigned char>(FText[pos])))
            ++pos;
        return pos;
    }

    // Whether pos starts a character, given that from does.
    bool CharStart(size_t from, size_t pos) const {
        return !kCp932 || cp932::AtCharStart(FText, from, pos);
    }

    // Bytes up to the first blank, control byte or comma that starts a character.
    size_t PlainField(size_t pos, std::string_view& field) const {
        const size_t start = pos;
        size_t from = pos;
        for (;;) {
            pos = cp932::FindBreakByte<false>(FText, from);
            if (pos == npos) {
                pos = FText.size();
                break;
            }
            // A NUL or a line end is never the second byte of a character.
            const char c = FText[pos];
            if (c == 0 || c == CR || c == LF || CharStart(from, pos))
                break;
            from = pos + 1;
        }
        field = FText.substr(start, pos - start);
        return pos;
    }

    // The next double quote that starts a character, or NUL, at or after from (a
    // character start); npos when there is none.
    size_t NextQuote(size_t from, size_t end) const {
        for (;;) {
            const size_t q = FindQuoteOrNul(FText.substr(0, end), from);
            if (q == npos || FText[q] == 0 || CharStart(from, q))
                return q;
            from = q + 1;
        }
    }

    // A quoted field from the quote at pos: every byte up to the closing quote, a pair of
    // quotes standing for one. A NUL ends it. Returns the position after it.
    size_t QuotedField(size_t pos, std::string_view& field) {
        const size_t open = pos;
        size_t segment = pos + 1;
        size_t from = segment;
        std::string* joined = nullptr;
        for (;;) {
            const size_t q = NextQuote(from, FText.size());
            if (q == npos)
                return UnclosedField(open, field);
            if (FText[q] == 0 || q + 1 >= FText.size() || FText[q + 1] != Quote) {
                field = Finish(joined, segment, q);
                return FText[q] == 0 ? q : q + 1;
            }
            if (!joined) {
                FJoined->emplace_back();
                joined = &FJoined->back();
            }
            joined->append(FText.substr(segment, q + 1 - segment));
            from = segment = q + 2;
        }
    }

    // A quote never closed before the end of the file takes the rest of its own line
    // only, its pairs of quotes standing for one each; the lines after it read as lines.
    // Every quote after it pairs up (else one would have closed it), so that is also
    // how the rest of its line pairs.
    size_t UnclosedField(size_t open, std::string_view& field) {
        FQuoteLeftOpen = true;
        const size_t end = FindLineEnd(FText, open + 1);
        size_t segment = open + 1;
        size_t from = segment;
        std::string* joined = nullptr;
        for (;;) {
            const size_t q = NextQuote(from, end);
            if (q == npos)
                break;
            if (!joined) {
                FJoined->emplace_back();
                joined = &FJoined->back();
            }
            joined->append(FText.substr(segment, q + 1 - segment));
            from = segment = q + 2;
            if (segment >= end)
                break;
        }
        field = Finish(joined, std::min(segment, end), end);
        return end;
    }

    std::string_view Finish(std::string* joined, size_t segment, size_t end) const {
        const std::string_view tail = FText.substr(segment, end - segment);
        if (!joined)
            return tail;
        joined->append(tail);
        return *joined;
    }

    std::string_view FText;
    LeftOut& FLeftOut;
    size_t FPos = 0;
    long long FLineEnds = 0;
    long long FLfEnds = 0;
    bool FQuoteLeftOpen = false;
    std::deque<std::string>* FJoined;
    bool FForFile;
};

// Starts work on a thread of its own; false, with nothing started, when the system has
// no thread to give, and the caller then does the work itself.
template <class Work> bool StartAside(std::jthread& thread, Work&& work) {
    try {
        thread = std::jthread(std::forward<Work>(work));
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// Runs check on another core while read runs here; both here when no thread can be had.
template <class Check, class Read> void Beside(Check&& check, Read&& read) {
    std::jthread checking;
    if (!StartAside(checking, check))
        check();
    read();
}

// Rows on their way from the splitting of the text to the grid.
struct RowBatch {
    std::string_view cells[kBatchRows * kFields];
    int rows = 0; // -1: the end of the text
    // The texts of quoted fields with doubled quotes among the cells.
    std::deque<std::string> joined;
};

// Splits a text into rows a batch at a time, counting what it leaves out and, in
// Shift-JIS, its invalid places.
template <bool kCp932> class RowSplitter {
public:
    RowSplitter(std::string_view text, size_t bodyStart, int maxRows, LeftOut& leftOut)
        : FText(text), FBodyStart(bodyStart), FMaxRows(maxRows), FLeftOut(leftOut),
          FRecords(text.substr(bodyStart), leftOut, FNoJoined, true),
          FInvalid(text, leftOut.invalid) {}

    bool AtEnd() const { return FRecords.AtEnd(); }

    // Fills batch with the next rows; raises the list's range error at a row past the
    // most the log may hold.
    void Fill(RowBatch& batch) {
        batch.joined.clear();
        FRecords.KeepJoinedIn(batch.joined);
        batch.rows = 0;
        const size_t batchStart = FBodyStart + FRecords.Position();
        while (batch.rows < kBatchRows && !FRecords.AtEnd()) {
            if (FRows >= FMaxRows)
                throw Exception(
                    cp932::Bytes(QStringLiteral("インデックスがリストの範囲を超えています")));
            const size_t start = FRecords.Position();
            std::string_view* row = batch.cells + static_cast<size_t>(batch.rows) * kFields;
            bool leftSomething = false;
            const int filled = FRecords.Next(row, leftSomething);
            for (int c = filled; c < kFields; ++c)
                row[c] = {};
            if (leftSomething) {
                ++FLeftRecords;
                FLastLeftAt = FBodyStart + start;
                if (FLeftAt.size() < LeftOut::kLinesKept)
                    FLeftAt.push_back(FLastLeftAt);
            }
            ++FRows;
            ++batch.rows;
        }
        // The batch's bytes were just read, and are looked at again while they are at
        // hand. A batch ends after a line end or at the end of the text, so it starts a
        // character in either encoding.
        if constexpr (kCp932)
            invalidplaces::CountCp932(FText, batchStart, FBodyStart + FRecords.Position(),
                                      FInvalid);
    }

    // The file's line ends, and the lines where something was left out, once split.
    void Finish(LogReading& reading) {
        reading.quoteLeftOpen = FRecords.QuoteLeftOpen();
        reading.form.lineEnds =
            FRecords.LineEnds() > 0 && FRecords.LfEnds() == FRecords.LineEnds()
                ? LineEnds::Lf
                : LineEnds::CrLf;
        LineCounter lines{FText};
        for (const size_t at : FLeftAt)
            FLeftOut.NoteLine(lines.LineAt(at));
        // Of the lines past those kept only the last is wanted, so that a byte 26 on that
        // same line counts no second line.
        if (FLeftRecords > static_cast<long long>(FLeftAt.size()))
            FLeftOut.lastLine = lines.LineAt(FLastLeftAt);
        FLeftOut.lineCount = FLeftRecords;
    }

private:
    std::string_view FText;
    size_t FBodyStart;
    int FMaxRows;
    LeftOut& FLeftOut;
    std::deque<std::string> FNoJoined;
    RecordReader<kCp932> FRecords;
    int FRows = 0;
    std::vector<size_t> FLeftAt; // where the first records with something left out start
    size_t FLastLeftAt = 0;      // and where the last one starts
    long long FLeftRecords = 0;
    invalidplaces::Tally FInvalid;
};

// Splitting a text into cells and writing them into the grid take about as long each:
// the splitting runs on another core, a few batches ahead of the writing here. What
// either raises is raised here, once both have stopped. False, with nothing done, when
// no thread could be started.
template <class Splitter, class Write> bool SplitAside(Splitter& splitter, Write&& write) {
    constexpr int kBatches = 4;
    const auto batches = std::make_unique<RowBatch[]>(kBatches);
    std::counting_semaphore<kBatches> empty(kBatches);
    std::counting_semaphore<kBatches> filled(0);
    std::atomic<bool> stop{false};
    std::exception_ptr splitFailed;
    std::jthread splitting;
    const bool started = StartAside(splitting, [&] {
        for (size_t i = 0;; ++i) {
            empty.acquire();
            RowBatch& batch = batches[i % kBatches];
            bool end = splitter.AtEnd() || stop.load(std::memory_order_relaxed);
            if (!end) {
                try {
                    splitter.Fill(batch);
                } catch (...) {
                    splitFailed = std::current_exception();
                    end = true;
                }
            }
            if (end)
                batch.rows = -1;
            filled.release();
            if (end)
                return;
        }
    });
    if (!started)
        return false;
    std::exception_ptr writeFailed;
    for (size_t i = 0;; ++i) {
        filled.acquire();
        const RowBatch& batch = batches[i % kBatches];
        if (batch.rows < 0)
            break;
        // After a failure the rest is only taken off the splitting's hands until it
        // sees the stop.
        if (!writeFailed) {
            try {
                write(batch);
            } catch (...) {
                writeFailed = std::current_exception();
                stop.store(true, std::memory_order_relaxed);
            }
        }
        empty.release();
    }
    splitting.join();
    if (writeFailed)
        std::rethrow_exception(writeFailed);
    if (splitFailed)
        std::rethrow_exception(splitFailed);
    return true;
}

template <bool kCp932>
void ReadRows(std::string_view text, size_t bodyStart, GridCells& grid, int first,
              LogReading& reading) {
    RowSplitter<kCp932> splitter(text, bodyStart, kMaxRows - first, reading.leftOut);
    const auto write = [&](const RowBatch& batch) {
        if (batch.rows > 0)
            grid.SetRowsCells(first + reading.rows, batch.rows, batch.cells, kFields);
        reading.rows += batch.rows;
    };
    if (text.size() < kSplitAsideFrom || !SplitAside(splitter, write)) {
        const auto batch = std::make_unique<RowBatch>();
        while (!splitter.AtEnd()) {
            splitter.Fill(*batch);
            write(*batch);
        }
    }
    splitter.Finish(reading);
}

void ReadInEncoding(std::string_view file, bool marked, GridCells& grid, int first,
                    LogReading& reading) {
    size_t bodyStart = 0;
    if (reading.form.encoding == TextEncoding::Utf8 && marked) {
        reading.form.byteOrderMark = true;
        bodyStart = kUtf8ByteOrderMark.size();
    }
    if (reading.form.encoding == TextEncoding::Cp932)
        ReadRows<true>(file, bodyStart, grid, first, reading);
    else
        ReadRows<false>(file, bodyStart, grid, first, reading);
}

// A large file without a mark: a Shift-JIS one shows itself in its first bytes, almost
// always; when those are UTF-8, the rest is checked on another core while the rows are
// read as UTF-8. Should the rest not be UTF-8 after all, the rows are read again.
// utf8Valid is then whether the whole file is UTF-8.
void GuessWhileReading(std::string_view file, GridCells& grid, int first, LogReading& reading,
                       std::optional<bool>& utf8Valid) {
    size_t cut = kCheckAsideFrom / 16;
    while (cut < file.size() && (static_cast<unsigned char>(file[cut]) & 0xC0) == 0x80)
        ++cut;
    const utf8check::Result head = utf8check::Check(file.substr(0, cut));
    utf8Valid = head.valid;
    if (!head.valid) {
        reading.form.encoding = TextEncoding::Cp932;
        ReadRows<true>(file, 0, grid, first, reading);
        return;
    }
    utf8check::Result tail;
    Beside([&] { tail = utf8check::Check(file.substr(cut)); },
           [&] {
               reading.form.encoding = TextEncoding::Utf8;
               ReadRows<false>(file, 0, grid, first, reading);
           });
    utf8Valid = tail.valid;
    if (tail.valid) {
        // Plain ASCII reads alike either way, and is a Shift-JIS log.
        if (!head.multiByte && !tail.multiByte)
            reading.form.encoding = TextEncoding::Cp932;
        return;
    }
    const int readAsUtf8 = reading.rows;
    reading = LogReading{};
    reading.form.encoding = TextEncoding::Cp932;
    ReadRows<true>(file, 0, grid, first, reading);
    // Rows the first reading wrote past the second's go back to empty.
    std::string_view none[kFields];
    for (int r = reading.rows; r < readAsUtf8; ++r)
        grid.SetRowCells(first + r, none, 0);
}

// The guess of GuessEncoding; utf8Valid is whether the file is UTF-8, where it looked.
TextEncoding Guess(std::string_view file, std::optional<bool>& utf8Valid) {
    if (file.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
        return TextEncoding::Utf8;
    const utf8check::Result check = utf8check::Check(file);
    utf8Valid = check.valid;
    return check.valid && check.multiByte ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

// A Shift-JIS reading counts its invalid places as it splits the rows; a UTF-8 file has
// been checked whole beside its reading (or is now), and only one that is not valid is
// walked for its places. Then, with places found, what the other encoding makes of it.
void CountInvalid(std::string_view file, std::optional<bool> utf8Valid, LogReading& reading) {
    InvalidBytes& invalid = reading.leftOut.invalid;
    invalid.readAs = reading.form.encoding;
    if (invalid.readAs == TextEncoding::Utf8) {
        if (!utf8Valid)
            utf8Valid = utf8check::Check(file).valid;
        if (!*utf8Valid) {
            invalidplaces::Tally tally(file, invalid);
            invalidplaces::CountUtf8(
                file, reading.form.byteOrderMark ? kUtf8ByteOrderMark.size() : 0, tally);
        }
    }
    invalidplaces::WeighOtherEncoding(file, utf8Valid, invalid);
}

} // namespace

TextEncoding GuessEncoding(std::string_view file) {
    std::optional<bool> utf8Valid;
    return Guess(file, utf8Valid);
}

LogReading ReadLogRows(std::string_view file, std::optional<TextEncoding> encoding, GridCells& grid,
                       int first) {
    LogReading reading;
    // A byte 26 ends the file; what follows it, unless it is the last byte, is left out.
    long long afterEndMark = 0;
    if (const size_t z = file.find(CtrlZ); z != npos) {
        afterEndMark = static_cast<long long>(file.size() - z - 1);
        file = file.substr(0, z);
    }
    const bool marked = file.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark;
    std::optional<bool> utf8Valid;
    if (encoding == TextEncoding::Utf8 && file.size() >= kCheckAsideFrom) {
        reading.form.encoding = *encoding;
        bool valid = true;
        Beside([&] { valid = utf8check::Check(file).valid; },
               [&] { ReadInEncoding(file, marked, grid, first, reading); });
        utf8Valid = valid;
    } else if (encoding) {
        reading.form.encoding = *encoding;
        ReadInEncoding(file, marked, grid, first, reading);
    } else if (marked || file.size() < kCheckAsideFrom) {
        reading.form.encoding = Guess(file, utf8Valid);
        ReadInEncoding(file, marked, grid, first, reading);
    } else {
        GuessWhileReading(file, grid, first, reading, utf8Valid);
    }
    CountInvalid(file, utf8Valid, reading);
    if (afterEndMark > 0) {
        reading.leftOut.bytes += afterEndMark;
        reading.leftOut.afterEndMark = true;
        // The end mark's line comes after every line read.
        LineCounter lines{file};
        const long long line = lines.LineAt(file.size());
        reading.leftOut.NoteLine(line);
    }
    return reading;
}

void LineToRow(std::string_view line, GridCells& grid, int row, TextEncoding encoding) {
    LeftOut ignored;
    // The fields may lie in the reader's own texts: the row is written while it lives.
    const auto read = [&](auto&& records) {
        std::string_view fields[kFields];
        bool leftSomething = false;
        const int filled = records.Next(fields, leftSomething);
        grid.SetRowCells(row, fields, filled);
    };
    std::deque<std::string> joined;
    if (encoding == TextEncoding::Cp932)
        read(RecordReader<true>(line, ignored, joined, false));
    else
        read(RecordReader<false>(line, ignored, joined, false));
}
