#pragma once
// What the grid's cells and its editor answer alike about their one line of text.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

namespace accessibletext {

// The box of the character at offset on a line of text in font whose top left stands at
// lineTopLeft (screen coordinates); empty outside the text.
QRect CharacterRect(const QString& text, int offset, const QFont& font, QPoint lineTopLeft);

// The text carries no attributes: one plain run over all of it.
QString PlainRun(int characterCount, int* startOffset, int* endOffset);

} // namespace accessibletext
