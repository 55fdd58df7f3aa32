#include "platform/text/DrawText.h"

#include "platform/text/Cp932.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <string>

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

// A byte that decodes to a character of a word: ASCII but the blank and the line breaks,
// and the half-width katakana. Every other byte starts a character that is a word of its
// own (a double-byte character or a replacement mark).
bool IsWordByte(unsigned char b) {
    return (b < 0x80 && b != ' ' && b != '\r' && b != '\n') || (b >= 0xA1 && b <= 0xDF);
}

// How far past the bytes it keeps the excerpt may look for the end of a long run.
constexpr size_t kSkipLimit = size_t{256} << 10;

// Breaks one hard line (no CR or LF in it) into output lines.
void BreakHardLine(const QFontMetrics& metrics, int width, QStringView line, QStringList& out,
                   int maxLines) {
    auto full = [&] { return maxLines >= 0 && out.size() >= maxLines; };
    const qsizetype n = line.size();
    qsizetype lineBegin = 0;
    qsizetype lineEnd = 0; // end of the last word placed on the line
    bool lineHasWord = false;
    qsizetype i = 0;
    while (i < n) {
        qsizetype wordBegin = i;
        while (wordBegin < n && IsBreakBlank(line[wordBegin]))
            ++wordBegin;
        if (wordBegin >= n)
            break; // blanks at the end of a line draw nothing
        qsizetype wordEnd = wordBegin + 1;
        if (!IsDoubleByte(line[wordBegin])) {
            while (wordEnd < n && !IsBreakBlank(line[wordEnd]) && !IsDoubleByte(line[wordEnd]))
                ++wordEnd;
        }
        // The line is measured whole, as it will be drawn. Blanks before the first word
        // of a hard line belong to it; blanks at a break are dropped.
        if (lineHasWord && metrics.horizontalAdvance(
                               line.mid(lineBegin, wordEnd - lineBegin).toString()) > width) {
            out << line.mid(lineBegin, lineEnd - lineBegin).toString();
            if (full())
                return;
            lineBegin = wordBegin;
        }
        lineEnd = wordEnd;
        lineHasWord = true;
        i = wordEnd;
    }
    out << line.mid(lineBegin, lineEnd - lineBegin).toString();
}

// Only lines that start inside the box can show.
int LinesShown(const QFontMetrics& metrics, const QRect& rect) {
    const int lineHeight = std::max(1, metrics.height());
    return (rect.height() + lineHeight - 1) / lineHeight;
}

// The part of bytes that lays out into the same first maxLines lines as the whole in a
// box width pixels wide, every character at least a pixel wide: words and runs of blanks
// are cut to width + 1 characters, which already overflow the box, and nothing after
// maxLines hard line breaks is kept. A run that goes on past the bytes it may look at
// ends the part.
std::string WordBreakExcerpt(std::string_view bytes, int width, int maxLines) {
    std::string out;
    if (maxLines <= 0)
        return out;
    const size_t runLimit = static_cast<size_t>(std::max(width, 0)) + 1;
    // A line holds the words and blanks that fit, or one word that overflows; then come
    // the blanks dropped at its break. A character takes at most two bytes.
    const size_t keepLimit = static_cast<size_t>(maxLines) * (3 * runLimit + 4) * 2;
    const size_t lookEnd = std::min(bytes.size(), keepLimit + kSkipLimit);
    int breaks = 0;
    size_t i = 0;
    while (i < lookEnd && out.size() < keepLimit) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n') {
            const size_t len = b == '\r' && i + 1 < lookEnd && bytes[i + 1] == '\n' ? 2 : 1;
            out.append(bytes.substr(i, len));
            i += len;
            // Each hard line takes at least a line of the box.
            if (++breaks >= maxLines)
                break;
            continue;
        }
        if (b == ' ' || IsWordByte(b)) {
            size_t end = i + 1;
            if (b == ' ') {
                while (end < lookEnd && bytes[end] == ' ')
                    ++end;
            } else {
                while (end < lookEnd && IsWordByte(static_cast<unsigned char>(bytes[end])))
                    ++end;
            }
            out.append(bytes.substr(i, std::min(end - i, runLimit)));
            if (end == lookEnd)
                break; // where the run ends is not known, so nothing after it is
            i = end;
            continue;
        }
        const size_t len = cp932::DecodedCharLength(bytes, i);
        if (i + len > lookEnd)
            break;
        out.append(bytes.substr(i, len));
        i += len;
    }
    return out;
}

} // namespace

QStringList WordBreakLines(const QFontMetrics& metrics, int width, const QString& text,
                           int maxLines) {
    QStringList out;
    if (maxLines == 0)
        return out;
    const qsizetype n = text.size();
    qsizetype begin = 0;
    for (;;) {
        qsizetype end = begin;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        BreakHardLine(metrics, width, QStringView(text).mid(begin, end - begin), out, maxLines);
        if (end >= n || (maxLines >= 0 && out.size() >= maxLines))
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
    const QStringList lines =
        WordBreakLines(metrics, rect.width(), text, LinesShown(metrics, rect));
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    int top = rect.top();
    for (const QString& line : lines) {
        painter.drawText(QPoint(rect.left(), top + metrics.ascent()), line);
        top += std::max(1, metrics.height());
    }
    painter.restore();
}

size_t DrawBytesWordBreak(QPainter& painter, const QRect& rect, std::string_view bytes) {
    if (rect.isEmpty() || bytes.empty())
        return 0;
    const std::string shown =
        WordBreakExcerpt(bytes, rect.width(), LinesShown(painter.fontMetrics(), rect));
    DrawTextWordBreak(painter, rect, cp932::ToUnicode(shown));
    return shown.size();
}

std::string_view LinePrefix(std::string_view bytes, int width) {
    size_t end = 0;
    for (int chars = 0; chars <= width && end < bytes.size(); ++chars)
        end += cp932::DecodedCharLength(bytes, end);
    return bytes.substr(0, end);
}
