#include "find/CellMatcher.h"

#include "platform/text/Cp932.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint16_t kNoCode = 0xFFFF;
constexpr unsigned char kVoicedMark = 0xDE;     // ﾞ
constexpr unsigned char kSemiVoicedMark = 0xDF; // ﾟ
constexpr unsigned char kFirstHalfKana = 0xA1;
constexpr unsigned char kLastHalfKana = 0xDF;

// More raw forms than this for every character of a query: a scan for them would pass
// nearly every cell, so cells are folded straight away.
constexpr size_t kMostForms = 4;

inline bool Lead(unsigned char b) {
    return cp932::IsLeadByte(b);
}
inline bool Trail(unsigned char b) {
    return cp932::IsTrailByte(b);
}

// The canonical code of every character of the code page under one set of options.
struct FoldTable {
    // Single bytes (a lone lead byte included) at their value, double-byte characters
    // at lead << 8 | second byte; kNoCode where no character is.
    std::vector<uint16_t> canon = std::vector<uint16_t>(0x10000, kNoCode);
    // A half-width kana followed by a separate half-width voiced or semi-voiced mark
    // reads as the full-width voiced kana; 0 where the pair makes no such kana.
    std::array<std::array<uint16_t, 2>, kLastHalfKana - kFirstHalfKana + 1> composed{};
    bool compose = false;
};

uint16_t CodeOfBytes(const std::string& bytes) {
    if (bytes.size() == 1)
        return static_cast<unsigned char>(bytes[0]);
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                 static_cast<unsigned char>(bytes[1]));
}

char16_t FoldChar(char16_t u, FindOptions options) {
    if (!options.matchWidth) {
        if (u == 0x3000) {
            u = u' ';
        } else if (u >= 0xFF01 && u <= 0xFF5D) {
            // Full-width ASCII. U+FF5E is left alone: the code page's 0x8160 decodes to
            // it, and there it is the wave dash of "10〜12", not a tilde.
            u = static_cast<char16_t>(u - 0xFEE0);
        } else if (u == 0xFF9E) {
            u = 0x309B; // ゛
        } else if (u == 0xFF9F) {
            u = 0x309C; // ゜
        } else if (u >= 0xFF61 && u <= 0xFF9D) {
            const QString wide = QString(QChar(u)).normalized(QString::NormalizationForm_KC);
            if (wide.size() == 1)
                u = wide.at(0).unicode();
        }
    }
    if (!options.matchCase)
        u = QChar(u).toLower().unicode();
    return u;
}

// The code of the folded character, or raw when the fold leaves the code page.
uint16_t FoldedCode(char16_t u, uint16_t raw, FindOptions options) {
    const char16_t folded = FoldChar(u, options);
    if (folded == u)
        return raw;
    const std::optional<std::string> bytes = cp932::FromUnicode(QString(QChar(folded)));
    if (!bytes || bytes->empty() || bytes->size() > 2)
        return raw;
    return CodeOfBytes(*bytes);
}

std::unique_ptr<FoldTable> BuildTable(FindOptions options) {
    auto table = std::make_unique<FoldTable>();
    std::vector<uint16_t>& canon = table->canon;
    for (unsigned b = 0; b < 0x80; ++b)
        canon[b] = FoldedCode(static_cast<char16_t>(b), static_cast<uint16_t>(b), options);
    for (unsigned b = 0x80; b < 0x100; ++b)
        canon[b] = static_cast<uint16_t>(b);
    for (unsigned b = kFirstHalfKana; b <= kLastHalfKana; ++b)
        canon[b] = FoldedCode(static_cast<char16_t>(0xFF61 + (b - kFirstHalfKana)),
                              static_cast<uint16_t>(b), options);

    QStringDecoder decoder("windows-31j", QStringDecoder::Flag::Stateless);
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!Lead(static_cast<unsigned char>(lead)))
            continue;
        for (unsigned second = 0x40; second <= 0xFC; ++second) {
            if (!Trail(static_cast<unsigned char>(second)))
                continue;
            const auto code = static_cast<uint16_t>(lead << 8 | second);
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(second)};
            decoder.resetState();
            const QString text = decoder.decode(QByteArrayView(pair, 2));
            if (decoder.hasError()) {
                // A converter that met an error keeps failing: go on with a new one.
                decoder = QStringDecoder("windows-31j", QStringDecoder::Flag::Stateless);
                canon[code] = code; // not a character: only itself, and never a query's
            } else if (text.size() != 1 || text.at(0).unicode() == 0xFFFD) {
                canon[code] = code;
            } else
                canon[code] = FoldedCode(text.at(0).unicode(), code, options);
        }
    }

    if (!options.matchWidth) {
        table->compose = true;
        const char16_t marks[2] = {0xFF9E, 0xFF9F};
        for (unsigned b = kFirstHalfKana; b <= kLastHalfKana; ++b) {
            for (int m = 0; m < 2; ++m) {
                const QString pair =
                    QString(QChar(static_cast<char16_t>(0xFF61 + (b - kFirstHalfKana)))) +
                    QChar(marks[m]);
                const QString wide = pair.normalized(QString::NormalizationForm_KC);
                if (wide.size() != 1)
                    continue;
                const std::optional<std::string> bytes = cp932::FromUnicode(wide);
                if (bytes && bytes->size() == 2)
                    table->composed[b - kFirstHalfKana][static_cast<size_t>(m)] =
                        CodeOfBytes(*bytes);
            }
        }
    }
    return table;
}

