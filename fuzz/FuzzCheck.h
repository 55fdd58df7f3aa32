#pragma once
// What the fuzz targets share: a check that stops the run when a property breaks,
// so libFuzzer keeps the input as a crash, and small helpers for cutting an input
// into the pieces a target needs.

#include "platform/DateTime.h"
#include "platform/text/Cp932.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

// Regional settings far from the program's: day first, a dot between the date's
// numbers, a twelve-hour clock with English markers.
inline FormatSettings DayFirstTwelveHour() {
    FormatSettings fs;
    fs.ShortDateFormat = "dd/MM/yyyy";
    fs.DateSeparator = '.';
    fs.LongTimeFormat = "h:mm:ss AMPM";
    fs.TimeSeparator = ':';
    fs.TimeAMString = "AM";
    fs.TimePMString = "PM";
    return fs;
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// Pieces of text between the separator bytes; n separators give n + 1 pieces.
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

// True when the text's last character is a lead byte with no second byte after it.
// Such a text swallows whatever byte is written after it, so it cannot come back
// from any format that puts a delimiter there.
inline bool EndsInsideCharacter(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (i + 1 == s.size())
            return cp932::IsLeadByte(static_cast<unsigned char>(s[i]));
        i += cp932::CharLength(s, i);
    }
    return false;
}

} // namespace fuzz
