#include "platform/text/Utf8Columns.h"

#include "platform/text/EastAsianWidth.h"
#include "platform/text/Utf8.h"

#include <array>
#include <cstdint>

namespace {

// One character's columns alone (bits 0 and 1) and whether it is a pictograph (bit 2).
constexpr uint8_t kPictograph = 4;

uint8_t InfoOf(char32_t c) {
    int columns = 1;
    if (eastasian::IsZeroWidth(c))
        columns = 0;
    else if (eastasian::WidthOf(c) != EastAsianWidth::Narrow)
        columns = 2;
    return static_cast<uint8_t>(columns | (eastasian::IsPictographic(c) ? kPictograph : 0));
}

// Kanji and kana fill logs: their lookups are one load, the table built on first use.
const std::array<uint8_t, 0x10000>& BasicPlane() {
    static const std::array<uint8_t, 0x10000> table = [] {
        std::array<uint8_t, 0x10000> t{};
        for (char32_t c = 0; c < 0x10000; ++c)
            t[c] = InfoOf(c);
        return t;
    }();
    return table;
}

// Adds up the columns character by character, keeping what an emoji sequence needs of
// the characters before.
class Counter {
public:
    void AddNarrow() {
        ++FTotal;
        FLast = 1;
        FPictograph = FJoining = FIndicator = false;
    }

    void Add(char32_t c, uint8_t info) {
        constexpr char32_t kJoiner = 0x200D;
        constexpr char32_t kEmojiStyle = 0xFE0F;
        const bool pictograph = (info & kPictograph) != 0;
        const bool joining = FJoining;
        FJoining = false;
        if (c == kJoiner) {
            // 👨‍👩‍👧: the pictographs after it are part of the first one's picture.
            FJoining = FPictograph;
            return;
        }
        if (c == kEmojiStyle) {
            // ❤️: a character narrow as text is a wide picture.
            if (FLast == 1) {
                ++FTotal;
                FLast = 2;
            }
            return;
        }
        if (FPictograph && ((joining && pictograph) || (c >= 0x1F3FB && c <= 0x1F3FF)))
            return; // joined, or a skin tone
        // 🇯🇵: two regional indicators are one flag; each alone is narrow.
        const bool indicator = c >= 0x1F1E6 && c <= 0x1F1FF;
        if (indicator && FIndicator) {
            FIndicator = false;
            ++FTotal;
            return;
        }
        FIndicator = indicator;
        const int columns = info & 3;
        if (columns == 0)
            return; // a mark stays with the character before it
        FTotal += static_cast<size_t>(columns);
        FLast = columns;
        FPictograph = pictograph;
    }

    size_t Total() const { return FTotal; }

private:
    size_t FTotal = 0;
    // Columns of the last character that took any.
    int FLast = 0;
    // That character was a pictograph, which a joiner or a skin tone may follow.
    bool FPictograph = false;
    // A joiner came right after a pictograph.
    bool FJoining = false;
    // A regional indicator waits for the second of a flag.
    bool FIndicator = false;
};

} // namespace

size_t Utf8Columns(std::string_view bytes) {
    const std::array<uint8_t, 0x10000>& plane = BasicPlane();
    Counter counter;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            counter.AddNarrow();
            ++i;
            continue;
        }
        const size_t length = utf8::SequenceLength(bytes, i);
        if (length == 0) {
            counter.AddNarrow(); // one replacement mark
            ++i;
            continue;
        }
        const char32_t c = utf8::Decode(bytes, i, length);
        counter.Add(c, c < 0x10000 ? plane[c] : InfoOf(c));
        i += length;
    }
    return counter.Total();
}
