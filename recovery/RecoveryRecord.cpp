#include "recovery/RecoveryRecord.h"

#include "platform/text/Cp932.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace recovery {

namespace {

enum class Kind : uint8_t {
    Header = 1,
    Rows = 2,
    Cell = 3,
    RowCells = 4,
    MoveRow = 5,
    RowCount = 6,
    // 7 was the whole window in one record (version 1).
    Commit = 8,
    WindowCounts = 9,
    WindowNames = 10,
    WindowForm = 11, // the log file's form, what its open left out and found invalid
    Saved = 12,      // a save mark's one record
};

// The signature of a save mark.
constexpr std::string_view kMarkSignature{"QBKSAVE1", 8};

constexpr uint32_t kVersion = 2;
constexpr size_t kFrame = 8; // length and checksum
// Rows of a Rows base go in records of about this size, so that no record is huge and
// reading one never needs the whole log twice.
constexpr size_t kRowsRecordSize = size_t{1} << 20;
// Far more rows than any log holds; a count past it is not taken from a record.
constexpr long long kMaxRows = 1LL << 28;

// ---- CRC-32C, eight bytes a step ----

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

CrcTables MakeTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1u)));
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i) {
        for (size_t k = 1; k < 8; ++k)
            t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
}

const CrcTables& Tables() {
    static const CrcTables tables = MakeTables();
    return tables;
}

// ---- writing ----

void PutU8(std::string& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}
void PutU32(std::string& out, uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    out.append(b, 4);
}
void PutU64(std::string& out, uint64_t v) {
    char b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
    out.append(b, 8);
}
void PutI32(std::string& out, int v) {
    PutU32(out, static_cast<uint32_t>(v));
}
void PutBytes(std::string& out, std::string_view bytes) {
    PutU32(out, static_cast<uint32_t>(bytes.size()));
    out.append(bytes);
}
void PutString(std::string& out, const QString& s) {
    // The string's own units: a file name need not be valid in any encoding.
    PutU32(out, static_cast<uint32_t>(s.size()));
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
}

// Starts a record: room for its frame, then the kind. Returns where the frame is.
size_t Begin(std::string& out, Kind kind) {
    const size_t at = out.size();
    out.append(kFrame, '\0');
    PutU8(out, static_cast<uint8_t>(kind));
    return at;
}

// Fills in the frame of the record started at at.
void End(std::string& out, size_t at) {
    const size_t length = out.size() - at - kFrame;
    const uint32_t crc = Crc32c(std::string_view(out).substr(at + kFrame, length));
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<char>(static_cast<uint32_t>(length) >> (8 * i));
        out[at + 4 + i] = static_cast<char>(crc >> (8 * i));
    }
}

// ---- reading ----

// Reads a payload field by field; any read past its end leaves it failed.
class Reader {
public:
    explicit Reader(std::string_view bytes) : FBytes(bytes) {}
    bool Ok() const { return FOk; }
    bool AtEnd() const { return FPos == FBytes.size(); }

    uint8_t U8() {
        if (!Need(1))
            return 0;
        return static_cast<uint8_t>(FBytes[FPos++]);
    }
    uint32_t U32() {
        if (!Need(4))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<uint32_t>(static_cast<uint8_t>(FBytes[FPos + i])) << (8 * i);
        FPos += 4;
        return v;
    }
    uint64_t U64() {
        if (!Need(8))
            return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= static_cast<uint64_t>(static_cast<uint8_t>(FBytes[FPos + i])) << (8 * i);
        FPos += 8;
        return v;
    }
    int I32() { return static_cast<int>(U32()); }
    std::string_view Bytes() {
        const uint32_t n = U32();
        if (!Need(n))
            return {};
        const std::string_view v = FBytes.substr(FPos, n);
        FPos += n;
        return v;
    }
    QString String() {
        const uint32_t n = U32();
        if (!Need(size_t{n} * 2))
            return {};
        QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
        for (uint32_t i = 0; i < n; ++i) {
            const auto lo = static_cast<uint8_t>(FBytes[FPos + 2 * i]);
            const auto hi = static_cast<uint8_t>(FBytes[FPos + 2 * i + 1]);
            s[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(lo | (hi << 8)));
        }
        FPos += size_t{n} * 2;
        return s;
    }

private:
    bool Need(size_t n) {
        if (!FOk || FBytes.size() - FPos < n) {
            FOk = false;
            return false;
        }
        return true;
    }

