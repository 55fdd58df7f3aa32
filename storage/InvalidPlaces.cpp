#include "storage/InvalidPlaces.h"

#include "platform/text/Cp932.h"
#include "platform/text/Utf8.h"
#include "platform/text/Utf8Check.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace invalidplaces {

namespace {

constexpr size_t npos = std::string_view::npos;

bool PlaceAt(const unsigned char* p, size_t n, size_t i) {
    return cp932::IsLeadByte(p[i]) && (i + 1 == n || !cp932::IsTrailByte(p[i + 1]));
}

#if defined(__SSE2__)
// Bytes of x in lo..lo+span (unsigned).
inline __m128i InRange(__m128i x, unsigned char lo, unsigned char span) {
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(span))), d);
}
#endif

} // namespace

size_t NextCp932(std::string_view text, size_t from, size_t to) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = from;
#if defined(__SSE2__)
    // A lead byte with a byte that can't follow it: sixteen pairs at a time. Most such
    // pairs in valid text are a character's second byte before a comma or a line end,
    // which only the count of lead bytes before it tells apart.
    for (; i < to && i + 17 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(x) == 0)
            continue;
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        const __m128i lead =
            _mm_or_si128(InRange(x, 0x81, 0x9F - 0x81), InRange(x, 0xE0, 0xFC - 0xE0));
        const __m128i notTrail = _mm_or_si128(
            _mm_or_si128(InRange(y, 0x00, 0x3F), _mm_cmpeq_epi8(y, _mm_set1_epi8(0x7F))),
            InRange(y, 0xFD, 0xFF - 0xFD));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(lead, notTrail)));
             mask != 0; mask &= mask - 1) {
            const size_t k = i + static_cast<size_t>(__builtin_ctz(mask));
            if (k >= to)
                return npos;
            if (cp932::AtCharStart(text, from, k))
                return k;
        }
    }
#endif
    for (; i < to; ++i) {
        if (PlaceAt(p, n, i) && cp932::AtCharStart(text, from, i))
            return i;
    }
    return npos;
}

size_t NextUtf8(std::string_view text, size_t from, size_t to) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t i = from;
    while (i < to) {
        // ASCII eight bytes at a time.
        uint64_t word;
        if (i + 8 <= to && (std::memcpy(&word, p + i, 8), (word & 0x8080808080808080ull) == 0)) {
            i += 8;
            continue;
        }
        const size_t length = utf8::SequenceLength(text, i);
        if (length == 0)
            return i;
        i += length;
    }
    return npos;
}

size_t Utf8PlaceLength(std::string_view text, size_t at) {
    // The ranges a lead byte allows its second byte, as utf8::SequenceLength has them.
    const auto b = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 1;
    }
    size_t taken = 1;
    while (taken < length && at + taken < text.size()) {
        const auto c = static_cast<unsigned char>(text[at + taken]);
        if (taken == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80)
            break;
        ++taken;
    }
    return taken;
}

void CountCp932(std::string_view file, size_t from, size_t to, Tally& tally) {
    for (size_t at = NextCp932(file, from, to); at != npos; at = NextCp932(file, at + 1, to))
        tally.Note(at);
}

void CountUtf8(std::string_view file, size_t from, Tally& tally) {
    for (size_t at = NextUtf8(file, from, file.size()); at != npos;
         at = NextUtf8(file, at + Utf8PlaceLength(file, at), file.size()))
        tally.Note(at);
}

void WeighOtherEncoding(std::string_view file, std::optional<bool> utf8Valid,
                        InvalidBytes& invalid) {
    if (!invalid.Any())
        return;
    if (invalid.readAs == TextEncoding::Utf8) {
        invalid.validInOther = NextCp932(file, 0, file.size()) == npos;
        return;
    }
    if (utf8Valid ? *utf8Valid : utf8check::Check(file).valid) {
        invalid.validInOther = true;
        return;
    }
    // A head of UTF-8 is worth telling only where the Shift-JIS reading found it wrong;
    // a few Shift-JIS characters that happen to be UTF-8 as well are not.
    const size_t utf8Stop = NextUtf8(file, 0, file.size());
    if (NextCp932(file, 0, utf8Stop) != npos)
        invalid.utf8Until = LineCounter{file}.LineAt(utf8Stop);
}

} // namespace invalidplaces