// Tables are built once per set of options, on first use, from the code page's own
// converter.
const FoldTable& TableFor(FindOptions options) {
    static std::once_flag once[4];
    static std::unique_ptr<FoldTable> tables[4];
    const int index = (options.matchCase ? 1 : 0) | (options.matchWidth ? 2 : 0);
    std::call_once(once[index], [&] { tables[index] = BuildTable(options); });
    return *tables[index];
}

// The folded code of the character at i, and i moved past it.
inline uint16_t FoldAt(const FoldTable& t, const unsigned char* p, size_t n, size_t& i) {
    const unsigned b = p[i];
    if (b < 0x80) {
        ++i;
        return t.canon[b];
    }
    if (Lead(static_cast<unsigned char>(b)) && i + 1 < n && Trail(p[i + 1])) {
        const uint16_t code = t.canon[b << 8 | p[i + 1]];
        i += 2;
        return code;
    }
    if (t.compose && b >= kFirstHalfKana && b <= kLastHalfKana && i + 1 < n &&
        (p[i + 1] == kVoicedMark || p[i + 1] == kSemiVoicedMark)) {
        if (const uint16_t composed = t.composed[b - kFirstHalfKana][p[i + 1] - kVoicedMark]) {
            i += 2;
            return composed;
        }
    }
    ++i;
    return t.canon[b];
}

// Calls out(code) for each character of bytes, folded.
template <class Out> inline void FoldText(const FoldTable& t, std::string_view s, Out out) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;)
        out(FoldAt(t, p, n, i));
}

// Whether pos starts a character of s as the screen reads it: the lead bytes right
// before pos pair up from the first of them; after an odd number of them, pos starts a
// character only if its byte cannot be a second byte.
inline bool StartsChar(std::string_view s, size_t pos) {
    size_t run = 0;
    while (pos > run && Lead(static_cast<unsigned char>(s[pos - run - 1])))
        ++run;
    return run % 2 == 0 || !Trail(static_cast<unsigned char>(s[pos]));
}

inline bool IsAscii(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    uint64_t high = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        high |= word;
    }
    for (; i < n; ++i)
        high |= p[i];
    return (high & 0x8080808080808080ull) == 0;
}

// First position at or after from where form's bytes lie, whether or not it starts a
// character; npos if none. Candidates are the places where the form's first and last
// bytes both lie, sixteen at a time; only those are compared whole.
size_t FindBytes(std::string_view s, std::string_view form, size_t from) {
    const size_t m = form.size();
    const size_t n = s.size();
    if (m == 0 || from > n || n - from < m)
        return std::string_view::npos;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* f = reinterpret_cast<const unsigned char*>(form.data());
    size_t i = from;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(static_cast<char>(f[0]));
    const __m128i last = _mm_set1_epi8(static_cast<char>(f[m - 1]));
    auto block = [&](size_t at, unsigned skip) -> size_t {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + m - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        mask &= ~((1u << skip) - 1);
        while (mask) {
            const size_t pos = at + static_cast<size_t>(__builtin_ctz(mask));
            if (std::memcmp(p + pos, f, m) == 0)
                return pos;
            mask &= mask - 1;
        }
        return std::string_view::npos;
    };
    if (i + m + 15 <= n) {
        for (; i + m + 15 <= n; i += 16) {
            const size_t hit = block(i, 0);
            if (hit != std::string_view::npos)
                return hit;
        }
        // The rest as one block ending at the text's end, its places seen already
        // masked off.
        if (i + m <= n) {
            const size_t at = n - m - 15;
            return block(at, static_cast<unsigned>(i - at));
        }
        return std::string_view::npos;
    }
#endif
    for (; i + m <= n; ++i) {
        if (p[i] == f[0] && p[i + m - 1] == f[m - 1] && std::memcmp(p + i, f, m) == 0)
            return i;
    }
    return std::string_view::npos;
}

} // namespace

