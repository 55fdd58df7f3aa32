#include "storage/LightStr.h"

#include "platform/Errors.h"
#include "platform/files/PosixFile.h"
#include "platform/files/SafeFile.h"
#include "platform/files/Stream.h"
#include "platform/text/Cp932.h"
#include "storage/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CtrlZ = 26;
// Read through a buffer on the stack: its pages are already there, where a fresh
// buffer would cost a page fault for every 4 KB of a small file.
constexpr size_t kReadChunk = size_t{64} << 10;
// Loading reserves one slot per this many bytes of input, then shrinks to fit.
constexpr long long kBytesPerLineGuess = 28;

int SlotsFor(long long bytes) {
    return static_cast<int>(
        std::min<long long>(bytes / kBytesPerLineGuess, TLightStrings::MaxListSize));
}

// One comparison for the common byte before the three that end a line of text.
inline bool EndsTextLine(char c) {
    return static_cast<unsigned char>(c) <= static_cast<unsigned char>(CR) &&
           (c == 0 || c == LF || c == CR);
}

} // namespace

TLightStrings::~TLightStrings() {
    Clear();
}

// A line ends at CR LF or at a lone CR; a lone LF and every other byte, NUL
// included, belong to the line. Byte 26 ends the file. A line is only started when
// a byte is there to start it, so a final line end adds no empty line. Lines go
// straight into the list's buffer, a line that runs on into the next chunk too.
void TLightStrings::ReadLines(int fd) {
    char buffer[kReadChunk];
    size_t lineStart = FText.Size();
    bool afterCR = false;
    bool atEnd = false;
    try {
        while (!atEnd) {
            const ssize_t got = fileread::ReadSome(fd, buffer, kReadChunk);
            if (got < 0)
                posixfile::RaiseErrno(errno);
            if (got == 0)
                break;
            const char* data = buffer;
            size_t size = static_cast<size_t>(got);
            if (const void* z = std::memchr(data, CtrlZ, size)) {
                size = static_cast<size_t>(static_cast<const char*>(z) - data);
                atEnd = true;
            }
            size_t pos = 0;
            if (afterCR && size > 0) {
                afterCR = false;
                if (data[0] == LF)
                    pos = 1;
            }
            while (pos < size) {
                const void* cr = std::memchr(data + pos, CR, size - pos);
                if (!cr) {
                    FText.Append(data + pos, size - pos);
                    break;
                }
                const size_t end = static_cast<size_t>(static_cast<const char*>(cr) - data);
                FText.Append(data + pos, end - pos);
                MakeRoomForOne();
                EndString();
                lineStart = FText.Size();
                pos = end + 1;
                if (pos == size)
                    afterCR = true;
                else if (data[pos] == LF)
                    ++pos;
            }
        }
    } catch (...) {
        DropUnfinished();
        throw;
    }
    if (FText.Size() > lineStart) {
        MakeRoomForOne();
        EndString();
    }
}

int TLightStrings::Add(std::string_view s) {
    MakeRoomForOne();
    FText.Append(s);
    return EndString();
}

int TLightStrings::AddJoined(std::initializer_list<std::string_view> parts) {
    MakeRoomForOne();
    for (const std::string_view part : parts)
        FText.Append(part);
    return EndString();
}

void TLightStrings::Clear() {
    if (FCapacityValue <= 0)
        return;
    SetCount(0);
    SetCapacity(0);
}

std::string TLightStrings::Get(int index) const {
    if (index < 0 || index >= FCountValue) {
        Error();
        return {};
    }
    return std::string(At(index));
}

std::string TLightStrings::GetText() const {
    return std::string(Text());
}

void TLightStrings::SetText(std::string_view text) {
    Clear();
    if (text.empty())
        return;
    SetCapacity(SlotsFor(static_cast<long long>(text.size())));
    const char* data = text.data();
    const size_t size = text.size();
    size_t pos = 0;
    do {
        size_t end = pos;
        while (end < size && !EndsTextLine(data[end]))
            ++end;
        Add(std::string_view(data + pos, end - pos));
        pos = end;
        if (pos < size && data[pos] == CR)
            ++pos;
        if (pos < size && data[pos] == LF)
            ++pos;
    } while (pos < size && data[pos] != 0);
    SetCapacity(FCountValue);
}

