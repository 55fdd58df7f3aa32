#pragma once
// Fast searches for the ASCII delimiters of comma text in code-page bytes. Reading a
// million-line log steps through some sixty million bytes, so candidates are found
// sixteen bytes at a time and only then checked for being a character of their own
// rather than the second byte of a double-byte character.

#include "platform/text/Cp932.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cp932 {

namespace detail {

// Eight bytes read as one word put the first byte lowest.
static_assert(std::endian::native == std::endian::little);

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;
constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;

// The high bit of every byte of w that equals c, exactly (no carries between bytes).
constexpr uint64_t BytesEqual(uint64_t w, unsigned char c) {
    const uint64_t x = w ^ (kOnes * c);
    return ~(((x & kLow7) + kLow7) | x) & kHigh;
}

// The high bit of every byte of w that is at most 32, or a comma, or (withQuote) a
// double quote; for eight bytes at a time where a sixteen-byte step would run past the end.
template <bool withQuote> constexpr uint64_t BreakBytes(uint64_t w) {
    const uint64_t small = ~((w | kHigh) - kOnes * 33) & ~w & kHigh;
    uint64_t hit = small | BytesEqual(w, ',');
    if (withQuote)
        hit |= BytesEqual(w, '"');
    return hit;
}

} // namespace detail

// First position at or after from whose byte is at most 32, a comma, or (withQuote) a
// double quote, whether or not it starts a character; npos if none.
template <bool withQuote> size_t FindBreakByte(std::string_view s, size_t from) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = from;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(32);
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i quote = _mm_set1_epi8('"');
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, blank), x), _mm_cmpeq_epi8(x, comma));
        if (withQuote)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, quote));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    // Short texts and the rest of long ones: eight bytes at a time, the last of them
    // padded, so only the bytes of the text can count.
    while (i < n) {
        const size_t count = n - i < 8 ? n - i : 8;
        uint64_t word = 0;
        std::memcpy(&word, p + i, count);
        uint64_t hit = detail::BreakBytes<withQuote>(word);
        if (count < 8)
            hit &= (uint64_t{1} << (8 * count)) - 1;
        if (hit)
            return i + static_cast<size_t>(__builtin_ctzll(hit)) / 8;
        i += count;
    }
    return std::string_view::npos;
}

} // namespace cp932
