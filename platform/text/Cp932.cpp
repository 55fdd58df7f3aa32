#include "platform/text/Cp932.h"

#include "platform/memory/HugePages.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>
#include <stdexcept>

namespace cp932 {

namespace {
constexpr const char* kCodecName = "windows-31j";
constexpr char16_t kReplacementMark = 0xFFFD;

// Unicode text from Linux (input methods, web pages) writes some characters of the JIS
// table in the forms of the JIS mapping, which the converter knows only in Microsoft's
// forms; both stand for the same code, so these go to that code as glibc's CP932 does.
// Decoding keeps Microsoft's forms: a cell shows what its bytes read back as.
struct CharForms {
    char16_t jis;
    char16_t microsoft;
};
constexpr CharForms kJisForms[] = {
    {0x00A2, 0xFFE0}, // cent sign, 0x8191
    {0x00A3, 0xFFE1}, // pound sign, 0x8192
    {0x00AC, 0xFFE2}, // not sign, 0x81CA
    {0x2014, 0x2015}, // em dash, 0x815C
    {0x2016, 0x2225}, // double vertical line, 0x8161
    {0x2212, 0xFF0D}, // minus sign, 0x817C
    {0x301C, 0xFF5E}, // wave dash, 0x8160
};

// The converter's table swaps the control codes 0x1A, 0x1C and 0x7F the way IBM's does,
// while the system code page keeps every byte below 0x80 as itself; bytes it can't
// decode it turns into a control code or drops. Text with either goes character by
// character.
bool HasSwappedControl(std::string_view bytes) {
    for (const char c : {'\x1a', '\x1c', '\x7f'}) {
        if (std::memchr(bytes.data(), c, bytes.size()))
            return true;
    }
    return false;
}

QString DecodeByCharacters(std::string_view bytes) {
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size()));
    QStringDecoder decoder(kCodecName, QStringDecoder::Flag::Stateless);
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const size_t len = DecodedCharLength(bytes, i);
        if (b < 0x80) {
            out.append(QChar(b));
        } else if (len == 1 && b >= 0xA1 && b <= 0xDF) {
            out.append(QChar(static_cast<char16_t>(0xFF61 + (b - 0xA1)))); // half-width kana
        } else if (len == 2) {
            decoder.resetState();
            const QString c = decoder.decode(QByteArrayView(bytes.data() + i, 2));
            const bool failed = decoder.hasError();
            out.append(failed || c.size() != 1 ? QChar(kReplacementMark) : c.at(0));
            // A converter that met an error keeps failing: the next code gets a new one.
            if (failed)
                decoder = QStringDecoder(kCodecName, QStringDecoder::Flag::Stateless);
        } else {
            out.append(QChar(kReplacementMark));
        }
        i += len;
    }
    return out;
}
} // namespace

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
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return s.substr(b, e - b);
}

char16_t MicrosoftForm(char16_t c) {
    for (const CharForms& forms : kJisForms) {
        if (c == forms.jis)
            return forms.microsoft;
    }
    return c;
}

char16_t JisForm(char16_t c) {
    for (const CharForms& forms : kJisForms) {
        if (c == forms.microsoft)
            return forms.jis;
    }
    return c;
}

void ToJisForms(QString& text) {
    for (QChar& ch : text) {
        // All of Microsoft's forms lie from U+2015 up; most Japanese text below it is
        // passed over at one compare.
        if (ch.unicode() >= 0x2015)
            ch = QChar(JisForm(ch.unicode()));
    }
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
    QStringDecoder decoder(kCodecName, QStringDecoder::Flag::Stateless);
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // A whole exported log fills this with tens of millions of characters.
    QString text = hugepages::UninitializedString(decoder.requiredSpace(view.size()));
    text.truncate(decoder.appendToBuffer(text.data(), view) - text.constData());
    if (decoder.hasError() || HasSwappedControl(bytes))
        return DecodeByCharacters(bytes);
    return text;
}

namespace {

QString InMicrosoftForms(QStringView run) {
    QString out = run.toString();
    for (QChar& ch : out)
        ch = QChar(MicrosoftForm(ch.unicode()));
    return out;
}

// Turns runs of characters from U+0080 up into the code page's bytes, one converter
// pair serving a whole text.
class RunEncoder {
public:
    // The bytes of a run of characters from U+0080 up; nothing when one of them has no
    // place in the code page.
    std::optional<QByteArray> Encode(QStringView run) {
        const QString forms = InMicrosoftForms(run);
        QByteArray bytes = FEncoder.encode(forms);
        if (FEncoder.hasError()) {
            // A converter that met an error keeps failing: the next run gets a new one.
            FEncoder = QStringEncoder(kCodecName, QStringEncoder::Flag::Stateless);
            return std::nullopt;
        }
        // The converter may silently substitute '?' for a character it cannot hold; a
        // round trip tells those apart from a real question mark.
        FDecoder.resetState();
        if (QString(FDecoder.decode(bytes)) != forms)
            return std::nullopt;
        return bytes;
    }

private:
    QStringEncoder FEncoder{kCodecName, QStringEncoder::Flag::Stateless};
    QStringDecoder FDecoder{kCodecName, QStringDecoder::Flag::Stateless};
};
} // namespace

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
    // ASCII goes byte for byte (the converter would swap three control codes); the
    // runs between go through the converter.
    RunEncoder encoder;
    std::string out;
    out.reserve(static_cast<size_t>(text.size()) * 2);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (text.at(i).unicode() < 0x80) {
            out += static_cast<char>(text.at(i).unicode());
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && text.at(j).unicode() >= 0x80)
            ++j;
        const std::optional<QByteArray> bytes = encoder.Encode(QStringView(text).mid(i, j - i));
        if (!bytes)
            return std::nullopt;
        out.append(bytes->constData(), static_cast<size_t>(bytes->size()));
        i = j;
    }
    return out;
}

QString Storable(const QString& text, QStringList& leftOut) {
    if (FromUnicode(text))
        return text;
    RunEncoder encoder;
    QString kept;
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QStringView character = QStringView(text).mid(i, pair ? 2 : 1);
        if (character.at(0).unicode() < 0x80 || encoder.Encode(character))
            kept += character;
        else
            leftOut << character.toString();
        i += character.size();
    }
    return kept;
}

std::string Bytes(const QString& text) {
    auto bytes = FromUnicode(text);
    if (!bytes)
        throw std::logic_error("program text outside the code page");
    return *bytes;
}

} // namespace cp932