void TLightStrings::SetCount(int newCount) {
    if (newCount < 0 || newCount > MaxListSize) {
        Error();
        return;
    }
    if (newCount > FCapacityValue)
        SetCapacity(newCount);
    if (newCount < FCountValue) {
        FCountValue = newCount;
        FEnds.Resize(static_cast<size_t>(newCount), 0);
        DropUnfinished();
        return;
    }
    while (FCountValue < newCount)
        EndString();
}

void TLightStrings::SetCapacity(int newCapacity) {
    if (newCapacity > MaxListSize) {
        Error();
        return;
    }
    if (newCapacity == FCapacityValue)
        return;
    if (newCapacity < FCountValue) {
        Error();
        return;
    }
    const size_t wanted = static_cast<size_t>(newCapacity);
    const size_t held = FEnds.Capacity();
    if (wanted == 0) {
        FText.Release();
        FEnds.Release();
    } else if (wanted > held) {
        // Doubling underneath the 32-slot steps keeps Add amortized constant.
        FEnds.Reserve(std::max(wanted, held * 2));
    } else if (newCapacity < FCapacityValue && held - wanted > wanted / 4 + 32) {
        // Only a large surplus is worth giving back.
        FEnds.Shrink(wanted);
    }
    FCapacityValue = newCapacity;
}

void TLightStrings::SetCommaText(std::string_view text) {
    Clear();
    size_t pos = 0;
    while (pos < text.size()) {
        const bool quoted = text[pos] == '"';
        if (quoted)
            ++pos;
        size_t end = pos;
        while (end < text.size()) {
            const char c = text[end];
            if (c == CR || c == 0 || c == '"' || (!quoted && c == ','))
                break;
            // CR and NUL are never the second byte of a character, so they end the
            // field even right after a lead byte.
            const size_t step = cp932::CharLength(text, end);
            const bool cutShort = step == 2 && (text[end + 1] == CR || text[end + 1] == 0);
            end += cutShort ? 1 : step;
        }
        Add(std::string(text.substr(pos, end - pos)));
        pos = end + 1;
        if (quoted)
            ++pos;
    }
}

std::string TLightStrings::GetCommaText() const {
    auto needsQuotes = [](std::string_view s) {
        for (size_t i = 0; i < s.size(); i += cp932::CharLength(s, i)) {
            if (s[i] == ' ' || s[i] == ',')
                return true;
        }
        return false;
    };
    std::string text;
    text.reserve(FText.Size() + static_cast<size_t>(FCountValue));
    for (int i = 0; i < FCountValue; ++i) {
        const std::string_view s = At(i);
        if (needsQuotes(s)) {
            text += '"';
            text += s;
            text += '"';
        } else {
            text += s;
        }
        text += ',';
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

void TLightStrings::Error() const {
    throw Exception(cp932::Bytes(QStringLiteral("インデックスがリストの範囲を超えています")));
}

void TLightStrings::LoadFromFile(const QString& fileName) {
    Clear();
    posixfile::FileIdentity identity;
    long long size = 0;
    posixfile::Descriptor file = fileread::Open(fileName, identity, size);
    SetCapacity(SlotsFor(size));
    // The lines with their CR LF take about the file's bytes; room that stays unused is
    // never touched and costs no memory.
    if (size > 0)
        FText.Reserve(static_cast<size_t>(size) + 2);
    ReadLines(file.fd);
    file.Close();
    SetCapacity(FCountValue);
}

void TLightStrings::SaveToFile(const QString& fileName) const {
    SaveToFile(fileName, nullptr);
}

void TLightStrings::SaveToFile(const QString& fileName, posixfile::FileIdentity* written) const {
    WriteFileSafely(
        fileName, [this](SafeFileWriter& out) { out.Write(Text()); }, written);
}

void TLightStrings::SaveToStream(TStream& stream) const {
    const std::string text = GetText();
    stream.Write(text.data(), static_cast<long long>(text.size()));
}

void TLightStrings::LoadFromStream(TStream& stream) {
    Clear();
    const long long size = stream.Size() - stream.Position();
    if (size <= 0)
        return;
    std::string text(static_cast<size_t>(size), '\0');
    const long long got = stream.Read(text.data(), size);
    text.resize(static_cast<size_t>(std::clamp(got, 0LL, size)));
    SetText(text);
}

int TLightStrings::IndexOf(std::string_view s) const {
    for (int i = 0; i < FCountValue; ++i) {
        if (At(i) == s)
            return i;
    }
    return -1;
}
