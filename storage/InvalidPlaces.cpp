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
constexpr size_t kWindow = 64;

// Bit i of lead: byte i of the window is a lead byte's value; of notTrail: it can't
// follow a lead byte.
struct WindowMasks {
    uint64_t lead = 0;
    uint64_t notTrail = 0;
};

#if defined(__SSE2__)
// Bytes of x in lo..lo+span (unsigned).
inline __m128i InRange(__m128i x, unsigned char lo, unsigned char span) {
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(span))), d);
}

inline WindowMasks MasksOf(const unsigned char* p) {
    WindowMasks m;
    for (size_t k = 0; k < kWindow; k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i lead =
            _mm_or_si128(InRange(x, 0x81, 0x9F - 0x81), InRange(x, 0xE0, 0xFC - 0xE0));
        // FD..FF and 00..3F in one range, moved three up; and 7F.
        const __m128i notTrail =
            _mm_or_si128(InRange(x, 0xFD, 0x42), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
        m.lead |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(lead))) << k;
        m.notTrail |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(notTrail)))
                      << k;
    }
    return m;
}
#else
inline WindowMasks MasksOf(const unsigned char* p) {
    WindowMasks m;
    for (size_t k = 0; k < kWindow; ++k) {
        m.lead |= static_cast<uint64_t>(cp932::IsLeadByte(p[k])) << k;
        m.notTrail |= static_cast<uint64_t>(!cp932::IsTrailByte(p[k])) << k;
    }
    return m;
}
#endif

// The bytes of a window that are the second byte of a character: a lead byte takes the
// byte after it, whatever it is, unless it is a second byte itself, so in a run of lead
// bytes every other one leads, from the first. A run starting on an odd bit, added to the
// lead bits, carries through its run and clears it; what is left flips the pattern of
// even bits for runs that start on odd bits. carry: the window's first byte is a second
// byte; on return, the next window's is.
inline uint64_t SecondBytes(uint64_t lead, uint64_t& carry) {
    constexpr uint64_t kEven = 0x5555555555555555ull;
    lead &= ~carry;
    const uint64_t followsLead = (lead << 1) | carry;
    const uint64_t oddStarts = lead & ~kEven & ~followsLead;
    uint64_t evenStarts;
    carry = __builtin_add_overflow(oddStarts, lead, &evenStarts) ? 1 : 0;
    return (kEven ^ (evenStarts << 1)) & followsLead;
}

// Calls place(at) for each place in [from, to), in order, while it returns true; from
// starts a character. Sixty-four bytes at a time, with no branch on what they hold but
// whether a lead byte's value is among them: a place is a lead byte whose second byte
// can't be one.
template <class Place>
void ForEachCp932(std::string_view text, size_t from, size_t to, Place&& place) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    // The first byte starts a character, so no place is ever found before from.
    uint64_t carry = 0;
    // Windows cover the bytes after the places looked for, so the byte at to as well;
    // past the end of the text, a NUL stands for the byte a last lead byte lacks.
    for (size_t base = from; base <= to && (base < n || carry != 0); base += kWindow) {
        WindowMasks m;
        if (base + kWindow <= n) {
            m = MasksOf(p + base);
        } else {
            unsigned char last[kWindow] = {};
            std::memcpy(last, p + base, n - base);
            m = MasksOf(last);
        }
        if (m.lead == 0 && carry == 0)
            continue;
        uint64_t places = SecondBytes(m.lead, carry) & m.notTrail;
        if (to - base < kWindow - 1)
            places &= (uint64_t{2} << (to - base)) - 1;
        for (; places != 0; places &= places - 1) {
            const size_t at = base + static_cast<size_t>(__builtin_ctzll(places)) - 1;
            if (!place(at))
                return;
        }
    }
}

// The first place in [from, to) of text, from a character start; npos when none.
size_t NextCp932(std::string_view text, size_t from, size_t to) {
    size_t first = npos;
    ForEachCp932(text, from, to, [&](size_t at) {
        first = at;
        return false;
    });
    return first;
}

// The first position in [from, to) of text where a byte begins no well-formed UTF-8
// character, from a character start; npos when there is none.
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

// How many bytes from at, where NextUtf8 found a place, a decoder replaces with one mark.
size_t Utf8PlaceLength(std::string_view text, size_t at) {
    // The bytes from at make a run as long as, followed by continuation bytes, they begin
    // a character; never as long as the character, or there would be no place at at.
    size_t taken = 1;
    for (size_t k = 2; k <= 3 && at + k <= text.size(); ++k) {
        char begun[4] = {'\x80', '\x80', '\x80', '\x80'};
        text.copy(begun, k, at);
        if (utf8::SequenceLength(std::string_view(begun, 4), 0) <= k)
            break;
        taken = k;
    }
    return taken;
}

} // namespace

void CountCp932(std::string_view file, size_t from, size_t to, Tally& tally) {
    ForEachCp932(file, from, to, [&](size_t at) {
        tally.Note(at);
        return true;
    });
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
