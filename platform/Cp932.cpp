/*
 * Searches, trims and converts byte strings in the Japanese Windows code page, where a character
 * takes one or two bytes. Pure ASCII skips the codec in both directions. FromUnicode returns
 * nullopt for text the code page can't hold, which Bytes turns into an exception.
 */
#include "platform/Cp932.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

namespace cp932 {

namespace {
constexpr const char* kCodecName = "windows-31j";
}

// Stepping by whole characters keeps a second byte from matching: in 0x83 0x5C the 0x5C is no
// backslash. For this, from must be the start of a character.
size_t FindChar(std::string_view s, char c, size_t from) {
    for (size_t i = from; i < s.size(); i += CharLength(s, i)) {
        if (s[i] == c)
            return i;
    }
    return std::string_view::npos;
}

// Runs forward over the whole string, because a byte seen from the end doesn't tell whether it is
// the second half of a character.
size_t FindLastOf(std::string_view s, std::string_view chars) {
    size_t found = std::string_view::npos;
    for (size_t i = 0; i < s.size(); i += CharLength(s, i)) {
        if (chars.find(s[i]) != std::string_view::npos)
            found = i;
    }
    return found;
}

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    // Going back byte by byte can't split a character, since second bytes start at 0x40. Control
    // bytes, NUL included, go along with blanks.
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

QString ToUnicode(std::string_view bytes) {
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(kCodecName);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<std::string> FromUnicode(const QString& text) {
    bool ascii = true;
    for (QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        QByteArray latin = text.toLatin1();
        return std::string(latin.constData(), static_cast<size_t>(latin.size()));
    }
    QStringEncoder encoder(kCodecName);
    QByteArray out = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    // The converter may silently substitute '?' for a character it cannot hold; a
    // round trip tells those apart from a real question mark.
    QStringDecoder decoder(kCodecName);
    // This also refuses a character that comes back as a different one.
    if (QString(decoder.decode(out)) != text)
        return std::nullopt;
    return std::string(out.constData(), static_cast<size_t>(out.size()));
}

std::string Bytes(const QString& text) {
    auto bytes = FromUnicode(text);
    if (!bytes)
        throw std::logic_error("program text outside the code page");
    return *bytes;
}

} // namespace cp932
