// A log's bytes from anywhere, read as UTF-8 and as Shift-JIS: every character the
// stepping finds is one character of the decoded text (a mark for a byte that is none),
// what decodes whole encodes back to the same bytes, and the columns stay within two a
// character.

#include "FuzzCheck.h"
#include "platform/text/TextCodec.h"
#include "platform/text/Utf8.h"

#include <string>
#include <string_view>

namespace {

constexpr char16_t kReplacementMark = 0xFFFD;

void CheckUtf8(std::string_view bytes) {
    constexpr TextEncoding utf8 = TextEncoding::Utf8;
    const QString text = textcodec::ToUnicode(bytes, utf8);
    qsizetype at = 0;
    size_t characters = 0;
    bool whole = true;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = textcodec::CharLength(bytes, i, utf8);
        FUZZ_CHECK(length >= 1 && length <= 4 && i + length <= bytes.size());
        FUZZ_CHECK(at < text.size());
        const size_t sequence = utf8::SequenceLength(bytes, i);
        char32_t expected = kReplacementMark;
        if (sequence > 0)
            expected = utf8::Decode(bytes, i, sequence);
        else
            whole = false;
        const QChar first = text.at(at);
        char32_t read = first.unicode();
        if (first.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            read = QChar::surrogateToUcs4(first, text.at(++at));
        FUZZ_CHECK(read == expected);
        ++at;
        ++characters;
        i += length;
    }
    FUZZ_CHECK(at == text.size());
    // What is read back is always storable; well-formed bytes come back as they were.
    const std::optional<std::string> back = textcodec::FromUnicode(text, utf8);
    FUZZ_CHECK(back.has_value());
    if (whole)
        FUZZ_CHECK(*back == bytes);
    FUZZ_CHECK(textcodec::DisplayColumns(bytes, utf8) <= 2 * characters);
}

void CheckShiftJis(std::string_view bytes) {
    constexpr TextEncoding sjis = TextEncoding::Cp932;
    const QString text = textcodec::ToUnicode(bytes, sjis);
    size_t characters = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = textcodec::CharLength(bytes, i, sjis);
        FUZZ_CHECK((length == 1 || length == 2) && i + length <= bytes.size());
        ++characters;
        i += length;
    }
    // One character of text for each character stepped over.
    FUZZ_CHECK(static_cast<size_t>(text.size()) == characters);
    FUZZ_CHECK(textcodec::DisplayColumns(bytes, sjis) == bytes.size());
    // The text read as UTF-8 and back keeps every character (marks included).
    const std::string recoded = textcodec::Recode(bytes, sjis, TextEncoding::Utf8);
    FUZZ_CHECK(textcodec::ToUnicode(recoded, TextEncoding::Utf8) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes = fuzz::AsText(data, size);
    CheckUtf8(bytes);
    CheckShiftJis(bytes);
    return 0;
}