    std::string_view FBytes;
    size_t FPos = 0;
    bool FOk = true;
};

// The payload of the whole record at pos, or nothing (the record is cut or damaged).
// checked: the checksum is compared (not again where ReadJournal already did).
bool NextRecord(std::string_view bytes, size_t& pos, std::string_view& payload,
                bool checked = true) {
    if (bytes.size() - pos < kFrame)
        return false;
    Reader frame(bytes.substr(pos, kFrame));
    const uint32_t length = frame.U32();
    const uint32_t crc = frame.U32();
    if (length == 0 || bytes.size() - pos - kFrame < length)
        return false;
    payload = bytes.substr(pos + kFrame, length);
    if (checked && Crc32c(payload) != crc)
        return false;
    pos += kFrame + length;
    return true;
}

bool ReadWindowCounts(Reader& r, WindowState& w) {
    w.usedRows = r.I32();
    w.changeCount = r.I32();
    w.fileCommands = r.U8() != 0;
    return r.Ok() && r.AtEnd();
}

bool ReadWindowNames(Reader& r, WindowState& w) {
    w.openName = r.String();
    w.saveName = r.String();
    w.headerText = r.String();
    w.logPath = r.String();
    w.logIdentity = {};
    w.logIdentity.known = r.U8() != 0;
    w.logIdentity.device = r.U64();
    w.logIdentity.inode = r.U64();
    w.logIdentity.size = static_cast<long long>(r.U64());
    w.logIdentity.modifiedNs = static_cast<long long>(r.U64());
    w.logIdentity.changedNs = static_cast<long long>(r.U64());
    return r.Ok() && r.AtEnd();
}

// Text encodings and line ends as they are numbered on disk.
constexpr uint8_t kLastEncoding = static_cast<uint8_t>(TextEncoding::Utf8);
constexpr uint8_t kLastLineEnds = static_cast<uint8_t>(LineEnds::Lf);

// The lines noted of a finding, as PutNotedLines writes them; false when they can't be.
bool ReadNotedLines(Reader& r, NotedLines& noted) {
    noted.lineCount = static_cast<int64_t>(r.U64());
    const uint32_t lines = r.U32();
    if (!r.Ok() || lines > NotedLines::kLinesKept)
        return false;
    for (uint32_t i = 0; i < lines; ++i)
        noted.firstLines.push_back(static_cast<int64_t>(r.U64()));
    noted.lastLine = static_cast<int64_t>(r.U64());
    return r.Ok();
}

// The invalid places of a form record, after what was left out; a record written before
// they were kept ends before them, and a file without any is written so still.
bool ReadInvalidBytes(Reader& r, InvalidBytes& invalid) {
    if (r.AtEnd())
        return true;
    invalid.places = static_cast<int64_t>(r.U64());
    const uint8_t readAs = r.U8();
    const uint8_t validInOther = r.U8();
    invalid.utf8Until = static_cast<int64_t>(r.U64());
    if (!ReadNotedLines(r, invalid) || readAs > kLastEncoding || validInOther > 1)
        return false;
    invalid.readAs = static_cast<TextEncoding>(readAs);
    invalid.validInOther = validInOther != 0;
    return r.AtEnd();
}

