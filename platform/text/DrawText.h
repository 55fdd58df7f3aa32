#pragma once
// Word-wrapped cell text as the classic word-breaking text call draws it: no margin,
// lines broken between words and around every double-byte character, hard breaks at
// CR LF, LF and CR, everything clipped to the box. Every character is drawn as it is,
// '&' included: a cell holds the user's text, not a menu caption with a mnemonic.
// A character is never parted: a line breaks between whole characters (a surrogate pair,
// a letter with its combining marks), whatever the log's encoding.

#include "platform/text/TextEncoding.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <string_view>

class QFontMetrics;
class QPainter;
class QRect;

// Lays text out into lines no wider than width where words allow; a word wider than the
// box keeps its own line and runs past the edge. Stops after maxLines lines when that is
// not negative. The text's encoding decides where words end: in a Shift-JIS log around
// every double-byte character, in a UTF-8 log around every wide character (kanji, kana,
// emoji), while the letters of other scripts make words.
QStringList WordBreakLines(const QFontMetrics& metrics, int width, const QString& text,
                           int maxLines = -1, TextEncoding encoding = TextEncoding::Cp932);

// Draws text from the top-left corner of rect in the painter's font and pen.
void DrawTextWordBreak(QPainter& painter, const QRect& rect, const QString& text,
                       TextEncoding encoding = TextEncoding::Cp932);

// The same for a cell's bytes in the log's encoding, which are decoded only as far as
// they can show in rect: a cell of any length costs what its box holds. Returns the
// number of bytes decoded. Words and runs of blanks are cut where they already overflow
// the box, and the bytes looked at are bounded too: a single run longer than a quarter
// of a megabyte ends what is drawn.
size_t DrawBytesWordBreak(QPainter& painter, const QRect& rect, std::string_view bytes,
                          TextEncoding encoding);

// The start of bytes that one line width pixels wide can show when every character is
// at least a pixel wide: at most width + 1 whole characters of the encoding.
std::string_view LinePrefix(std::string_view bytes, int width, TextEncoding encoding);
