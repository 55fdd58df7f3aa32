#include "platform/text/TextCodec.h"

#include "platform/memory/HugePages.h"
#include "platform/text/Cp932.h"
#include "platform/text/Utf8.h"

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

struct Range {
    char32_t first;
    char32_t last;
};

// Wide and full-width characters (Unicode's East Asian Width W and F) and the emoji
// shown as pictures by default, in order.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x16FF0, 0x16FF1}, {0x17000, 0x18D08}, {0x1AFF0, 0x1B2FF}, {0x1F004, 0x1F004},
    {0x1F0CF, 0x1F0CF}, {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202},
    {0x1F210, 0x1F23B}, {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265},
    {0x1F300, 0x1F320}, {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393},
    {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4},
    {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC},
    {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

bool IsWide(char32_t c) {
    const auto* end = std::end(kWide);
    const auto* it = std::lower_bound(std::begin(kWide), end, c,
                                      [](const Range& r, char32_t v) { return r.last < v; });
    return it != end && it->first <= c;
}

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
    if (c != 0xAD) {
        switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_Enclosing:
        case QChar::Other_Format:
            return 0;
        default:
            break;
        }
    }
    return IsWide(c) ? 2 : 1;
}

size_t DisplayColumns(std::string_view bytes, TextEncoding encoding) {
    if (encoding == TextEncoding::Cp932)
        return bytes.size();
    size_t columns = 0;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++columns;
            ++i;
            continue;
        }
        const size_t length = utf8::SequenceLength(bytes, i);
        if (length == 0) {
            ++columns; // shown as one replacement mark
            ++i;
            continue;
        }
        columns += static_cast<size_t>(CharColumns(utf8::Decode(bytes, i, length)));
        i += length;
    }
    return columns;
}

} // namespace textcodec
