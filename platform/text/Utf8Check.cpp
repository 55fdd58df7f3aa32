#include "platform/text/Utf8Check.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace utf8check {

namespace {

// The bytes a second byte may take after each lead byte; the third and fourth bytes of
// a sequence are always 80 to BF. E0 and F0 exclude the overlong forms, ED the
// surrogates, F4 what lies above U+10FFFF.
struct Lead {
    unsigned char length; // 0: not a lead byte
    unsigned char low;
    unsigned char high;
};

constexpr Lead LeadOf(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

struct LeadTable {
    Lead entries[256];
    constexpr LeadTable() : entries() {
        for (int b = 0; b < 256; ++b)
            entries[b] = LeadOf(static_cast<unsigned char>(b));
    }
};
constexpr LeadTable kLeads;

inline bool Continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Position of the first byte at or after i that is not ASCII, or n.
inline size_t SkipAscii(const unsigned char* p, size_t i, size_t n) {
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (const int mask = _mm_movemask_epi8(x))
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

} // namespace

size_t SequenceLength(std::string_view bytes, size_t pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (pos >= n)
        return 0;
    if (p[pos] < 0x80)
        return 1;
    const Lead lead = kLeads.entries[p[pos]];
    if (lead.length == 0 || n - pos < lead.length)
        return 0;
    if (p[pos + 1] < lead.low || p[pos + 1] > lead.high)
        return 0;
    for (size_t k = 2; k < lead.length; ++k) {
        if (!Continuation(p[pos + k]))
            return 0;
    }
    return lead.length;
}

Result Check(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    Result result;
    size_t i = 0;
    for (;;) {
        i = SkipAscii(p, i, n);
        if (i >= n)
            return result;
        // Japanese text is mostly characters of three bytes in a row: stay in this loop
        // while they last rather than going back to the ASCII scan each time.
        do {
            const Lead lead = kLeads.entries[p[i]];
            if (lead.length == 0 || n - i < lead.length || p[i + 1] < lead.low ||
                p[i + 1] > lead.high) {
                result.valid = false;
                return result;
            }
            if (lead.length >= 3 && !Continuation(p[i + 2])) {
                result.valid = false;
                return result;
            }
            if (lead.length == 4 && !Continuation(p[i + 3])) {
                result.valid = false;
                return result;
            }
            result.multiByte = true;
            i += lead.length;
        } while (i < n && p[i] >= 0x80);
    }
}

} // namespace utf8check
