#include "platform/text/DrawText.h"

#include "platform/text/TextCodec.h"
#include "platform/text/Utf8.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <string>

namespace {

// How a character takes part in breaking lines: blanks separate words; a character of
// its own is a word by itself, so a line may break before and after it; a joining
// character (a combining mark) stays with the character before it.
enum class BreakKind { Blank, Word, Own, Joining };

// In Shift-JIS every double-byte character is a word of its own, as the classic call
// breaks them, so Japanese text without blanks still wraps; half-width katakana are
// single bytes and join words like letters. In UTF-8 the wide characters (kanji, kana,
// emoji, and what Shift-JIS holds in two bytes) break so, and the other letters of any
// script join words.
BreakKind KindOf(char32_t c, TextEncoding encoding) {
    if (c == ' ')
        return BreakKind::Blank;
    if (encoding == TextEncoding::Cp932)
        return c >= 0x80 && !(c >= 0xFF61 && c <= 0xFF9F) ? BreakKind::Own : BreakKind::Word;
    if (c < 0x80)
        return BreakKind::Word;
    switch (textcodec::CharColumns(c)) {
    case 2:
        return BreakKind::Own;
    case 0:
        return BreakKind::Joining;
    default:
        return BreakKind::Word;
    }
}

// The kind of the character at i, and in length how many code units it takes: a
// surrogate pair is one character and never parted.
BreakKind KindAt(QStringView line, qsizetype i, TextEncoding encoding, qsizetype& length) {
    const QChar ch = line[i];
    if (ch.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
        length = 2;
        return KindOf(QChar::surrogateToUcs4(ch, line[i + 1]), encoding);
    }
    length = 1;
    return KindOf(ch.unicode(), encoding);
}

// A byte that decodes to a character of a word in Shift-JIS: ASCII but the blank and
// the line breaks, and the half-width katakana. Every other byte starts a character that
// is a word of its own (a double-byte character or a replacement mark).
bool IsWordByte(unsigned char b) {
    return (b < 0x80 && b != ' ' && b != '\r' && b != '\n') || (b >= 0xA1 && b <= 0xDF);
}

// The length of the character at i when it is a character of a word, else 0.
size_t WordCharAt(std::string_view bytes, size_t i, TextEncoding encoding) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (encoding == TextEncoding::Cp932 || b < 0x80)
        return IsWordByte(b) ? 1 : 0;
    const size_t length = utf8::SequenceLength(bytes, i);
    if (length == 0)
        return 1; // a replacement mark, which joins words like a letter
    return KindOf(utf8::Decode(bytes, i, length), encoding) == BreakKind::Own ? 0 : length;
}

// How far past the bytes it keeps the excerpt may look for the end of a long run.
constexpr size_t kSkipLimit = size_t{256} << 10;