bool ReadWindowForm(Reader& r, WindowState& w) {
    const uint8_t encoding = r.U8();
    const uint8_t mark = r.U8();
    const uint8_t ends = r.U8();
    LeftOut left;
    left.fields = static_cast<int64_t>(r.U64());
    left.bytes = static_cast<int64_t>(r.U64());
    left.lineCount = static_cast<int64_t>(r.U64());
    const uint32_t lines = r.U32();
    if (!r.Ok() || encoding > kLastEncoding || mark > 1 || ends > kLastLineEnds ||
        lines > LeftOut::kLinesKept)
        return false;
    for (uint32_t i = 0; i < lines; ++i)
        left.firstLines.push_back(static_cast<int64_t>(r.U64()));
    const uint8_t afterEnd = r.U8();
    left.lastLine = static_cast<int64_t>(r.U64());
    if (!r.Ok() || afterEnd > 1 || !ReadInvalidBytes(r, left.invalid))
        return false;
    left.afterEndMark = afterEnd != 0;
    w.logForm = {static_cast<TextEncoding>(encoding), mark != 0, static_cast<LineEnds>(ends)};
    w.leftOut = std::move(left);
    return true;
}

bool SameCounts(const WindowState& a, const WindowState& b) {
    return a.usedRows == b.usedRows && a.changeCount == b.changeCount &&
           a.fileCommands == b.fileCommands;
}

bool SameNames(const WindowState& a, const WindowState& b) {
    const auto& x = a.logIdentity;
    const auto& y = b.logIdentity;
    return a.openName == b.openName && a.saveName == b.saveName && a.headerText == b.headerText &&
           a.logPath == b.logPath && x.known == y.known && x.device == y.device &&
           x.inode == y.inode && x.size == y.size && x.modifiedNs == y.modifiedNs &&
           x.changedNs == y.changedNs;
}

bool ValidRow(const GridCells& grid, long long row) {
    // A row may be written just past the count (a new entry fills its row first).
    return row >= 0 && row < kMaxRows && row <= static_cast<long long>(grid.RowCount()) + 1;
}

