#pragma once
// Word-wrapped cell text as the classic word-breaking text call draws it: no margin,
// lines broken between words and around every double-byte character, hard breaks at
// CR LF, LF and CR, '&' taken as a mnemonic prefix, everything clipped to the box.

#include <QString>
#include <vector>

class QFontMetrics;
class QPainter;
class QRect;

// One laid-out line: the characters drawn, and the positions in it of those drawn
// underlined (each came after a single '&').
struct WordBreakLine {
    QString text;
    std::vector<int> underlined;
};

// Lays text out into lines no wider than width where words allow; a word wider than the
// box keeps its own line and runs past the edge. Stops after maxLines lines when that is
// not negative.
std::vector<WordBreakLine> WordBreakLines(const QFontMetrics& metrics, int width,
                                          const QString& text, int maxLines = -1);

// Draws text from the top-left corner of rect in the painter's font and pen.
void DrawTextWordBreak(QPainter& painter, const QRect& rect, const QString& text);
