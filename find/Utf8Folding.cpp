/*
 * Builds the folding tables behind the find and, in the other direction, lists the UTF-8 spellings
 * a folded code can have. TableFor picks one of four lazily built tables by the case and width
 * options; BuildTable fills its per-character folds first and then the kana and mark pairs, which
 * are folded through them. Forms walks the same table backwards, from folded codes to the bytes
 * that FoldAt would read as them, so both sides must use one table. Append does the encoding.
 */
#include "find/Utf8Folding.h"

#include "platform/text/Cp932.h"

#include <QChar>
#include <QString>
#include <algorithm>
#include <memory>
#include <mutex>

namespace utf8fold {

namespace {

// pairs[k][m]: the folded code of the one character that kana firstKana + k and mark
// firstMark + m make under form; 0 where they make none.
template <size_t N>
void ComposePairs(const Table& table, std::array<std::array<uint16_t, 2>, N>& pairs,
                  char16_t firstKana, char16_t firstMark, QString::NormalizationForm form) {
    for (size_t k = 0; k < N; ++k) {
        for (size_t m = 0; m < 2; ++m) {
            const QString pair = QString(QChar(static_cast<char16_t>(firstKana + k))) +
                                 QChar(static_cast<char16_t>(firstMark + m));
            const QString one = pair.normalized(form);
            // A pair that doesn't compose stays two characters long after normalizing, and its
            // entry keeps the 0 the table starts with.
            if (one.size() == 1)
                pairs[k][m] = table.canon[one.at(0).unicode()];
        }
    }
}

std::unique_ptr<Table> BuildTable(FindOptions options) {
    auto table = std::make_unique<Table>();
    // Must run before ComposePairs, which reads canon to fold each composed character. The counter
    // is wider than 16 bits so that it can reach 0x10000 and end the loop.
    for (uint32_t c = 0; c < 0x10000; ++c)
        table->canon[c] = FoldChar(cp932::MicrosoftForm(static_cast<char16_t>(c)), options);
    table->foldCase = !options.matchCase;
    ComposePairs(*table, table->withMark, kFirstKana, kCombiningVoiced,
                 QString::NormalizationForm_C);
    if (!options.matchWidth) {
        table->compose = true;
        // The compatibility form is needed here because the result is full-width: U+FF76 with
        // U+FF9E gives U+30AC, stored at composed[21][0] after folding.
        ComposePairs(*table, table->composed, kFirstHalfKana, kHalfVoicedMark,
                     QString::NormalizationForm_KC);
    }
    return table;
}

} // namespace

const Table& TableFor(FindOptions options) {
    static std::once_flag once[4];
    static std::unique_ptr<Table> tables[4];
    // Case is bit 0 and width bit 1, so matching width alone gives index 2.
    const int index = (options.matchCase ? 1 : 0) | (options.matchWidth ? 2 : 0);
    // Each table has its own flag, so threads asking for the same options build it once, and the
    // reference returned stays good while the program runs.
    std::call_once(once[index], [&] { tables[index] = BuildTable(options); });
    return *tables[index];
}

uint32_t LowerBeyond(uint32_t c) {
    return QChar::toLower(static_cast<char32_t>(c));
}

void Append(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | c >> 6));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+3042, for example, becomes E3 81 82.
        out.push_back(static_cast<char>(0xE0 | c >> 12));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | c >> 18));
        out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::vector<std::vector<std::string>> Forms(const Table& t, const std::vector<uint32_t>& codes,
                                            size_t most) {
    std::vector<std::vector<std::string>> forms(codes.size());
    auto addForm = [&](uint32_t code, const std::string& bytes) {
        // No early exit: a code that occurs twice in the query needs its forms at both places.
        for (size_t k = 0; k < codes.size(); ++k) {
            if (codes[k] == code && forms[k].size() <= most)
                forms[k].push_back(bytes);
        }
    };
    // Only the code points that fold to one of the query's are looked at closely.
    std::vector<bool> wanted(0x10000);
    for (uint32_t code : codes) {
        if (code < 0x10000)
            wanted[code] = true;
    }
    std::string bytes;
    for (uint32_t c = 0; c < 0x10000; ++c) {
        // Surrogates have no well-formed UTF-8 bytes, so they are no spelling of anything.
        if ((c >= 0xD800 && c <= 0xDFFF) || !wanted[t.canon[c]])
            continue;
        bytes.clear();
        Append(bytes, c);
        addForm(t.canon[c], bytes);
    }
    // A kana and a separate mark that read as one character.
    auto addPairs = [&](const auto& pairs, char16_t firstKana, uint32_t firstMark) {
        for (size_t k = 0; k < pairs.size(); ++k) {
            for (uint32_t m = 0; m < 2; ++m) {
                const uint16_t code = pairs[k][m];
                // The test for 0 matters when the query holds U+0000: wanted[0] is then set, and
                // pairs that make nothing would pass as its forms.
                if (code == 0 || !wanted[code])
                    continue;
                bytes.clear();
                Append(bytes, firstKana + static_cast<uint32_t>(k));
                Append(bytes, firstMark + m);
                addForm(code, bytes);
            }
        }
    };
    addPairs(t.withMark, kFirstKana, kCombiningVoiced);
    if (t.compose)
        addPairs(t.composed, kFirstHalfKana, kHalfVoicedMark);
    // Beyond the plane only case folds: a code's forms are itself and its capitals.
    for (size_t k = 0; k < codes.size(); ++k) {
        const uint32_t code = codes[k];
        // Codes for invalid bytes get no forms, so their lists stay empty.
        if (code < 0x10000 || code >= kInvalid)
            continue;
        std::vector<uint32_t> spellings{code};
        if (t.foldCase) {
            for (uint32_t other : {static_cast<uint32_t>(QChar::toUpper(char32_t(code))),
                                   static_cast<uint32_t>(QChar::toTitleCase(char32_t(code)))}) {
                // A capital counts only if it folds back to this code, as FoldAt would fold it.
                // U+10428 gains U+10400 once, though it is both upper and title case.
                if (LowerBeyond(other) == code &&
                    std::find(spellings.begin(), spellings.end(), other) == spellings.end())
                    spellings.push_back(other);
            }
        }
        for (uint32_t c : spellings) {
            bytes.clear();
            Append(bytes, c);
            if (forms[k].size() <= most)
                forms[k].push_back(bytes);
        }
    }
    return forms;
}

} // namespace utf8fold