// Applies one change; false when it does not fit the grid.
bool Apply(Kind kind, std::string_view payload, Reader& r, GridCells& grid) {
    switch (kind) {
    case Kind::Rows: {
        const int first = r.I32();
        const int count = r.I32();
        const int cols = grid.ColCount();
        // Each cell takes at least its length's four bytes: a count past that is not
        // this record's.
        if (!r.Ok() || first < 0 || count < 0 || static_cast<long long>(first) + count > kMaxRows ||
            static_cast<unsigned long long>(count) * static_cast<unsigned>(cols) * 4 >
                payload.size() ||
            (count > 0 && !ValidRow(grid, first + count - 1)))
            return false;
        // Decoded whole, then set in one go.
        std::vector<std::string_view> cells(static_cast<size_t>(count) * cols);
        for (auto& cell : cells)
            cell = r.Bytes();
        if (!r.Ok() || !r.AtEnd())
            return false;
        grid.SetRowsCells(first, count, cells.data(), cols);
        return true;
    }
    case Kind::Cell: {
        const int col = r.I32();
        const int row = r.I32();
        const uint32_t front = r.U32();
        const uint32_t back = r.U32();
        const std::string_view middle = r.Bytes();
        if (!r.Ok() || !r.AtEnd() || col < 0 || col >= grid.ColCount() || !ValidRow(grid, row))
            return false;
        const std::string_view before = grid.Cell(col, row);
        if (size_t{front} + back > before.size())
            return false;
        std::string after;
        after.reserve(front + middle.size() + back);
        after.append(before.substr(0, front));
        after.append(middle);
        after.append(before.substr(before.size() - back));
        grid.SetCell(col, row, after);
        return true;
    }
    case Kind::RowCells: {
        const int row = r.I32();
        const int count = r.I32();
        if (!r.Ok() || count < 0 || count > grid.ColCount() || !ValidRow(grid, row))
            return false;
        std::vector<std::string_view> cells(static_cast<size_t>(count));
        for (auto& cell : cells)
            cell = r.Bytes();
        if (!r.Ok() || !r.AtEnd())
            return false;
        // The grid's own texts are copied first: the row's new cells must not be its cells.
        std::vector<std::string> copies(cells.begin(), cells.end());
        for (size_t i = 0; i < copies.size(); ++i)
            cells[i] = copies[i];
        grid.SetRowCells(row, cells.data(), count);
        return true;
    }
    case Kind::MoveRow: {
        const int from = r.I32();
        const int to = r.I32();
        if (!r.Ok() || !r.AtEnd() || !ValidRow(grid, from) || !ValidRow(grid, to))
            return false;
        grid.MoveRow(from, to);
        return true;
    }
    case Kind::RowCount: {
        const int rows = r.I32();
        if (!r.Ok() || !r.AtEnd() || rows < 0 || rows > kMaxRows)
            return false;
        grid.SetRowCount(rows);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

namespace {

uint32_t Crc32cTables(const unsigned char* p, size_t n, uint32_t crc) {
    const CrcTables& t = Tables();
    while (n >= 8) {
        uint32_t lo;
        uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        if constexpr (std::endian::native == std::endian::big) {
            lo = __builtin_bswap32(lo);
            hi = __builtin_bswap32(hi);
        }
        lo ^= crc;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
        p += 8;
        n -= 8;
    }
    while (n-- > 0)
        crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#if defined(__x86_64__)
// Bytes each of three checksums runs over side by side: the instruction takes a few
// cycles to give its result but can start one every cycle, so three independent runs
// go about three times as fast as one over a journal as large as the log it holds.
constexpr size_t kLane = 4096;

__attribute__((target("sse4.2"))) uint32_t AfterZeroLane(uint32_t crc) {
    uint64_t c = crc;
    for (size_t i = 0; i < kLane; i += 8)
        c = _mm_crc32_u64(c, 0);
    return static_cast<uint32_t>(c);
}

// The checksum's register after a lane of zero bytes, which is linear in the register:
// by tables of its four bytes, built from the 32 single bits.
using LaneShift = std::array<std::array<uint32_t, 256>, 4>;

const LaneShift& Shift() {
    static const LaneShift shift = [] {
        uint32_t bit[32];
        for (int i = 0; i < 32; ++i)
            bit[i] = AfterZeroLane(1u << i);
        LaneShift t{};
        for (int k = 0; k < 4; ++k) {
            for (uint32_t b = 0; b < 256; ++b) {
                uint32_t v = 0;
                for (int i = 0; i < 8; ++i) {
                    if ((b >> i) & 1u)
                        v ^= bit[8 * k + i];
                }
                t[k][b] = v;
            }
        }
        return t;
    }();
    return shift;
}

uint32_t ShiftLane(const LaneShift& t, uint32_t crc) {
    return t[0][crc & 0xFF] ^ t[1][(crc >> 8) & 0xFF] ^ t[2][(crc >> 16) & 0xFF] ^ t[3][crc >> 24];
}

// The processor's own CRC-32C instruction.
__attribute__((target("sse4.2"))) uint32_t Crc32cInstruction(const unsigned char* p, size_t n,
                                                             uint32_t crc) {
    uint64_t c = crc;
    if (n >= 3 * kLane) {
        const LaneShift& shift = Shift();
        // The checksum of a block is that of its first lane carried over the rest as if
        // they were zeros, plus those of the other lanes on their own.
        while (n >= 3 * kLane) {
            uint64_t a = c;
            uint64_t b = 0;
            uint64_t d = 0;
            for (size_t i = 0; i < kLane; i += 8) {
                uint64_t wa;
                uint64_t wb;
                uint64_t wd;
                std::memcpy(&wa, p + i, 8);
                std::memcpy(&wb, p + kLane + i, 8);
                std::memcpy(&wd, p + 2 * kLane + i, 8);
                a = _mm_crc32_u64(a, wa);
                b = _mm_crc32_u64(b, wb);
                d = _mm_crc32_u64(d, wd);
            }
            const uint32_t ab =
                ShiftLane(shift, static_cast<uint32_t>(a)) ^ static_cast<uint32_t>(b);
            c = ShiftLane(shift, ab) ^ static_cast<uint32_t>(d);
            p += 3 * kLane;
            n -= 3 * kLane;
        }
    }
    while (n >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        c = _mm_crc32_u64(c, word);
        p += 8;
        n -= 8;
    }
    auto c32 = static_cast<uint32_t>(c);
    while (n-- > 0)
        c32 = _mm_crc32_u8(c32, *p++);
    return c32;
}

bool HasCrcInstruction() {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
#endif

} // namespace

uint32_t Crc32c(std::string_view bytes, uint32_t crc) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#if defined(__x86_64__)
    if (HasCrcInstruction())
        return ~Crc32cInstruction(p, bytes.size(), ~crc);
#endif
    return ~Crc32cTables(p, bytes.size(), ~crc);
}

uint32_t Crc32cPortable(std::string_view bytes, uint32_t crc) {
    return ~Crc32cTables(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), ~crc);
}

// Counterpart of ReadNotedLines.
static void PutNotedLines(std::string& out, const NotedLines& noted) {
    PutU64(out, static_cast<uint64_t>(noted.lineCount));
    const size_t lines = std::min(noted.firstLines.size(), NotedLines::kLinesKept);
    PutU32(out, static_cast<uint32_t>(lines));
    for (size_t i = 0; i < lines; ++i)
        PutU64(out, static_cast<uint64_t>(noted.firstLines[i]));
    PutU64(out, static_cast<uint64_t>(noted.lastLine));
}

static bool SameForm(const WindowState& a, const WindowState& b) {
    return a.logForm == b.logForm && a.leftOut == b.leftOut;
}

bool WindowState::operator==(const WindowState& o) const {
    return SameCounts(*this, o) && SameNames(*this, o) && SameForm(*this, o);
}

void PutHeader(std::string& out, const Header& header) {
    const size_t at = Begin(out, Kind::Header);
    PutU32(out, kVersion);
    PutU8(out, static_cast<uint8_t>(header.base));
    PutI32(out, header.cols);
    PutU64(out, static_cast<uint64_t>(header.createdMs));
    End(out, at);
}

void PutCell(std::string& out, int col, int row, std::string_view before, std::string_view after) {
    size_t front = 0;
    const size_t shorter = std::min(before.size(), after.size());
    while (front < shorter && before[front] == after[front])
        ++front;
    size_t back = 0;
    while (back < shorter - front &&
           before[before.size() - 1 - back] == after[after.size() - 1 - back])
        ++back;
    const size_t at = Begin(out, Kind::Cell);
    PutI32(out, col);
    PutI32(out, row);
    PutU32(out, static_cast<uint32_t>(front));
    PutU32(out, static_cast<uint32_t>(back));
    PutBytes(out, after.substr(front, after.size() - front - back));
    End(out, at);
}

void PutRowCells(std::string& out, int row, const std::string_view* cells, int count) {
    const size_t at = Begin(out, Kind::RowCells);
    PutI32(out, row);
    PutI32(out, count);
    for (int c = 0; c < count; ++c)
        PutBytes(out, cells[c]);
    End(out, at);
}

void PutMoveRow(std::string& out, int from, int to) {
    const size_t at = Begin(out, Kind::MoveRow);
    PutI32(out, from);
    PutI32(out, to);
    End(out, at);
}

void PutRowCount(std::string& out, int rows) {
    const size_t at = Begin(out, Kind::RowCount);
    PutI32(out, rows);
    End(out, at);
}

void PutWindow(std::string& out, const WindowState& w, const WindowState* previous) {
    if (!previous || !SameCounts(w, *previous)) {
        const size_t at = Begin(out, Kind::WindowCounts);
        PutI32(out, w.usedRows);
        PutI32(out, w.changeCount);
        PutU8(out, w.fileCommands ? 1 : 0);
        End(out, at);
    }
    if (!previous || !SameNames(w, *previous)) {
        const size_t at = Begin(out, Kind::WindowNames);
        PutString(out, w.openName);
        PutString(out, w.saveName);
        PutString(out, w.headerText);
        PutString(out, w.logPath);
        PutU8(out, w.logIdentity.known ? 1 : 0);
        PutU64(out, w.logIdentity.device);
        PutU64(out, w.logIdentity.inode);
        PutU64(out, static_cast<uint64_t>(w.logIdentity.size));
        PutU64(out, static_cast<uint64_t>(w.logIdentity.modifiedNs));
        PutU64(out, static_cast<uint64_t>(w.logIdentity.changedNs));
        End(out, at);
    }
    if (!previous || !SameForm(w, *previous)) {
        const size_t at = Begin(out, Kind::WindowForm);
        PutU8(out, static_cast<uint8_t>(w.logForm.encoding));
        PutU8(out, w.logForm.byteOrderMark ? 1 : 0);
        PutU8(out, static_cast<uint8_t>(w.logForm.lineEnds));
        const LeftOut& left = w.leftOut;
        PutU64(out, static_cast<uint64_t>(left.fields));
        PutU64(out, static_cast<uint64_t>(left.bytes));
        PutU64(out, static_cast<uint64_t>(left.lineCount));
        const size_t lines = std::min(left.firstLines.size(), LeftOut::kLinesKept);
        PutU32(out, static_cast<uint32_t>(lines));
        for (size_t i = 0; i < lines; ++i)
            PutU64(out, static_cast<uint64_t>(left.firstLines[i]));
        PutU8(out, left.afterEndMark ? 1 : 0);
        PutU64(out, static_cast<uint64_t>(left.lastLine));
        if (const InvalidBytes& invalid = left.invalid; invalid.Any()) {
            PutU64(out, static_cast<uint64_t>(invalid.places));
            PutU8(out, static_cast<uint8_t>(invalid.readAs));
            PutU8(out, invalid.validInOther ? 1 : 0);
            PutU64(out, static_cast<uint64_t>(invalid.utf8Until));
            PutNotedLines(out, invalid);
        }
        End(out, at);
    }
}

void PutCommit(std::string& out) {
    End(out, Begin(out, Kind::Commit));
}

bool PutRowsNotReadBack(std::string& out, const GridCells& grid, TextEncoding encoding) {
    constexpr int kLogFields = 3;
    if (grid.ColCount() != kLogFields)
        return false;
    const int rows = grid.RowCount();
    std::string_view cells[kLogFields];
    for (int r = 1; r < rows; ++r) {
        bool readsBack = true;
        for (int c = 0; c < kLogFields; ++c) {
            const std::string_view cell = grid.Cell(c, r);
            cells[c] = cell;
            // Bytes 0, 13 and 26 are never the second byte of a character, so any of
            // them is one of its own. Bytes 1 to 31 are rare: one comparison passes the
            // rest.
            for (const char ch : cell) {
                const auto b = static_cast<unsigned char>(ch);
                if (b > 26)
                    continue;
                if (b == 13 || b == 26)
                    return false;
                if (b == 0)
                    readsBack = false;
            }
            // A cell of blanks only is written as one blank; the save has made it one.
            // In Shift-JIS a lone lead byte at the end takes the delimiter after it; no
            // byte of a UTF-8 character is ever a delimiter.
            if ((encoding == TextEncoding::Cp932 && !cp932::AtCharStart(cell, 0, cell.size())) ||
                (cell != " " && cp932::TrimView(cell).empty()))
                readsBack = false;
        }
        if (!readsBack)
            PutRowCells(out, r, cells, kLogFields);
    }
    return true;
}

void PutAllRows(std::string& out, const GridCells& grid) {
    const int rows = grid.RowCount();
    const int cols = grid.ColCount();
    PutRowCount(out, rows);
    int first = 0;
    while (first < rows) {
        const size_t at = Begin(out, Kind::Rows);
        PutI32(out, first);
        const size_t countAt = out.size();
        PutI32(out, 0);
        int count = 0;
        const size_t start = out.size();
        while (first + count < rows && out.size() - start < kRowsRecordSize) {
            for (int c = 0; c < cols; ++c)
                PutBytes(out, grid.Cell(c, first + count));
            ++count;
        }
        for (int i = 0; i < 4; ++i)
            out[countAt + i] = static_cast<char>(static_cast<uint32_t>(count) >> (8 * i));
        End(out, at);
        first += count;
    }
}

Journal ReadJournal(std::string_view bytes) {
    Journal j;
    if (bytes.substr(0, kSignature.size()) != kSignature)
        return j;
    size_t pos = kSignature.size();
    std::string_view payload;
    if (!NextRecord(bytes, pos, payload))
        return j;
    Reader h(payload);
    if (static_cast<Kind>(h.U8()) != Kind::Header || h.U32() != kVersion)
        return j;
    const uint8_t base = h.U8();
    j.header.cols = h.I32();
    j.header.createdMs = static_cast<long long>(h.U64());
    if (!h.Ok() || !h.AtEnd() || base > 1 || j.header.cols < 1 || j.header.cols > 64)
        return j;
    j.header.base = static_cast<BaseKind>(base);
    j.valid = true;
    j.committedLength = pos;
    // The window's counts and names as the records so far set them; a batch's take
    // effect at its commit only.
    WindowState window;
    bool counts = false;
    bool names = false;
    bool batchCounts = false;
    bool batchNames = false;
    while (NextRecord(bytes, pos, payload)) {
        Reader r(payload);
        const auto kind = static_cast<Kind>(r.U8());
        if (kind == Kind::WindowCounts) {
            if (!ReadWindowCounts(r, window))
                break;
            batchCounts = true;
        } else if (kind == Kind::WindowNames) {
            if (!ReadWindowNames(r, window))
                break;
            batchNames = true;
        } else if (kind == Kind::WindowForm) {
            if (!ReadWindowForm(r, window))
                break;
        } else if (kind == Kind::Commit) {
            j.committedLength = pos;
            ++j.batches;
            counts = counts || batchCounts;
            names = names || batchNames;
            batchCounts = batchNames = false;
            j.window = window;
            j.hasWindow = counts && names;
        } else if (kind < Kind::Rows || kind > Kind::RowCount) {
            break;
        }
    }
    return j;
}

bool ReplayJournal(std::string_view bytes, const Journal& journal, GridCells& grid) {
    if (!journal.valid)
        return false;
    bytes = bytes.substr(0, journal.committedLength);
    size_t pos = kSignature.size();
    std::string_view payload;
    // Up to committedLength every record was read whole and matched its checksum.
    NextRecord(bytes, pos, payload, false); // the header
    while (NextRecord(bytes, pos, payload, false)) {
        Reader r(payload);
        const auto kind = static_cast<Kind>(r.U8());
        if (kind == Kind::WindowCounts || kind == Kind::WindowNames || kind == Kind::WindowForm ||
            kind == Kind::Commit)
            continue;
        if (!Apply(kind, payload, r, grid))
            return false;
    }
    return true;
}

std::string PutSaveMark(const SaveMark& mark) {
    std::string out(kMarkSignature);
    const size_t at = Begin(out, Kind::Saved);
    PutU64(out, static_cast<uint64_t>(mark.size));
    PutU32(out, mark.crc);
    PutString(out, mark.fileName);
    End(out, at);
    return out;
}

bool ReadSaveMark(std::string_view bytes, SaveMark& mark) {
    if (bytes.substr(0, kMarkSignature.size()) != kMarkSignature)
        return false;
    size_t pos = kMarkSignature.size();
    std::string_view payload;
    if (!NextRecord(bytes, pos, payload))
        return false;
    Reader r(payload);
    if (static_cast<Kind>(r.U8()) != Kind::Saved)
        return false;
    SaveMark read;
    read.size = static_cast<long long>(r.U64());
    read.crc = r.U32();
    read.fileName = r.String();
    if (!r.Ok() || !r.AtEnd() || read.size < 0)
        return false;
    mark = std::move(read);
    return true;
}

} // namespace recovery
