#include "storage/LightStr.h"

#include "platform/Cp932.h"
#include "platform/Errors.h"
#include "platform/SafeFile.h"
#include "platform/Stream.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CtrlZ = 26;
constexpr size_t kReadChunk = size_t{1} << 20;
// Loading reserves one slot per this many bytes of input, then shrinks to fit.
constexpr long long kBytesPerLineGuess = 28;

long long gReadFaultAfter = -1;
int gReadFaultError = 0;

[[noreturn]] void RaiseErrno(int err) {
    throw EInOutError(EInOutError::CodeFromErrno(err));
}

int SlotsFor(long long bytes) {
    return static_cast<int>(
        std::min<long long>(bytes / kBytesPerLineGuess, TLightStrings::MaxListSize));
}

// One comparison for the common byte before the three that end a line of text.
inline bool EndsTextLine(char c) {
    return static_cast<unsigned char>(c) <= static_cast<unsigned char>(CR) &&
           (c == 0 || c == LF || c == CR);
}

ssize_t ReadSome(int fd, char* buffer, size_t count) {
    if (gReadFaultAfter >= 0) {
        if (gReadFaultAfter == 0) {
            gReadFaultAfter = -1;
            errno = gReadFaultError;
            return -1;
        }
        count = std::min(count, static_cast<size_t>(gReadFaultAfter));
    }
    ssize_t n;
    do {
        n = ::read(fd, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n > 0 && gReadFaultAfter >= 0)
        gReadFaultAfter -= n;
    return n;
}

struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    void Close() {
        const int f = fd;
        fd = -1;
        if (::close(f) != 0)
            RaiseErrno(errno);
    }
};

// Adds the lines of the file to list. A line ends at CR LF or at a lone CR; a
// lone LF and every other byte, NUL included, belong to the line. Byte 26 ends
// the file. A line is only started when a byte is there to start it, so a final
// line end adds no empty line.
void ReadLines(int fd, TLightStrings& list) {
    std::unique_ptr<char[]> buffer(new char[kReadChunk]);
    std::string pending; // the start of a line that runs on into the next chunk
    bool afterCR = false;
    bool atEnd = false;
    while (!atEnd) {
        const ssize_t got = ReadSome(fd, buffer.get(), kReadChunk);
        if (got < 0)
            RaiseErrno(errno);
        if (got == 0)
            break;
        const char* data = buffer.get();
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
                pending.append(data + pos, size - pos);
                break;
            }
            const size_t end = static_cast<size_t>(static_cast<const char*>(cr) - data);
            if (pending.empty()) {
                list.Add(std::string(data + pos, end - pos));
            } else {
                pending.append(data + pos, end - pos);
                list.Add(std::move(pending));
                pending.clear();
            }
            pos = end + 1;
            if (pos == size)
                afterCR = true;
            else if (data[pos] == LF)
                ++pos;
        }
    }
    if (!pending.empty())
        list.Add(std::move(pending));
}

} // namespace

TLightStrings::~TLightStrings() {
    Clear();
}

int TLightStrings::Add(std::string s) {
    if (FCountValue == FCapacityValue)
        SetCapacity(FCapacityValue + 32);
    FList.push_back(std::move(s));
    return FCountValue++;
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
    return FList[static_cast<size_t>(index)];
}

std::string TLightStrings::GetText() const {
    size_t total = 0;
    for (const std::string& s : FList)
        total += s.size() + 2;
    std::string text;
    text.reserve(total);
    for (const std::string& s : FList) {
        text += s;
        text += CR;
        text += LF;
    }
    return text;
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
        Add(std::string(data + pos, end - pos));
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
    FList.resize(static_cast<size_t>(newCount));
    FCountValue = newCount;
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
    const size_t held = FList.capacity();
    if (wanted == 0) {
        std::vector<std::string>().swap(FList);
    } else if (wanted > held) {
        // Doubling underneath the 32-slot steps keeps Add amortized constant.
        FList.reserve(std::max(wanted, held * 2));
    } else if (newCapacity < FCapacityValue && held - wanted > wanted / 4 + 32) {
        // Only a large surplus is worth giving back; the strings are moved, not copied.
        std::vector<std::string> fitted;
        fitted.reserve(wanted);
        std::move(FList.begin(), FList.end(), std::back_inserter(fitted));
        FList.swap(fitted);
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
            end += cp932::CharLength(text, end);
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
    size_t total = 0;
    for (const std::string& s : FList)
        total += s.size() + 3;
    std::string text;
    text.reserve(total);
    for (const std::string& s : FList) {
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
    const QByteArray name = QFile::encodeName(fileName);
    FileDescriptor file{::open(name.constData(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        RaiseErrno(errno);
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        RaiseErrno(errno);
    // Opening a folder succeeds on Linux; reading it would not.
    if (S_ISDIR(st.st_mode))
        RaiseErrno(EISDIR);
    SetCapacity(SlotsFor(static_cast<long long>(st.st_size)));
    ReadLines(file.fd, *this);
    file.Close();
    SetCapacity(FCountValue);
}

void TLightStrings::SaveToFile(const QString& fileName) const {
    WriteFileSafely(fileName, [this](SafeFileWriter& out) {
        for (const std::string& s : FList) {
            out.Write(s);
            out.Write("\r\n", 2);
        }
    });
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
        if (FList[static_cast<size_t>(i)] == s)
            return i;
    }
    return -1;
}

namespace lightstr {
void SetReadFaultForTesting(long long afterBytes, int error) {
    gReadFaultAfter = afterBytes < 0 ? -1 : afterBytes;
    gReadFaultError = error;
}
} // namespace lightstr
