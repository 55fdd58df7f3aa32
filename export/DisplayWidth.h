#pragma once
// How many columns a text takes on a fixed-width screen (a terminal, a text editor in a
// Japanese monospace font), which the plain export pads its Log column by. In Shift-JIS
// that is the byte count: a double-byte character shows two columns wide, a single byte
// (half-width katakana included) one. In UTF-8 it is counted by characters: East Asian
// wide and full-width characters and emoji two, combining and other zero-width marks
// none, every other character one (as does a byte that starts no character, shown as
// one replacement mark).

#include "platform/text/TextEncoding.h"

#include <cstddef>
#include <string_view>

namespace displaywidth {

// Columns of one code point: 0, 1 or 2.
int CodePointColumns(char32_t c);

// Columns of UTF-8 bytes.
size_t Utf8Columns(std::string_view bytes);

// Columns of bytes in the log's encoding.
inline size_t Columns(std::string_view bytes, TextEncoding encoding) {
    return encoding == TextEncoding::Utf8 ? Utf8Columns(bytes) : bytes.size();
}

} // namespace displaywidth