CellMatcher::CellMatcher(const QString& query, FindOptions options)
    : FQuery(query), FOptions(options) {
    if (query.isEmpty()) {
        FStatus = Status::Empty;
        return;
    }
    const std::optional<std::string> bytes = cp932::FromUnicode(query);
    if (!bytes) {
        FStatus = Status::Unstorable;
        return;
    }
    FStatus = Status::Ready;
    FBytes = *bytes;
    FCodes = Canonical(FBytes, options);
    FAsciiQuery = std::all_of(FCodes.begin(), FCodes.end(), [](uint16_t c) { return c < 0x80; });
    ChooseForms();
}

std::vector<uint16_t> CellMatcher::Canonical(std::string_view bytes, FindOptions options) {
    std::vector<uint16_t> codes;
    if (options.matchCase && options.matchWidth) {
        for (size_t i = 0; i < bytes.size(); i += cp932::DecodedCharLength(bytes, i)) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            codes.push_back(
                cp932::DecodedCharLength(bytes, i) == 2
                    ? static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(bytes[i + 1]))
                    : b);
        }
        return codes;
    }
    FoldText(TableFor(options), bytes, [&](uint16_t code) { codes.push_back(code); });
    return codes;
}

void CellMatcher::ChooseForms() {
    FForms.clear();
    if (FOptions.matchCase && FOptions.matchWidth) {
        FForms.push_back({FBytes});
        return;
    }
    // Every raw form of each of the query's characters.
    const FoldTable& table = TableFor(FOptions);
    std::vector<std::vector<std::string>> forms(FCodes.size());
    auto addForm = [&](uint16_t code, std::string bytes) {
        for (size_t k = 0; k < FCodes.size(); ++k) {
            if (FCodes[k] == code && forms[k].size() <= kMostForms)
                forms[k].push_back(bytes);
        }
    };
    for (unsigned raw = 0; raw < 0x100; ++raw)
        addForm(table.canon[raw], std::string(1, static_cast<char>(raw)));
    for (unsigned raw = 0x8140; raw < 0x10000; ++raw) {
        if (table.canon[raw] != kNoCode && Lead(static_cast<unsigned char>(raw >> 8)))
            addForm(table.canon[raw],
                    std::string{static_cast<char>(raw >> 8), static_cast<char>(raw & 0xFF)});
    }
    if (table.compose) {
        for (unsigned b = kFirstHalfKana; b <= kLastHalfKana; ++b) {
            for (unsigned m = 0; m < 2; ++m) {
                if (const uint16_t code = table.composed[b - kFirstHalfKana][m])
                    addForm(code,
                            std::string{static_cast<char>(b), static_cast<char>(kVoicedMark + m)});
            }
        }
    }

    // Best: the longest run of characters that each have one form only, looked for as
    // one byte string. Else the character with the fewest forms.
    std::string best;
    std::string run;
    for (size_t k = 0; k < FCodes.size(); ++k) {
        if (forms[k].size() == 1) {
            run += forms[k][0];
            if (run.size() > best.size())
                best = run;
        } else {
            run.clear();
        }
    }
    if (!best.empty()) {
        FForms.push_back({best});
        return;
    }
    size_t fewest = 0;
    for (size_t k = 1; k < FCodes.size(); ++k) {
        if (forms[k].size() < forms[fewest].size())
            fewest = k;
    }
    if (forms[fewest].empty() || forms[fewest].size() > kMostForms)
        return;
    for (std::string& f : forms[fewest]) {
        FLongestForm = std::max(FLongestForm, f.size());
        FForms.push_back({std::move(f)});
    }
}

