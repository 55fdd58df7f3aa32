#include "storage/Transcode.h"

#include "platform/text/Cp932.h"

#include <QString>
#include <algorithm>
#include <optional>

namespace transcode {

namespace {

// The geta mark in Shift-JIS (U+3013).
constexpr std::string_view kGeta = "\x81\xAC";
constexpr char16_t kReplacement = 0xFFFD;

// ASCII reads alike in both encodings: most stamps and many texts need no conversion.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Calls each(character, bytes) for every character of text, bytes being its Shift-JIS
// bytes or empty when Shift-JIS lacks it.
template <class Each> void ForEachCharacter(const QString& text, Each each) {
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        i += character.size();
        std::optional<std::string> bytes;
        // A lone surrogate is no character any encoding can write.
        if (character.at(0).unicode() < 0x80)
            bytes = std::string(1, static_cast<char>(character.at(0).unicode()));
        else if (!character.at(0).isSurrogate())
            bytes = cp932::FromUnicode(character);
        each(character, bytes ? *bytes : std::string());
    }
}

// Shift-JIS text as UTF-8. Seven characters go in the forms Linux input methods type
// (the wave dash as U+301C, not the converter's U+FF5E), so a converted log holds what
// typing into it adds, and other programs' searches find both alike.
std::string Utf8Of(const QString& decoded) {
    QString text = decoded;
    cp932::ToJisForms(text);
    return text.toUtf8().toStdString();
}

} // namespace

void NoteReplaced(std::string_view text, TextEncoding from, TextEncoding to, Replaced& replaced) {
    if (from == to || IsAscii(text))
        return;
    if (from == TextEncoding::Cp932) {
        // Shift-JIS holds no U+FFFD of its own: each one decoded stands for bytes that
        // are not Shift-JIS.
        replaced.count += cp932::ToUnicode(text).count(QChar(kReplacement));
        return;
    }
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (cp932::FromUnicode(decoded))
        return;
    ForEachCharacter(decoded, [&](const QString& character, const std::string& bytes) {
        if (!bytes.empty())
            return;
        ++replaced.count;
        if (replaced.characters.contains(character))
            return;
        if (replaced.characters.size() < Replaced::kNamed)
            replaced.characters << character;
        else
            replaced.more = true;
    });
}

std::string Convert(std::string_view text, TextEncoding from, TextEncoding to) {
    if (from == to || IsAscii(text))
        return std::string(text);
    if (from == TextEncoding::Cp932)
        return Utf8Of(cp932::ToUnicode(text));
    const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (auto whole = cp932::FromUnicode(decoded))
        return std::move(*whole);
    std::string out;
    out.reserve(text.size());
    ForEachCharacter(decoded, [&](const QString&, const std::string& bytes) {
        out += bytes.empty() ? kGeta : std::string_view(bytes);
    });
    return out;
}

namespace {

// Texts are converted joined by LF: a byte that is no part of any character in either
// encoding, so the joined text converts as its texts do one by one, in one call of the
// converters instead of one per text (which costs microseconds each: seconds on a log
// of a million entries). Where a text holds an LF itself, or the conversion meets bytes
// it must replace, the texts go one by one, so every text converts exactly as alone.
constexpr char kJoint = '\n';

std::optional<std::string> Joined(const std::string_view* texts, size_t count) {
    size_t size = 0;
    for (size_t i = 0; i < count; ++i) {
        if (texts[i].find(kJoint) != std::string_view::npos)
            return std::nullopt;
        size += texts[i].size() + 1;
    }
    std::string joined;
    joined.reserve(size);
    for (size_t i = 0; i < count; ++i) {
        joined += texts[i];
        joined += kJoint;
    }
    return joined;
}

// The joined texts in the other encoding, when nothing in them is replaced.
std::optional<std::string> ConvertJoined(const std::string& joined, TextEncoding from) {
    if (from == TextEncoding::Cp932) {
        const QString decoded = cp932::ToUnicode(joined);
        if (decoded.contains(QChar(kReplacement)))
            return std::nullopt;
        return Utf8Of(decoded);
    }
    const QString decoded = QString::fromUtf8(joined.data(), static_cast<qsizetype>(joined.size()));
    if (decoded.contains(QChar(kReplacement)))
        return std::nullopt;
    return cp932::FromUnicode(decoded);
}

} // namespace

void ConvertMany(const std::string_view* texts, size_t count, TextEncoding from, TextEncoding to,
                 std::vector<std::string>& out, Replaced* replaced) {
    out.resize(count);
    std::optional<std::string> converted;
    if (from != to && count > 1)
        if (const auto joined = Joined(texts, count))
            converted = ConvertJoined(*joined, from);
    if (!converted) {
        for (size_t i = 0; i < count; ++i) {
            if (replaced)
                NoteReplaced(texts[i], from, to, *replaced);
            out[i] = Convert(texts[i], from, to);
        }
        return;
    }
    size_t start = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t end = converted->find(kJoint, start);
        out[i].assign(*converted, start, end - start);
        start = end + 1;
    }
}

void TranscodedCells::ReadBlock(int row) const {
    // A few hundred rows at a time: one conversion each, little memory.
    constexpr int kBlockRows = 256;
    const int cols = FGrid.ColCount();
    FFirst = row;
    FCount = std::max(1, std::min(kBlockRows, FGrid.RowCount() - row));
    std::vector<std::string_view> texts;
    texts.reserve(static_cast<size_t>(FCount) * cols);
    for (int r = row; r < row + FCount; ++r)
        for (int c = 0; c < cols; ++c)
            texts.push_back(FGrid.Cell(c, r));
    ConvertMany(texts.data(), texts.size(), FStored, FRead, FBlock, FReplaced);
}

std::string_view TranscodedCells::Cell(int col, int row) const {
    if (row < FFirst || row >= FFirst + FCount)
        ReadBlock(row);
    return FBlock[static_cast<size_t>(row - FFirst) * FGrid.ColCount() + col];
}

void TranscodedCells::SetCell(int col, int row, std::string_view text) {
    FGrid.SetCell(col, row, Convert(text, FRead, FStored));
    if (row >= FFirst && row < FFirst + FCount)
        FBlock[static_cast<size_t>(row - FFirst) * FGrid.ColCount() + col] = std::string(text);
}

void ConvertRows(const GridCells& source, int first, int count, TextEncoding from, TextEncoding to,
                 GridCells& target, int targetFirst, Replaced* replaced) {
    constexpr int kBlockRows = 256;
    const int cols = source.ColCount();
    std::vector<std::string_view> texts;
    std::vector<std::string> converted;
    std::vector<std::string_view> views;
    for (int done = 0; done < count; done += kBlockRows) {
        const int rows = std::min(kBlockRows, count - done);
        texts.clear();
        for (int r = first + done; r < first + done + rows; ++r)
            for (int c = 0; c < cols; ++c)
                texts.push_back(source.Cell(c, r));
        ConvertMany(texts.data(), texts.size(), from, to, converted, replaced);
        views.assign(converted.begin(), converted.end());
        target.SetRowsCells(targetFirst + done, rows, views.data(), cols);
    }
}

} // namespace transcode
