/*
 * Builds the tables that turn Shift-JIS bytes into canonical codes, and reads them backwards to
 * list the byte sequences that fold to a query's codes. TableFor makes a table on the first call
 * for its options and hands out the same one afterwards. BuildTable fills it by decoding each byte
 * or pair to Unicode, folding it there and encoding the result again. Forms walks a finished
 * table, so the scan's forms agree with what FoldAt reads.
 */
#include "find/Cp932Folding.h"

#include <QStringDecoder>
#include <memory>
#include <mutex>

namespace cp932fold {

namespace {

// Takes one or two bytes, never none. The unsigned casts keep bytes from 0x80 up from turning
// negative: 0x83 0x4B gives 0x834B.
uint16_t CodeOfBytes(const std::string& bytes) {
    if (bytes.size() == 1)
        return static_cast<unsigned char>(bytes[0]);
    return static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                 static_cast<unsigned char>(bytes[1]));
}

// The code of the folded character, or raw when the fold leaves the code page.
uint16_t FoldedCode(char16_t u, uint16_t raw, FindOptions options) {
    const char16_t folded = FoldChar(u, options);
    // An unchanged character keeps its own code without being encoded again, since the code page
    // holds some characters twice and the encoder could choose the other code.
    if (folded == u)
        return raw;
    const std::optional<std::string> bytes = cp932::FromUnicode(QString(QChar(folded)));
    if (!bytes || bytes->empty() || bytes->size() > 2)
        return raw;
    return CodeOfBytes(*bytes);
}

std::unique_ptr<Table> BuildTable(FindOptions options) {
    auto table = std::make_unique<Table>();
    std::vector<uint16_t>& canon = table->canon;
    for (unsigned b = 0; b < 0x80; ++b)
        canon[b] = FoldedCode(static_cast<char16_t>(b), static_cast<uint16_t>(b), options);
    // Covers lone lead bytes too. The kana loop below overwrites 0xA1 to 0xDF, so it has to come
    // after this one.
    for (unsigned b = 0x80; b < 0x100; ++b)
        canon[b] = static_cast<uint16_t>(b);
    // With width folded, 0xB6 (ｶ) is U+FF76, folds to カ and is stored as 0x834A.
    for (unsigned b = kFirstHalfKana; b <= kLastHalfKana; ++b)
        canon[b] = FoldedCode(static_cast<char16_t>(0xFF61 + (b - kFirstHalfKana)),
                              static_cast<uint16_t>(b), options);

    QStringDecoder decoder("windows-31j", QStringDecoder::Flag::Stateless);
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!cp932::IsLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (unsigned second = 0x40; second <= 0xFC; ++second) {
            if (!cp932::IsTrailByte(static_cast<unsigned char>(second)))
                continue;
            const auto code = static_cast<uint16_t>(lead << 8 | second);
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(second)};
            decoder.resetState();
            const QString text = decoder.decode(QByteArrayView(pair, 2));
            if (decoder.hasError()) {
                // A converter that met an error keeps failing: go on with a new one.
                decoder = QStringDecoder("windows-31j", QStringDecoder::Flag::Stateless);
                canon[code] = code; // not a character: only itself, and never a query's
            } else if (text.size() != 1 || text.at(0).unicode() == 0xFFFD) {
                // A pair that decodes to several characters or to the replacement character has no
                // single character to fold, so it stands for itself.
                canon[code] = code;
            } else
                canon[code] = FoldedCode(text.at(0).unicode(), code, options);
        }
    }

    if (!options.matchWidth) {
        table->compose = true;
        const char16_t marks[2] = {0xFF9E, 0xFF9F};
        for (unsigned b = kFirstHalfKana; b <= kLastHalfKana; ++b) {
            for (int m = 0; m < 2; ++m) {
                const QString pair =
                    QString(QChar(static_cast<char16_t>(0xFF61 + (b - kFirstHalfKana)))) +
                    QChar(marks[m]);
                const QString wide = pair.normalized(QString::NormalizationForm_KC);
                // ｶﾞ normalizes to the one character ガ and is kept; ｱﾞ stays two characters, so
                // its entry remains 0 and FoldAt reads kana and mark separately.
                if (wide.size() != 1)
                    continue;
                const std::optional<std::string> bytes = cp932::FromUnicode(wide);
                if (bytes && bytes->size() == 2)
                    table->composed[b - kFirstHalfKana][static_cast<size_t>(m)] =
                        CodeOfBytes(*bytes);
            }
        }
    }
    return table;
}

} // namespace

// Tables are built once per set of options, on first use, from the code page's own
// converter.
const Table& TableFor(FindOptions options) {
    static std::once_flag once[4];
    static std::unique_ptr<Table> tables[4];
    const int index = (options.matchCase ? 1 : 0) | (options.matchWidth ? 2 : 0);
    // Threads asking for the same options at once wait for one build. The table is not changed
    // afterwards, so the returned reference can be read without a lock.
    std::call_once(once[index], [&] { tables[index] = BuildTable(options); });
    return *tables[index];
}

std::vector<std::vector<std::string>> Forms(const Table& t, const std::vector<uint32_t>& codes,
                                            size_t most) {
    std::vector<std::vector<std::string>> forms(codes.size());
    // Checks each position, as a query may hold the same character twice. Letting in one form more
    // than most is what shows the caller that there were too many.
    auto addForm = [&](uint16_t code, std::string bytes) {
        for (size_t k = 0; k < codes.size(); ++k) {
            if (codes[k] == code && forms[k].size() <= most)
                forms[k].push_back(bytes);
        }
    };
    for (unsigned raw = 0; raw < 0x100; ++raw)
        addForm(t.canon[raw], std::string(1, static_cast<char>(raw)));
    // With both folds on, the code of a is reached from the single bytes 0x41 and 0x61 and from
    // the pairs 0x8260 (Ａ) and 0x8281 (ａ), which makes four forms.
    for (unsigned raw = 0x8140; raw < 0x10000; ++raw) {
        if (t.canon[raw] != kNoCode && cp932::IsLeadByte(static_cast<unsigned char>(raw >> 8)))
            addForm(t.canon[raw],
                    std::string{static_cast<char>(raw >> 8), static_cast<char>(raw & 0xFF)});
    }
    // Kana with a separate mark are not in canon, so they are added here: ガ also gets the bytes
    // 0xB6 0xDE.
    if (t.compose) {
        for (unsigned b = kFirstHalfKana; b <= kLastHalfKana; ++b) {
            for (unsigned m = 0; m < 2; ++m) {
                if (const uint16_t code = t.composed[b - kFirstHalfKana][m])
                    addForm(code,
                            std::string{static_cast<char>(b), static_cast<char>(kVoicedMark + m)});
            }
        }
    }
    return forms;
}

} // namespace cp932fold