bool CellMatcher::HasCandidate(std::string_view text) const {
    if (FForms.size() == 1)
        return FindBytes(text, FForms[0].bytes, 0) != std::string_view::npos;
    // Several forms in one pass: a place is a candidate when one form's first and last
    // bytes lie there.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    auto at = [&](size_t pos) {
        for (const Form& form : FForms) {
            const auto* f = reinterpret_cast<const unsigned char*>(form.bytes.data());
            const size_t m = form.bytes.size();
            if (pos + m <= n && p[pos] == f[0] && p[pos + m - 1] == f[m - 1] &&
                (m <= 2 || std::memcmp(p + pos, f, m) == 0))
                return true;
        }
        return false;
    };
    size_t i = 0;
#if defined(__SSE2__)
    __m128i firsts[kMostForms];
    __m128i lasts[kMostForms];
    for (size_t f = 0; f < FForms.size(); ++f) {
        const std::string& bytes = FForms[f].bytes;
        firsts[f] = _mm_set1_epi8(bytes.front());
        lasts[f] = _mm_set1_epi8(bytes.back());
    }
    auto block = [&](size_t from, unsigned skip) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        __m128i hit = _mm_setzero_si128();
        for (size_t f = 0; f < FForms.size(); ++f) {
            const size_t last = FForms[f].bytes.size() - 1;
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from + last));
            hit = _mm_or_si128(
                hit, _mm_and_si128(_mm_cmpeq_epi8(a, firsts[f]), _mm_cmpeq_epi8(b, lasts[f])));
        }
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(hit)) & ~((1u << skip) - 1);
        for (; mask; mask &= mask - 1) {
            if (at(from + static_cast<size_t>(__builtin_ctz(mask))))
                return true;
        }
        return false;
    };
    if (FLongestForm + 15 <= n) {
        for (; i + FLongestForm + 15 <= n; i += 16) {
            if (block(i, 0))
                return true;
        }
        // The rest as one block ending at the last place the longest form fits; the few
        // places after it, where only a shorter form fits, one by one.
        const size_t from = n - FLongestForm - 15;
        if (i > from && block(from, static_cast<unsigned>(i - from)))
            return true;
        i = n - FLongestForm + 1;
    }
#endif
    for (; i < n; ++i) {
        if (at(i))
            return true;
    }
    return false;
}

bool CellMatcher::MayMatchAny(const std::string_view* cells, int count) const {
    if (FStatus != Status::Ready)
        return false;
    if (FForms.empty())
        return true;
    // Cells back to back are one text for the scan; a candidate across two of them
    // only costs a closer look.
    int i = 0;
    while (i < count) {
        const char* begin = cells[i].data();
        size_t length = cells[i].size();
        int j = i + 1;
        while (j < count && cells[j].data() == begin + length) {
            length += cells[j].size();
            ++j;
        }
        if (length > 0 && HasCandidate(std::string_view(begin, length)))
            return true;
        i = j;
    }
    return false;
}

bool CellMatcher::Matches(std::string_view cell) const {
    if (FStatus != Status::Ready || cell.size() < FCodes.size())
        return false;
    if (FOptions.matchCase && FOptions.matchWidth)
        return MatchesExact(cell);
    if (!FForms.empty() && !HasCandidate(cell))
        return false;
    return MatchesFolded(cell);
}

bool CellMatcher::MatchesExact(std::string_view cell) const {
    for (size_t pos = FindBytes(cell, FBytes, 0); pos != std::string_view::npos;
         pos = FindBytes(cell, FBytes, pos + 1)) {
        if (StartsChar(cell, pos))
            return true;
    }
    return false;
}

bool CellMatcher::MatchesFolded(std::string_view cell) const {
    const FoldTable& table = TableFor(FOptions);
    const auto* p = reinterpret_cast<const unsigned char*>(cell.data());
    const size_t n = cell.size();
    const size_t m = FCodes.size();
    // An ASCII query in a cell of ASCII only: byte by byte through the table, with no
    // characters to step through.
    if (FAsciiQuery && IsAscii(cell)) {
        const uint16_t* canon = table.canon.data();
        for (size_t i = 0; i + m <= n; ++i) {
            size_t k = 0;
            while (k < m && canon[p[i + k]] == FCodes[k])
                ++k;
            if (k == m)
                return true;
        }
        return false;
    }
    // Character by character: where the first of the query's characters lies, the
    // rest are folded and compared on from there.
    const uint16_t first = FCodes[0];
    for (size_t i = 0; i < n;) {
        if (FoldAt(table, p, n, i) != first)
            continue;
        size_t j = i;
        size_t k = 1;
        while (k < m && j < n && FoldAt(table, p, n, j) == FCodes[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}
