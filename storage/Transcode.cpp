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
        return cp932::ToUnicode(text).toUtf8().toStdString();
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

std::string_view TranscodedCells::Cell(int col, int row) const {
    if (FColumns.size() <= static_cast<size_t>(col))
        FColumns.resize(static_cast<size_t>(col) + 1);
    FColumns[col] = Convert(FGrid.Cell(col, row), FStored, FRead);
    return FColumns[col];
}

void TranscodedCells::SetCell(int col, int row, std::string_view text) {
    FGrid.SetCell(col, row, Convert(text, FRead, FStored));
}

} // namespace transcode
