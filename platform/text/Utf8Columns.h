#pragma once
// The columns a UTF-8 text takes in a plain-text file shown in a Japanese font, as the
// export lines texts up: East Asian width W, F and A two (a Japanese font draws ★, ♥ and
// — as wide as a kanji, as does a terminal set for Japanese), N, Na and H one, combining
// marks and other zero-width characters none; an emoji sequence (a skin tone, a
// zero-width joiner sequence, the emoji selector U+FE0F, a flag of two regional
// indicators) two, the one picture it shows as; a byte that starts no character one,
// the replacement mark it shows as.

#include <cstddef>
#include <string_view>

size_t Utf8Columns(std::string_view bytes);
