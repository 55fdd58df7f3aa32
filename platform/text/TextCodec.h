#pragma once
// Where a log's bytes meet Unicode. Cells, lines and exported lines hold bytes of the
// log's encoding (Shift-JIS or UTF-8); everything that shows them, edits them, reads
// them to a screen reader, puts them on the clipboard or lines them up in columns goes
// through here with that encoding, so a UTF-8 log works at every edge as a Shift-JIS
// one does. The program's own texts (messages, captions) are not cell text and stay in
// cp932::.

#include "platform/text/TextEncoding.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace textcodec {

// Bytes to text. A byte that is no character of the encoding (or a Shift-JIS pair that
// maps to none) shows as U+FFFD; the bytes themselves are left to the caller, so a cell
// keeps them until its text is edited.
QString ToUnicode(std::string_view bytes, TextEncoding encoding);

// Text to bytes; std::nullopt when a character has no place in the encoding: in
// Shift-JIS anything outside the code page, in UTF-8 only a lone surrogate.
std::optional<std::string> FromUnicode(const QString& text, TextEncoding encoding);

// The characters of text the encoding holds, in their order; each one it can't hold is
// added to leftOut.
QString Storable(const QString& text, TextEncoding encoding, QStringList& leftOut);

// Bytes of one encoding as the same text in another; a character the other can't hold
// becomes '?'. The program's own texts that become cell text (stamps formatted under the
// regional settings, the header row) are Shift-JIS, and go into a UTF-8 log this way;
// a stamp from a UTF-8 log comes to the Shift-JIS date parser the other way.
std::string Recode(std::string_view bytes, TextEncoding from, TextEncoding to);

// Length in bytes of the character starting at pos as ToUnicode reads it: a byte that
// starts no character is one. pos must lie inside bytes.
size_t CharLength(std::string_view bytes, size_t pos, TextEncoding encoding);

// Columns one character takes on screen in the program's Japanese font, as a terminal
// counts them: 2 for wide and full-width characters (kanji, kana, full-width forms,
// emoji) and for every character Shift-JIS stores in two bytes (α, ○, ①: full width in
// a Japanese font), 0 for combining marks and invisible format characters, 1 for the
// rest, half-width katakana among them.
int CharColumns(char32_t c);

// Columns the text takes in a plain-text file shown in a Japanese font, for lining texts
// up in columns: in Shift-JIS its bytes (a double-byte character is two columns, a
// single byte one); in UTF-8 as Utf8Columns counts them (East Asian width, an emoji
// sequence two). A text the two encodings both hold takes as many columns in either.
size_t DisplayColumns(std::string_view bytes, TextEncoding encoding);

} // namespace textcodec
