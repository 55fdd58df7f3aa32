#include "platform/DrawText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <algorithm>

namespace {

// A character the code page stores in two bytes: the classic call lets a line break
// before and after each of these, so Japanese text without blanks still wraps.
// Half-width katakana are single bytes and join words like letters.
bool IsDoubleByte(QChar c) {
    const char16_t u = c.unicode();
    return u >= 0x80 && !(u >= 0xFF61 && u <= 0xFF9F);
}

bool IsBreakBlank(QChar c) {
    return c == QLatin1Char(' ');
}

// Resolves the mnemonic prefixes of one hard line.
void StripPrefixes(QStringView source, QString& shown, std::vector<int>& underlined) {
    shown.clear();
    underlined.clear();
    shown.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source[i];
        if (c != QLatin1Char('&')) {
            shown.append(c);
            continue;
        }
        if (i + 1 >= source.size())
            break; // a trailing lone '&' draws nothing
        ++i;
        if (source[i] != QLatin1Char('&'))
            underlined.push_back(static_cast<int>(shown.size()));
        shown.append(source[i]);
    }
}

// Breaks one hard line (no CR or LF in it) into output lines.
void BreakHardLine(const QFontMetrics& metrics, int width, QStringView source,
                   std::vector<WordBreakLine>& out, int maxLines) {
    QString shown;
    std::vector<int> underlined;
    StripPrefixes(source, shown, underlined);

    auto addLine = [&](qsizetype begin, qsizetype end) {
        WordBreakLine line;
        line.text = shown.mid(begin, end - begin);
        for (int u : underlined) {
            if (u >= begin && u < end)
                line.underlined.push_back(static_cast<int>(u - begin));
        }
        out.push_back(std::move(line));
    };
    auto full = [&] { return maxLines >= 0 && static_cast<int>(out.size()) >= maxLines; };

    const qsizetype n = shown.size();
    qsizetype lineBegin = 0;
    qsizetype lineEnd = 0; // end of the last word placed on the line
    bool lineHasWord = false;
    qsizetype i = 0;
    while (i < n) {
        qsizetype wordBegin = i;
        while (wordBegin < n && IsBreakBlank(shown[wordBegin]))
            ++wordBegin;
        if (wordBegin >= n)
            break; // blanks at the end of a line draw nothing
        qsizetype wordEnd = wordBegin + 1;
        if (!IsDoubleByte(shown[wordBegin])) {
            while (wordEnd < n && !IsBreakBlank(shown[wordEnd]) && !IsDoubleByte(shown[wordEnd]))
                ++wordEnd;
        }
        // The line is measured whole, as it will be drawn. Blanks before the first word
        // of a hard line belong to it; blanks at a break are dropped.
        if (lineHasWord &&
            metrics.horizontalAdvance(shown.mid(lineBegin, wordEnd - lineBegin)) > width) {
            addLine(lineBegin, lineEnd);
            if (full())
                return;
            lineBegin = wordBegin;
        }
        lineEnd = wordEnd;
        lineHasWord = true;
        i = wordEnd;
    }
    addLine(lineBegin, lineEnd);
}

} // namespace

std::vector<WordBreakLine> WordBreakLines(const QFontMetrics& metrics, int width,
                                          const QString& text, int maxLines) {
    std::vector<WordBreakLine> out;
    if (maxLines == 0)
        return out;
    const qsizetype n = text.size();
    qsizetype begin = 0;
    for (;;) {
        qsizetype end = begin;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        BreakHardLine(metrics, width, QStringView(text).mid(begin, end - begin), out, maxLines);
        if (end >= n || (maxLines >= 0 && static_cast<int>(out.size()) >= maxLines))
            break;
        begin = end + ((text[end] == QLatin1Char('\r') && end + 1 < n &&
                        text[end + 1] == QLatin1Char('\n'))
                           ? 2
                           : 1);
    }
    return out;
}

void DrawTextWordBreak(QPainter& painter, const QRect& rect, const QString& text) {
    if (rect.isEmpty() || text.isEmpty())
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    const int lineHeight = std::max(1, metrics.height());
    // Only lines that start inside the box can show; the rest are not laid out.
    const int maxLines = (rect.height() + lineHeight - 1) / lineHeight;
    const std::vector<WordBreakLine> lines = WordBreakLines(metrics, rect.width(), text, maxLines);

    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    QPen underlinePen(painter.pen().color());
    underlinePen.setWidth(0);
    int top = rect.top();
    for (const WordBreakLine& line : lines) {
        const int baseline = top + metrics.ascent();
        painter.drawText(QPoint(rect.left(), baseline), line.text);
        if (!line.underlined.empty()) {
            const QPen textPen = painter.pen();
            painter.setPen(underlinePen);
            const int y = baseline + std::max(1, metrics.underlinePos());
            for (int u : line.underlined) {
                const int x = rect.left() + metrics.horizontalAdvance(line.text.left(u));
                const int w = metrics.horizontalAdvance(line.text.at(u));
                if (w > 0)
                    painter.drawLine(x, y, x + w - 1, y);
            }
            painter.setPen(textPen);
        }
        top += lineHeight;
    }
    painter.restore();
}
