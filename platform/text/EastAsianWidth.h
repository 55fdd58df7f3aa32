#pragma once
// What decides the columns a character takes: Unicode's East Asian width, whether it is
// one of the pictographs emoji sequences are built of (both from the tables
// tools/gen_east_asian_width.py writes out of the Unicode Character Database,
// EastAsianWidthData.inc), and whether it shows at all.

#include <cstdint>

enum class EastAsianWidth : uint8_t {
    Narrow,    // N, Na and H
    Ambiguous, // A: wide in a Japanese font, narrow in a Western one
    Wide,      // W and F
};

namespace eastasian {

EastAsianWidth WidthOf(char32_t c);

// Extended_Pictographic: a character an emoji sequence joins with a zero-width joiner
// or a skin-tone modifier.
bool IsPictographic(char32_t c);

// Combining marks and invisible format characters. The soft hyphen shows where a line
// breaks at it, so it is not among them.
bool IsZeroWidth(char32_t c);

} // namespace eastasian
