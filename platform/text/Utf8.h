#pragma once
// Stepping through UTF-8 bytes by characters. A UTF-8 log's cells hold whatever its file
// held, so a byte that starts no well-formed sequence is a character of its own (shown
// as a replacement mark and kept as it is), and the bytes after it keep their meaning.

#include <cstddef>
#include <string_view>

namespace utf8 {

// Length of the well-formed sequence starting at pos (1 to 4), or 0 where none starts:
// a stray continuation byte, a lead byte not followed by its continuation bytes, an
// overlong form, a surrogate or a code point past U+10FFFF.
inline size_t SequenceLength(std::string_view s, size_t pos) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const unsigned char b = at(0);
    if (b < 0x80)
        return 1;
    size_t length = 0;
    // The second byte's range depends on the lead byte; the later ones are 80..BF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0; // shorter forms are overlong
        else if (b == 0xED)
            high = 0x9F; // the surrogates D800..DFFF
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (s.size() - pos < length || at(1) < low || at(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if ((at(i) & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// Length in bytes of the character at pos as it is decoded: a byte that starts no
// well-formed sequence is one character.
inline size_t CharLength(std::string_view s, size_t pos) {
    const size_t length = SequenceLength(s, pos);
    return length ? length : 1;
}

// The code point of the well-formed sequence of length bytes at pos.
inline char32_t Decode(std::string_view s, size_t pos, size_t length) {
    const auto at = [&](size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(s[pos + i]));
    };
    switch (length) {
    case 1:
        return at(0);
    case 2:
        return ((at(0) & 0x1F) << 6) | (at(1) & 0x3F);
    case 3:
        return ((at(0) & 0x0F) << 12) | ((at(1) & 0x3F) << 6) | (at(2) & 0x3F);
    default:
        return ((at(0) & 0x07) << 18) | ((at(1) & 0x3F) << 12) | ((at(2) & 0x3F) << 6) |
               (at(3) & 0x3F);
    }
}

} // namespace utf8
