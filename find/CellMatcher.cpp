#include "find/CellMatcher.h"

#include "find/Cp932Folding.h"
#include "find/Utf8Folding.h"
#include "platform/text/Cp932.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// More raw forms than this for every character of a query: a scan for them would pass
// nearly every cell, so cells are folded straight away.
constexpr size_t kMostForms = 4;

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

// Whether the folded codes of cell hold codes, read by the table of the cell's encoding.
template <class Table>
bool FoldedHolds(const Table& table, std::string_view cell, const std::vector<uint32_t>& codes,
                 bool asciiQuery) {
    const auto* p = reinterpret_cast<const unsigned char*>(cell.data());
    const size_t n = cell.size();
    const size_t m = codes.size();
    // An ASCII query in a cell of ASCII only: byte by byte through the table, with no
    // characters to step through.
    if (asciiQuery && IsAscii(cell)) {
        const uint16_t* canon = table.canon.data();
        for (size_t i = 0; i + m <= n; ++i) {
            size_t k = 0;
            while (k < m && canon[p[i + k]] == codes[k])
                ++k;
            if (k == m)
                return true;
        }
        return false;
    }
    // Character by character: where the first of the query's characters lies, the
    // rest are folded and compared on from there.
    const uint32_t first = codes[0];
    for (size_t i = 0; i < n;) {
        if (FoldAt(table, p, n, i) != first)
            continue;
        size_t j = i;
        size_t k = 1;
        while (k < m && j < n && FoldAt(table, p, n, j) == codes[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

} // namespace

CellMatcher::CellMatcher(const QString& query, FindOptions options, TextEncoding encoding)
    : FQuery(query), FOptions(options), FEncoding(encoding) {
    if (query.isEmpty()) {
        FStatus = Status::Empty;
        return;
    }
    if (encoding == TextEncoding::Utf8) {
        // Every character has its UTF-8 form.
        const QByteArray utf8 = query.toUtf8();
        FBytes.assign(utf8.constData(), static_cast<size_t>(utf8.size()));
    } else {
        const std::optional<std::string> bytes = cp932::FromUnicode(query);
        if (!bytes) {
            FStatus = Status::Unstorable;
            return;
        }
        FBytes = *bytes;
    }
    FStatus = Status::Ready;
    FCodes = Canonical(FBytes, options, encoding);
    FAsciiQuery = std::all_of(FCodes.begin(), FCodes.end(), [](uint32_t c) { return c < 0x80; });
    FExact = options.matchCase && options.matchWidth;
    ChooseForms();
}

std::vector<uint32_t> CellMatcher::Canonical(std::string_view bytes, FindOptions options,
                                             TextEncoding encoding) {
    std::vector<uint32_t> codes;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (encoding == TextEncoding::Utf8) {
        const utf8fold::Table& table = utf8fold::TableFor(options);
        for (size_t i = 0; i < n;)
            codes.push_back(utf8fold::FoldAt(table, p, n, i));
    } else if (options.matchCase && options.matchWidth) {
        for (size_t i = 0; i < n;)
            codes.push_back(cp932fold::CodeAt(p, n, i));
    } else {
        const cp932fold::Table& table = cp932fold::TableFor(options);
        for (size_t i = 0; i < n;)
            codes.push_back(cp932fold::FoldAt(table, p, n, i));
    }
    return codes;
}

void CellMatcher::ChooseForms() {
    FForms.clear();
    if (FExact && FEncoding == TextEncoding::Cp932) {
        FForms.push_back({FBytes});
        return;
    }
    // Every raw form of each of the query's characters.
    std::vector<std::vector<std::string>> forms =
        FEncoding == TextEncoding::Utf8
            ? utf8fold::Forms(utf8fold::TableFor(FOptions), FCodes, kMostForms)
            : cp932fold::Forms(cp932fold::TableFor(FOptions), FCodes, kMostForms);
    FExact = FExact && ExactInUtf8(forms);
    if (FExact) {
        FForms.push_back({FBytes});
        return;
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

bool CellMatcher::ExactInUtf8(const std::vector<std::vector<std::string>>& forms) const {
    // A cell holds the query byte for byte exactly where it holds its characters when
    // each of them has one spelling, the query's own, and no mark in the cell can join
    // its last character or its first (a mark itself) to a kana before it.
    std::string spelled;
    for (const std::vector<std::string>& f : forms) {
        if (f.size() != 1)
            return false;
        spelled += f[0];
    }
    const utf8fold::Table& table = utf8fold::TableFor(FOptions);
    return spelled == FBytes && !utf8fold::TakesMark(table, FCodes.back()) &&
           FCodes.front() != utf8fold::kCombiningVoiced &&
           FCodes.front() != utf8fold::kCombiningSemiVoiced;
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
    if (FExact)
        return MatchesExact(cell);
    if (!FForms.empty() && !HasCandidate(cell))
        return false;
    return MatchesFolded(cell);
}

bool CellMatcher::MatchesExact(std::string_view cell) const {
    const bool utf8 = FEncoding == TextEncoding::Utf8;
    for (size_t pos = FindBytes(cell, FBytes, 0); pos != std::string_view::npos;
         pos = FindBytes(cell, FBytes, pos + 1)) {
        if (utf8 ? utf8fold::StartsChar(cell, pos) : cp932fold::StartsChar(cell, pos))
            return true;
    }
    return false;
}

bool CellMatcher::MatchesFolded(std::string_view cell) const {
    if (FEncoding == TextEncoding::Utf8)
        return FoldedHolds(utf8fold::TableFor(FOptions), cell, FCodes, FAsciiQuery);
    return FoldedHolds(cp932fold::TableFor(FOptions), cell, FCodes, FAsciiQuery);
}
