/*
 * Finds a character's box by measuring the text before it, and reports a text as one run without
 * attributes.
 */
#include "platform/accessibility/AccessibleText.h"

#include <QFontMetrics>

namespace accessibletext {

QRect CharacterRect(const QString& text, int offset, const QFont& font, QPoint lineTopLeft) {
    if (offset < 0 || offset >= text.size())
        return QRect();
    const QFontMetrics metrics(font);
    // For offset 2 in "abc", x moves right by the width of "ab".
    return QRect(lineTopLeft.x() + metrics.horizontalAdvance(text.left(offset)), lineTopLeft.y(),
                 metrics.horizontalAdvance(text.at(offset)), metrics.height());
}

QString PlainRun(int characterCount, int* startOffset, int* endOffset) {
    *startOffset = 0;
    *endOffset = characterCount;
    return QString();
}

} // namespace accessibletext
