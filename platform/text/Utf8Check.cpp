#include "platform/text/Utf8Check.h"

#include "platform/text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define QUILL_UTF8_AVX2 1
#endif

namespace utf8check {

namespace {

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

Result CheckByCharacters(std::string_view bytes) {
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
            const size_t length = utf8::SequenceLength(bytes, i);
            if (length == 0)
                return Result{false, false};
            result.multiByte = true;
            i += length;
        } while (i < n && p[i] >= 0x80);
    }
}

#if defined(QUILL_UTF8_AVX2)

// Thirty-two bytes at a time, by looking up what each pair of neighbouring bytes may be
// (the method of Keiser and Lemire, 2021). Each table sets one bit for each kind of fault
// a byte's half can take part in; a fault is there when all three halves agree on a bit.
namespace avx2 {

constexpr uint8_t kTooShort = 1 << 0;     // a lead byte, then no continuation
constexpr uint8_t kTooLong = 1 << 1;      // ASCII, then a continuation
constexpr uint8_t kOverlong3 = 1 << 2;    // E0 80..9F
constexpr uint8_t kTooLarge = 1 << 3;     // F4 90..BF, F5 and above
constexpr uint8_t kSurrogate = 1 << 4;    // ED A0..BF
constexpr uint8_t kOverlong2 = 1 << 5;    // C0, C1
constexpr uint8_t kTooLarge1000 = 1 << 6; // F5..FF 80..8F
constexpr uint8_t kOverlong4 = 1 << 6;    // F0 80..8F
constexpr uint8_t kTwoConts = 1 << 7;     // a continuation after a continuation
constexpr uint8_t kCarry = kTooShort | kTooLong | kTwoConts;

__attribute__((target("avx2"))) inline __m256i Table(const uint8_t (&t)[16]) {
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    return _mm256_broadcastsi128_si256(half);
}

constexpr uint8_t kFirstHigh[16] = {kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTooLong,
                                    kTwoConts,
                                    kTwoConts,
                                    kTwoConts,
                                    kTwoConts,
                                    kTooShort | kOverlong2,
                                    kTooShort,
                                    kTooShort | kOverlong3 | kSurrogate,
                                    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4};
constexpr uint8_t kFirstLow[16] = {kCarry | kOverlong3 | kOverlong2 | kOverlong4,
                                   kCarry | kOverlong2,
                                   kCarry,
                                   kCarry,
                                   kCarry | kTooLarge,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
                                   kCarry | kTooLarge | kTooLarge1000,
                                   kCarry | kTooLarge | kTooLarge1000};
constexpr uint8_t kSecondHigh[16] = {kTooShort,
                                     kTooShort,
                                     kTooShort,
                                     kTooShort,
                                     kTooShort,
                                     kTooShort,
                                     kTooShort,
                                     kTooShort,
                                     kTooLong | kOverlong2 | kTwoConts | kOverlong3 |
                                         kTooLarge1000 | kOverlong4,
                                     kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
                                     kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                                     kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
                                     kTooShort,
                                     kTooShort,
                                     kTooShort,
                                     kTooShort};

struct State {
    __m256i previous;   // the block before
    __m256i incomplete; // its last bytes, where they begin a sequence that did not end
    __m256i error;
};

// The bytes of input moved n places later, the block before filling in.
template <int n>
__attribute__((target("avx2"))) inline __m256i Earlier(__m256i input, __m256i previous) {
    const __m256i joined = _mm256_permute2x128_si256(previous, input, 0x21);
    return _mm256_alignr_epi8(input, joined, 16 - n);
}

__attribute__((target("avx2"))) inline __m256i HighNibbles(__m256i x) {
    return _mm256_and_si256(_mm256_srli_epi16(x, 4), _mm256_set1_epi8(0x0F));
}

__attribute__((target("avx2"))) inline void Block(State& s, __m256i input) {
    if (_mm256_movemask_epi8(input) == 0) {
        // ASCII: only a sequence left open by the block before can be at fault.
        s.error = _mm256_or_si256(s.error, s.incomplete);
        s.incomplete = _mm256_setzero_si256();
        s.previous = input;
        return;
    }
    const __m256i prev1 = Earlier<1>(input, s.previous);
    const __m256i firstHigh = _mm256_shuffle_epi8(Table(kFirstHigh), HighNibbles(prev1));
    const __m256i firstLow =
        _mm256_shuffle_epi8(Table(kFirstLow), _mm256_and_si256(prev1, _mm256_set1_epi8(0x0F)));
    const __m256i secondHigh = _mm256_shuffle_epi8(Table(kSecondHigh), HighNibbles(input));
    const __m256i special = _mm256_and_si256(_mm256_and_si256(firstHigh, firstLow), secondHigh);
    // Two and three places after a lead byte of three or four bytes, a continuation must
    // stand: that is the one case where two continuations in a row are right.
    const __m256i prev2 = Earlier<2>(input, s.previous);
    const __m256i prev3 = Earlier<3>(input, s.previous);
    const __m256i third = _mm256_subs_epu8(prev2, _mm256_set1_epi8(static_cast<char>(0xE0 - 1)));
    const __m256i fourth = _mm256_subs_epu8(prev3, _mm256_set1_epi8(static_cast<char>(0xF0 - 1)));
    const __m256i must = _mm256_cmpgt_epi8(_mm256_or_si256(third, fourth), _mm256_setzero_si256());
    const __m256i must80 = _mm256_and_si256(must, _mm256_set1_epi8(static_cast<char>(0x80)));
    s.error = _mm256_or_si256(s.error, _mm256_xor_si256(must80, special));
    // A lead byte among the last three that its sequence can't fit after.
    const __m256i limits =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                         static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    s.incomplete = _mm256_subs_epu8(input, limits);
    s.previous = input;
}

__attribute__((target("avx2"))) Result Check(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    State s{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
    __m256i high = _mm256_setzero_si256();
    Result result;
    size_t i = 0;
    // A Shift-JIS file fails within its first few characters: look now and then.
    constexpr size_t kLookEvery = 64 * 32;
    while (i + 32 <= n) {
        const size_t stop = std::min(n - (n - i) % 32, i + kLookEvery);
        for (; i < stop; i += 32) {
            const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
            high = _mm256_or_si256(high, input);
            Block(s, input);
        }
        if (!_mm256_testz_si256(s.error, s.error)) {
            result.valid = false;
            return result;
        }
    }
    // The last bytes, padded with NULs: a sequence they cut off shows as one too short.
    alignas(32) unsigned char last[32] = {};
    std::memcpy(last, p + i, n - i);
    const __m256i input = _mm256_load_si256(reinterpret_cast<const __m256i*>(last));
    high = _mm256_or_si256(high, input);
    Block(s, input);
    s.error = _mm256_or_si256(s.error, s.incomplete);
    result.valid = _mm256_testz_si256(s.error, s.error);
    result.multiByte = result.valid && _mm256_movemask_epi8(high) != 0;
    return result;
}

} // namespace avx2

#endif

} // namespace

Result Check(std::string_view bytes) {
#if defined(QUILL_UTF8_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return avx2::Check(bytes);
#endif
    return CheckByCharacters(bytes);
}

Result CheckForTesting(std::string_view bytes, bool wide) {
#if defined(QUILL_UTF8_AVX2)
    if (wide && __builtin_cpu_supports("avx2"))
        return avx2::Check(bytes);
#endif
    (void)wide;
    return CheckByCharacters(bytes);
}

} // namespace utf8check