// Breaks one hard line (no CR or LF in it) into output lines.
void BreakHardLine(const QFontMetrics& metrics, int width, QStringView line, TextEncoding encoding,
                   QStringList& out, int maxLines) {
    auto full = [&] { return maxLines >= 0 && out.size() >= maxLines; };
    const qsizetype n = line.size();
    qsizetype lineBegin = 0;
    qsizetype lineEnd = 0; // end of the last word placed on the line
    bool lineHasWord = false;
    qsizetype i = 0;
    while (i < n) {
        qsizetype wordBegin = i;
        while (wordBegin < n && line[wordBegin] == QLatin1Char(' '))
            ++wordBegin;
        if (wordBegin >= n)
            break; // blanks at the end of a line draw nothing
        qsizetype length = 0;
        const BreakKind first = KindAt(line, wordBegin, encoding, length);
        qsizetype wordEnd = wordBegin + length;
        while (wordEnd < n) {
            const BreakKind next = KindAt(line, wordEnd, encoding, length);
            // A character of its own takes only the marks that combine with it.
            if (next == BreakKind::Blank || next == BreakKind::Own ||
                (first == BreakKind::Own && next != BreakKind::Joining))
                break;
            wordEnd += length;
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
std::string WordBreakExcerpt(std::string_view bytes, int width, int maxLines,
                             TextEncoding encoding) {
    std::string out;
    if (maxLines <= 0)
        return out;
    const size_t runLimit = static_cast<size_t>(std::max(width, 0)) + 1;
    // A line holds the words and blanks that fit, or one word that overflows; then come
    // the blanks dropped at its break. A character takes at most two bytes in Shift-JIS,
    // four in UTF-8.
    const size_t keepLimit = static_cast<size_t>(maxLines) * (3 * runLimit + 4);
    const size_t charBytes = encoding == TextEncoding::Utf8 ? 4 : 2;
    const size_t lookEnd = std::min(bytes.size(), keepLimit * charBytes + kSkipLimit);
    size_t kept = 0; // characters
    int breaks = 0;
    size_t i = 0;
    while (i < lookEnd && kept < keepLimit) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r' || b == '\n') {
            const size_t len = b == '\r' && i + 1 < lookEnd && bytes[i + 1] == '\n' ? 2 : 1;
            out.append(bytes.substr(i, len));
            ++kept;
            i += len;
            // Each hard line takes at least a line of the box.
            if (++breaks >= maxLines)
                break;
            continue;
        }
        const bool blank = b == ' ';
        if (blank || WordCharAt(bytes, i, encoding) > 0) {
            // A run of blanks or of word characters, kept up to runLimit characters.
            size_t end = i;
            size_t keptEnd = i;
            size_t characters = 0;
            bool endKnown = false;
            while (end < lookEnd) {
                const size_t len =
                    blank ? (bytes[end] == ' ' ? 1 : 0) : WordCharAt(bytes, end, encoding);
                if (len == 0) {
                    endKnown = true;
                    break;
                }
                if (end + len > lookEnd)
                    break;
                end += len;
                if (++characters <= runLimit)
                    keptEnd = end;
            }
            out.append(bytes.substr(i, keptEnd - i));
            kept += std::min(characters, runLimit);
            if (!endKnown)
                break; // where the run ends is not known, so nothing after it is
            i = end;
            continue;
        }
        const size_t len = textcodec::CharLength(bytes, i, encoding);
        if (i + len > lookEnd)
            break;
        out.append(bytes.substr(i, len));
        ++kept;
        i += len;
    }
    return out;
}

} // namespace

QStringList WordBreakLines(const QFontMetrics& metrics, int width, const QString& text,
                           int maxLines, TextEncoding encoding) {
    QStringList out;
    if (maxLines == 0)
        return out;
    const qsizetype n = text.size();
    qsizetype begin = 0;
    for (;;) {
        qsizetype end = begin;
        while (end < n && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        BreakHardLine(metrics, width, QStringView(text).mid(begin, end - begin), encoding, out,
                      maxLines);
        if (end >= n || (maxLines >= 0 && out.size() >= maxLines))
            break;
        begin = end + ((text[end] == QLatin1Char('\r') && end + 1 < n &&
                        text[end + 1] == QLatin1Char('\n'))
                           ? 2
                           : 1);
    }
    return out;
}

void DrawTextWordBreak(QPainter& painter, const QRect& rect, const QString& text,
                       TextEncoding encoding) {
    if (rect.isEmpty() || text.isEmpty())
        return;
    const QFontMetrics metrics = painter.fontMetrics();
    const QStringList lines =
        WordBreakLines(metrics, rect.width(), text, LinesShown(metrics, rect), encoding);
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    int top = rect.top();
    for (const QString& line : lines) {
        painter.drawText(QPoint(rect.left(), top + metrics.ascent()), line);
        top += std::max(1, metrics.height());
    }
    painter.restore();
}

size_t DrawBytesWordBreak(QPainter& painter, const QRect& rect, std::string_view bytes,
                          TextEncoding encoding) {
    if (rect.isEmpty() || bytes.empty())
        return 0;
    const std::string shown =
        WordBreakExcerpt(bytes, rect.width(), LinesShown(painter.fontMetrics(), rect), encoding);
    DrawTextWordBreak(painter, rect, textcodec::ToUnicode(shown, encoding), encoding);
    return shown.size();
}

std::string_view LinePrefix(std::string_view bytes, int width, TextEncoding encoding) {
    size_t end = 0;
    for (int chars = 0; chars <= width && end < bytes.size(); ++chars)
        end += textcodec::CharLength(bytes, end, encoding);
    return bytes.substr(0, end);
}
