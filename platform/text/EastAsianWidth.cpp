#include "platform/text/EastAsianWidth.h"

#include <QChar>
#include <algorithm>
#include <iterator>

namespace eastasian {

namespace {

struct WidthRange {
    char32_t first;
    char32_t last;
    EastAsianWidth width;
};

struct CodeRange {
    char32_t first;
    char32_t last;
};

#include "platform/text/EastAsianWidthData.inc"

// The lookups below search the tables in halves.
template <class Range, size_t N> constexpr bool SortedApart(const Range (&table)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (table[i].first > table[i].last || (i > 0 && table[i - 1].last >= table[i].first))
            return false;
    }
    return true;
}
static_assert(SortedApart(kWidthRanges) && SortedApart(kPictographicRanges));

// The range of a sorted table that holds c, or nullptr.
template <class Range, size_t N> const Range* Find(const Range (&table)[N], char32_t c) {
    const Range* it = std::lower_bound(std::begin(table), std::end(table), c,
                                       [](const Range& r, char32_t v) { return r.last < v; });
    return it != std::end(table) && it->first <= c ? it : nullptr;
}

} // namespace

EastAsianWidth WidthOf(char32_t c) {
    // Below U+00A1 every character is narrow: most text is decided here.
    if (c < 0xA1)
        return EastAsianWidth::Narrow;
    const WidthRange* range = Find(kWidthRanges, c);
    return range ? range->width : EastAsianWidth::Narrow;
}

bool IsPictographic(char32_t c) {
    return c >= 0xA9 && Find(kPictographicRanges, c) != nullptr;
}

bool IsZeroWidth(char32_t c) {
    // Below U+0300 the soft hyphen is the only mark or format character.
    if (c < 0x300)
        return false;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return true;
    default:
        return false;
    }
}

} // namespace eastasian
