#pragma once
// Texts of the model are byte strings in the Japanese Windows code page (CP932,
// Shift-JIS). These helpers step through such bytes by characters and convert
// them to and from Unicode at the edges of the program (screen, editor,
// dialogs, clipboard).

#include <QString>
#include <QStringList>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace cp932 {

// A lead byte takes the following byte with it as one double-byte character.
constexpr bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A byte that can follow a lead byte as the second byte of a character.
constexpr bool IsTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Length in bytes of the character starting at pos (1 or 2; 1 at the end of text).
inline size_t CharLength(std::string_view s, size_t pos) {
    return (IsLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) ? 2 : 1;
}

// Length in bytes of the character starting at pos as the decoder reads it: a lead byte
// followed by a byte that cannot be a second byte is a character of its own (shown as a
// replacement mark), so the byte after it keeps its meaning.
inline size_t DecodedCharLength(std::string_view s, size_t pos) {
    return (IsLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size() &&
            IsTrailByte(static_cast<unsigned char>(s[pos + 1])))
               ? 2
               : 1;
}

// Whether pos starts a character, given that from (at most pos) does. The lead bytes
// right before pos pair up from the first of them, which starts a character because the
// byte before it is none; so pos starts one when their number is even.
inline bool AtCharStart(std::string_view s, size_t from, size_t pos) {
    size_t run = 0;
    while (pos - run > from && IsLeadByte(static_cast<unsigned char>(s[pos - run - 1])))
        ++run;
    return run % 2 == 0;
}

// Position of the first single-byte character equal to c at or after from (which starts a
// character), never the second byte of a double-byte character; npos if none.
// Candidates come from memchr and only they are checked, which keeps long texts quick.
inline size_t FindChar(std::string_view s, char c, size_t from = 0) {
    while (from < s.size()) {
        const void* hit = std::memchr(s.data() + from, c, s.size() - from);
        if (!hit)
            return std::string_view::npos;
        const size_t pos = static_cast<size_t>(static_cast<const char*>(hit) - s.data());
        if (AtCharStart(s, from, pos))
            return pos;
        from = pos + 1; // the second byte of a character: the next one starts there
    }
    return std::string_view::npos;
}

// Position of the last single-byte character that is one of chars, stepping by characters.
size_t FindLastOf(std::string_view s, std::string_view chars);

// Removes every leading and trailing byte from 0 to 32.
std::string_view TrimView(std::string_view s);
inline std::string Trim(std::string_view s) {
    return std::string(TrimView(s));
}

// Bytes to Unicode, by characters as DecodedCharLength steps. Bytes that are not valid
// Shift-JIS become U+FFFD.
QString ToUnicode(std::string_view bytes);

// Unicode to bytes; std::nullopt when a character has no place in the code page.
std::optional<std::string> FromUnicode(const QString& text);

// Seven characters of the code page have two Unicode forms: Microsoft's, which the
// converter decodes them to (U+FF5E for the wave dash 0x8160), and the JIS mapping's,
// which Linux input methods type (U+301C). Each returns c itself for any other character.
char16_t MicrosoftForm(char16_t c);
char16_t JisForm(char16_t c);
// Every character of text in its JIS form.
void ToJisForms(QString& text);

// The characters of text that the code page holds, in their order. Each one it can't
// hold (a character beyond the Basic Multilingual Plane whole) is added to leftOut.
QString Storable(const QString& text, QStringList& leftOut);

// For literals of the program's own, which always fit the code page.
std::string Bytes(const QString& text);

} // namespace cp932
