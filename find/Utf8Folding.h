#pragma once
// Folding UTF-8 cells for the find: every character read as its code point after the
// folds of CharFolding, from a table over the Basic Multilingual Plane built once per
// set of options (beyond it only letter case folds, and rarely matters). The matcher
// steps through cells with FoldAt, as through Shift-JIS cells.
//
// Whatever the options, a UTF-8 log reads alike what a Shift-JIS log holds as one
// character: the two Unicode forms of its seven doubled characters (a converted log's
// 〜 U+FF5E and a typed 〜 U+301C), and a kana written with a combining voiced or
// semi-voiced mark (as files from a Mac hold them) and the kana itself. So with both
// distinctions on, a query is compared byte for byte only where no character of it
// has another spelling.
//
// A byte that starts no well-formed character (a stray continuation byte, a sequence cut
// short, an overlong form or a surrogate) is a character of its own with a code no text
// can have, so it matches nothing and the character after it is read whole.

#include "find/CharFolding.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace utf8fold {

// Codes from here on are bytes that start no character: kInvalid + the byte.
constexpr uint32_t kInvalid = 0x110000;
constexpr char16_t kFirstHalfKana = 0xFF61;
constexpr char16_t kLastHalfKana = 0xFF9D;
// The half-width voiced mark; the semi-voiced one follows it.
constexpr char16_t kHalfVoicedMark = 0xFF9E;
// Kana that may take a combining voiced (U+3099) or semi-voiced (U+309A) mark.
constexpr char16_t kFirstKana = 0x3041;
constexpr char16_t kLastKana = 0x30FF;
constexpr char16_t kCombiningVoiced = 0x3099;
constexpr char16_t kCombiningSemiVoiced = 0x309A;

struct Table {
    // The folded code point of every code point below 0x10000.
    std::vector<uint16_t> canon = std::vector<uint16_t>(0x10000);
    // A half-width kana followed by a separate half-width voiced or semi-voiced mark
    // (U+FF9E, U+FF9F) reads as the full-width voiced kana; 0 where the pair makes none.
    std::array<std::array<uint16_t, 2>, kLastHalfKana - kFirstHalfKana + 1> composed{};
    bool compose = false;
    // A kana followed by a combining voiced or semi-voiced mark reads as the voiced
    // kana; 0 where the pair makes none.
    std::array<std::array<uint16_t, 2>, kLastKana - kFirstKana + 1> withMark{};
    bool foldCase = false;
};

// The table for one set of options, built on first use.
const Table& TableFor(FindOptions options);

// The lower case of a code point beyond the Basic Multilingual Plane.
uint32_t LowerBeyond(uint32_t c);

// The code point of the well-formed character at i, and i moved past it; for a byte
// that starts none, kInvalid + the byte, and i moved past that byte alone.
inline uint32_t CodeAt(const unsigned char* p, size_t n, size_t& i) {
    const unsigned b = p[i];
    if (b < 0x80) {
        ++i;
        return b;
    }
    const size_t left = n - i;
    if (b >= 0xC2 && b <= 0xDF) {
        if (left >= 2 && (p[i + 1] & 0xC0) == 0x80) {
            i += 2;
            return (b & 0x1F) << 6 | (p[i - 1] & 0x3F);
        }
    } else if (b >= 0xE0 && b <= 0xEF) {
        // E0 takes A0 and up (no overlong forms), ED up to 9F (no surrogates).
        const unsigned low = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = b == 0xED ? 0x9F : 0xBF;
        if (left >= 3 && p[i + 1] >= low && p[i + 1] <= high && (p[i + 2] & 0xC0) == 0x80) {
            i += 3;
            return (b & 0x0F) << 12 | (p[i - 2] & 0x3F) << 6 | (p[i - 1] & 0x3F);
        }
    } else if (b >= 0xF0 && b <= 0xF4) {
        // F0 takes 90 and up (no overlong forms), F4 up to 8F (nothing beyond U+10FFFF).
        const unsigned low = b == 0xF0 ? 0x90 : 0x80;
        const unsigned high = b == 0xF4 ? 0x8F : 0xBF;
        if (left >= 4 && p[i + 1] >= low && p[i + 1] <= high && (p[i + 2] & 0xC0) == 0x80 &&
            (p[i + 3] & 0xC0) == 0x80) {
            i += 4;
            return (b & 0x07) << 18 | (p[i - 3] & 0x3F) << 12 | (p[i - 2] & 0x3F) << 6 |
                   (p[i - 1] & 0x3F);
        }
    }
    ++i;
    return kInvalid + b;
}

// The folded code of the character at i, and i moved past it.
inline uint32_t FoldAt(const Table& t, const unsigned char* p, size_t n, size_t& i) {
    if (p[i] < 0x80)
        return t.canon[p[i++]];
    const uint32_t c = CodeAt(p, n, i);
    if (c < 0x10000) {
        // The combining marks are E3 82 99 and E3 82 9A.
        if (c >= kFirstKana && c <= kLastKana && n - i >= 3 && p[i] == 0xE3 && p[i + 1] == 0x82 &&
            (p[i + 2] == 0x99 || p[i + 2] == 0x9A)) {
            if (const uint16_t composed = t.withMark[c - kFirstKana][p[i + 2] - 0x99]) {
                i += 3;
                return composed;
            }
        }
        // The half-width voiced marks are EF BE 9E and EF BE 9F.
        if (t.compose && c >= kFirstHalfKana && c <= kLastHalfKana && n - i >= 3 && p[i] == 0xEF &&
            p[i + 1] == 0xBE && (p[i + 2] == 0x9E || p[i + 2] == 0x9F)) {
            if (const uint16_t composed = t.composed[c - kFirstHalfKana][p[i + 2] - 0x9E]) {
                i += 3;
                return composed;
            }
        }
        return t.canon[c];
    }
    return t.foldCase && c < kInvalid ? LowerBeyond(c) : c;
}

// Whether pos starts a character: a found query, itself well-formed, starts at a byte
// that is no continuation byte, and the characters before it end there.
inline bool StartsChar(std::string_view s, size_t pos) {
    return (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

// Whether a mark after the character coded code may join it into another: a text that
// ends in it can't be looked for by its bytes alone.
inline bool TakesMark(const Table& t, uint32_t code) {
    if (code < kFirstKana || code > kLastKana)
        return false;
    const auto& marks = t.withMark[code - kFirstKana];
    return marks[0] != 0 || marks[1] != 0;
}

// Every byte sequence a cell may write each of codes as: forms[k] for codes[k], at most
// most + 1 of them (more tells that a scan for them is no use).
std::vector<std::vector<std::string>> Forms(const Table& t, const std::vector<uint32_t>& codes,
                                            size_t most);

// The UTF-8 bytes of a code point.
void Append(std::string& out, uint32_t c);

} // namespace utf8fold
