#pragma once
// Folding Shift-JIS (CP932) cells for the find: every character of the code page read as
// its canonical code under one set of options (a single byte at its value, a double-byte
// character as lead << 8 | second), from a table built once from the code page's own
// converter. The matcher steps through cells with FoldAt.

#include "find/CharFolding.h"
#include "platform/text/Cp932.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cp932fold {

constexpr uint16_t kNoCode = 0xFFFF;
constexpr unsigned char kVoicedMark = 0xDE;     // ﾞ
constexpr unsigned char kSemiVoicedMark = 0xDF; // ﾟ
constexpr unsigned char kFirstHalfKana = 0xA1;
constexpr unsigned char kLastHalfKana = 0xDF;

struct Table {
    // Single bytes (a lone lead byte included) at their value, double-byte characters
    // at lead << 8 | second byte; kNoCode where no character is.
    std::vector<uint16_t> canon = std::vector<uint16_t>(0x10000, kNoCode);
    // A half-width kana followed by a separate half-width voiced or semi-voiced mark
    // reads as the full-width voiced kana; 0 where the pair makes no such kana.
    std::array<std::array<uint16_t, 2>, kLastHalfKana - kFirstHalfKana + 1> composed{};
    bool compose = false;
};

// The table for one set of options, built on first use.
const Table& TableFor(FindOptions options);

// The folded code of the character at i, and i moved past it.
inline uint32_t FoldAt(const Table& t, const unsigned char* p, size_t n, size_t& i) {
    const unsigned b = p[i];
    if (b < 0x80) {
        ++i;
        return t.canon[b];
    }
    if (cp932::IsLeadByte(static_cast<unsigned char>(b)) && i + 1 < n &&
        cp932::IsTrailByte(p[i + 1])) {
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

// The code of the character at i as it is, and i moved past it.
inline uint32_t CodeAt(const unsigned char* p, size_t n, size_t& i) {
    const unsigned b = p[i];
    if (cp932::IsLeadByte(static_cast<unsigned char>(b)) && i + 1 < n &&
        cp932::IsTrailByte(p[i + 1])) {
        i += 2;
        return b << 8 | p[i - 1];
    }
    ++i;
    return b;
}

// Whether pos starts a character of s as the screen reads it: the lead bytes right
// before pos pair up from the first of them; after an odd number of them, pos starts a
// character only if its byte cannot be a second byte.
inline bool StartsChar(std::string_view s, size_t pos) {
    size_t run = 0;
    while (pos > run && cp932::IsLeadByte(static_cast<unsigned char>(s[pos - run - 1])))
        ++run;
    return run % 2 == 0 || !cp932::IsTrailByte(static_cast<unsigned char>(s[pos]));
}

// Every byte sequence a cell may write each of codes as: forms[k] for codes[k], at most
// most + 1 of them (more tells that a scan for them is no use).
std::vector<std::vector<std::string>> Forms(const Table& t, const std::vector<uint32_t>& codes,
                                            size_t most);

} // namespace cp932fold
