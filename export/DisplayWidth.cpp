#include "export/DisplayWidth.h"

#include <QChar>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace displaywidth {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Characters two columns wide beyond the common run of kana and kanji that
// CodePointColumns takes first: the East Asian Wide and Fullwidth blocks, and the
// emoji shown as pictures by default. Sorted, not overlapping.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x3247},   {0x3250, 0x4DBF},   {0x4E00, 0xA4CF},   {0xA960, 0xA97F},
    {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},
    {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4}, {0x16FF0, 0x16FF1},
    {0x17000, 0x18CFF}, {0x18D00, 0x18D08}, {0x1AFF0, 0x1B2FF}, {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F2FF},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC},
    {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

bool IsWide(char32_t c) {
    const Range* end = std::end(kWide);
    const Range* r = std::upper_bound(std::begin(kWide), end, c,
                                      [](char32_t v, const Range& x) { return v < x.first; });
    return r != std::begin(kWide) && c <= (r - 1)->last;
}

// Marks drawn onto the character before them, and characters that show nothing.
bool IsZeroWidth(char32_t c) {
    if (c >= 0x1160 && c <= 0x11FF)
        return true; // Hangul vowels and finals joined to the syllable before them
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

} // namespace

int CodePointColumns(char32_t c) {
    // Below the combining marks every character takes a column, as every byte of
    // ASCII does in the count of Utf8Columns.
    if (c < 0x300)
        return 1;
    // Kana and the kanji of everyday text, but for the combining voiced marks.
    if (c >= 0x3041 && c <= 0x9FFF && c != 0x3099 && c != 0x309A && !(c >= 0x3248 && c <= 0x324F) &&
        !(c >= 0x4DC0 && c <= 0x4DFF))
        return 2;
    if (IsZeroWidth(c))
        return 0;
    return IsWide(c) ? 2 : 1;
}

size_t Utf8Columns(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t columns = 0;
    size_t i = 0;
    while (i < n) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            columns += 8;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned b = p[i];
        if (b < 0x80) {
            ++columns;
            ++i;
            continue;
        }
        const size_t left = n - i;
        char32_t c = 0;
        size_t length = 0;
        if (b >= 0xC2 && b <= 0xDF && left >= 2 && (p[i + 1] & 0xC0) == 0x80) {
            c = (b & 0x1F) << 6 | (p[i + 1] & 0x3F);
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF && left >= 3 && p[i + 1] >= (b == 0xE0 ? 0xA0 : 0x80) &&
                   p[i + 1] <= (b == 0xED ? 0x9F : 0xBF) && (p[i + 2] & 0xC0) == 0x80) {
            c = (b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
            length = 3;
        } else if (b >= 0xF0 && b <= 0xF4 && left >= 4 && p[i + 1] >= (b == 0xF0 ? 0x90 : 0x80) &&
                   p[i + 1] <= (b == 0xF4 ? 0x8F : 0xBF) && (p[i + 2] & 0xC0) == 0x80 &&
                   (p[i + 3] & 0xC0) == 0x80) {
            c = (b & 0x07) << 18 | (p[i + 1] & 0x3F) << 12 | (p[i + 2] & 0x3F) << 6 |
                (p[i + 3] & 0x3F);
            length = 4;
        }
        if (length == 0) {
            // A byte that starts no character: one replacement mark.
            ++columns;
            ++i;
            continue;
        }
        columns += static_cast<size_t>(CodePointColumns(c));
        i += length;
    }
    return columns;
}

} // namespace displaywidth
