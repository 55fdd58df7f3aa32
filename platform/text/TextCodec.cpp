#include "platform/text/TextCodec.h"

#include "platform/memory/HugePages.h"
#include "platform/text/Cp932.h"
#include "platform/text/EastAsianWidth.h"
#include "platform/text/Utf8.h"
#include "platform/text/Utf8Columns.h"

#include <QStringDecoder>
#include <algorithm>
#include <bitset>
#include <memory>

namespace textcodec {

namespace {

constexpr char16_t kReplacementMark = 0xFFFD;

// ---- UTF-8 --------------------------------------------------------------------------

// One character at a time: a byte that starts no well-formed sequence is one mark.
QString DecodeUtf8ByCharacters(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = utf8::SequenceLength(bytes, i);
        if (length == 0) {
            out.append(QChar(kReplacementMark));
            ++i;
            continue;
        }
        const char32_t c = utf8::Decode(bytes, i, length);
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(static_cast<char16_t>(c)));
        }
        i += length;
    }
    return out;
}

QString DecodeUtf8(std::string_view bytes) {
    // Well-formed text, nearly always, goes through Qt's converter in one pass (a whole
    // exported log on its way to the clipboard is tens of megabytes). A byte-order mark
    // inside a cell is a character of the cell: only the file's own is left out, by the
    // reader.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QString text = hugepages::UninitializedString(decoder.requiredSpace(view.size()));
    text.truncate(decoder.appendToBuffer(text.data(), view) - text.constData());
    if (decoder.hasError())
        return DecodeUtf8ByCharacters(bytes);
    return text;
}

bool HasLoneSurrogate(const QString& text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text.at(i);
        if (!ch.isSurrogate())
            continue;
        if (ch.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

QString StorableUtf8(const QString& text, QStringList& leftOut) {
    if (!HasLoneSurrogate(text))
        return text;
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept += ch;
            kept += text.at(++i);
        } else if (ch.isSurrogate()) {
            leftOut << QString(ch);
        } else {
            kept += ch;
        }
    }
    return kept;
}

// ---- widths -------------------------------------------------------------------------

// The characters of the Basic Multilingual Plane that Shift-JIS stores in two bytes,
// read once from the code page's converter: every double-byte code decoded.
class DoubleByteCharacters {
public:
    DoubleByteCharacters() {
        // Each code on a line of its own: the converter may take a code it can't map for
        // one byte, and the line end brings it back in step.
        std::string codes;
        codes.reserve(3 * 60 * 189);
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            if (!cp932::IsLeadByte(static_cast<unsigned char>(lead)))
                continue;
            for (int trail = 0x40; trail <= 0xFC; ++trail) {
                if (!cp932::IsTrailByte(static_cast<unsigned char>(trail)))
                    continue;
                codes += static_cast<char>(lead);
                codes += static_cast<char>(trail);
                codes += '\n';
            }
        }
        const QString decoded = cp932::ToUnicode(codes);
        for (const QStringView line : QStringView(decoded).split(u'\n')) {
            if (line.size() != 1)
                continue;
            const char16_t u = line.at(0).unicode();
            // Half-width katakana are single bytes, and so is ASCII.
            if (u >= 0x80 && u != kReplacementMark && !(u >= 0xFF61 && u <= 0xFF9F) &&
                !line.at(0).isSurrogate())
                FSet.set(u);
        }
    }
    bool Holds(char32_t c) const { return c < 0x10000 && FSet.test(c); }

private:
    std::bitset<0x10000> FSet;
};

const DoubleByteCharacters& DoubleBytes() {
    static const DoubleByteCharacters characters;
    return characters;
}

} // namespace

QString ToUnicode(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932)
        return cp932::ToUnicode(bytes);
    return DecodeUtf8(bytes);
}

std::optional<std::string> FromUnicode(const QString& text, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932)
        return cp932::FromUnicode(text);
    if (HasLoneSurrogate(text))
        return std::nullopt;
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString Storable(const QString& text, TextEncoding encoding, QStringList& leftOut) {
    if (encoding == TextEncoding::Cp932)
        return cp932::Storable(text, leftOut);
    return StorableUtf8(text, leftOut);
}

std::string Recode(std::string_view bytes, TextEncoding from, TextEncoding to) {
    // ASCII reads the same in both.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (from == to || ascii)
        return std::string(bytes);
    const QString text = ToUnicode(bytes, from);
    if (std::optional<std::string> whole = FromUnicode(text, to))
        return std::move(*whole);
    std::string out;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        out += FromUnicode(text.mid(i, length), to).value_or(std::string("?"));
        i += length;
    }
    return out;
}

size_t CharLength(std::string_view bytes, size_t pos, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932)
        return cp932::DecodedCharLength(bytes, pos);
    return utf8::CharLength(bytes, pos);
}

int CharColumns(char32_t c) {
    if (c < 0x80)
        return 1;
    if (DoubleBytes().Holds(c))
        return 2;
    if (eastasian::IsZeroWidth(c))
        return 0;
    return eastasian::WidthOf(c) == EastAsianWidth::Wide ? 2 : 1;
}

size_t DisplayColumns(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932)
        return bytes.size();
    return Utf8Columns(bytes);
}

} // namespace textcodec
