#include "platform/SafeFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kBufferSize = size_t{1} << 20;
constexpr size_t kWriteThrough = size_t{64} << 10;
// The disk is asked to start writing every this many bytes; the flush to disk at the end
// then waits only for the last of them.
constexpr long long kStartWritingEvery = 8LL << 20;
// The kernel gives up on longer chains of links with ELOOP; so do we.
constexpr int kMaxLinkDepth = 40;

long long gFaultAfter = -1;
int gFaultError = 0;

[[noreturn]] void RaiseErrno(int err) {
    throw EInOutError(EInOutError::CodeFromErrno(err));
}

void WriteAll(int fd, const char* data, size_t count) {
    while (count > 0) {
        size_t chunk = count;
        if (gFaultAfter >= 0) {
            if (gFaultAfter == 0) {
                gFaultAfter = -1;
                RaiseErrno(gFaultError);
            }
            chunk = std::min(chunk, static_cast<size_t>(gFaultAfter));
        }
        const ssize_t written = ::write(fd, data, chunk);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            RaiseErrno(errno);
        }
        if (gFaultAfter >= 0)
            gFaultAfter -= written;
        data += written;
        count -= static_cast<size_t>(written);
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Follows symbolic links to the path that is finally written. A dangling link
// resolves to the missing file it names, which is then created.
std::string ResolveLinks(std::string path) {
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            RaiseErrno(errno);
        link.resize(static_cast<size_t>(n));
        if (link.empty() || link[0] != '/') {
            std::string folder = FolderOf(path);
            if (folder.back() != '/')
                folder += '/';
            link = folder + link;
        }
        path = std::move(link);
    }
    RaiseErrno(ELOOP);
}

std::string TemporaryTemplate(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Leave room for the dot, the suffix and the six random letters within NAME_MAX.
    if (base.size() > 200)
        base.resize(200);
    return folder + "." + base + ".XXXXXX";
}

// Reading the umask means setting it; only the GUI thread creates files, so
// setting it back at once is safe.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Owns the temporary file until it has taken the target's place.
struct TemporaryFile {
    int fd = -1;
    std::string path;
    bool created = false;

    ~TemporaryFile() {
        if (fd >= 0)
            ::close(fd);
        if (created)
            ::unlink(path.c_str());
    }

    void Close() {
        const int f = fd;
        fd = -1;
        if (::close(f) != 0)
            RaiseErrno(errno);
    }
};

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The rename is done; a folder that refuses fsync changes nothing about it.
    [[maybe_unused]] const int refused = ::fsync(fd);
    ::close(fd);
}

} // namespace

SafeFileWriter::SafeFileWriter(int fd) : FFd(fd), FBuffer(new char[kBufferSize]) {}

void SafeFileWriter::Write(const void* data, size_t count) {
    // An empty piece may come without any storage behind it (a null data pointer).
    if (count == 0)
        return;
    const char* bytes = static_cast<const char*>(data);
    // Large pieces go straight to the file: copying them into the buffer would only touch
    // its pages for nothing.
    if (count >= kWriteThrough) {
        Flush();
        Emit(bytes, count);
        return;
    }
    if (count > kBufferSize - FUsed)
        Flush();
    std::memcpy(FBuffer.get() + FUsed, bytes, count);
    FUsed += count;
}

void SafeFileWriter::Flush() {
    if (FUsed == 0)
        return;
    const size_t used = FUsed;
    FUsed = 0;
    Emit(FBuffer.get(), used);
}

void SafeFileWriter::Emit(const char* data, size_t count) {
    while (count > 0) {
        const size_t slice = static_cast<size_t>(
            std::min<long long>(static_cast<long long>(count), kStartWritingEvery));
        WriteAll(FFd, data, slice);
        data += slice;
        count -= slice;
        FWritten += static_cast<long long>(slice);
        if (FWritten - FStarted >= kStartWritingEvery) {
            // Only a hint: what it can't start now the final flush to disk still writes.
            ::sync_file_range(FFd, FStarted, FWritten - FStarted, SYNC_FILE_RANGE_WRITE);
            FStarted = FWritten;
        }
    }
}

void WriteFileSafely(const QString& fileName, const std::function<void(SafeFileWriter&)>& produce) {
    const QByteArray encoded = QFile::encodeName(fileName);
    const std::string target = ResolveLinks(std::string(encoded.constData(), encoded.size()));

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        RaiseErrno(EISDIR);
    // A rename would put a plain file in place of a device or pipe; refuse instead.
    if (exists && !S_ISREG(old.st_mode))
        RaiseErrno(EACCES);

    TemporaryFile temp;
    temp.path = TemporaryTemplate(target);
    temp.fd = ::mkostemp(temp.path.data(), O_CLOEXEC);
    if (temp.fd < 0)
        RaiseErrno(errno);
    temp.created = true;

    if (exists) {
        // Only root may give a file away; for anyone else a refusal is fine, the
        // file simply becomes theirs, as any rewrite would make it.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
            [[maybe_unused]] const int refused = ::fchown(temp.fd, old.st_uid, old.st_gid);
        }
        if (::fchmod(temp.fd, old.st_mode & 07777) != 0)
            RaiseErrno(errno);
    } else if (::fchmod(temp.fd, 0666 & ~CurrentUmask()) != 0) {
        RaiseErrno(errno);
    }

    SafeFileWriter writer(temp.fd);
    produce(writer);
    writer.Flush();
    if (::fsync(temp.fd) != 0)
        RaiseErrno(errno);
    temp.Close();
    if (::rename(temp.path.c_str(), target.c_str()) != 0)
        RaiseErrno(errno);
    temp.created = false; // it is the target now
    SyncFolder(FolderOf(target));
}

namespace safefile {
void SetWriteFaultForTesting(long long afterBytes, int error) {
    gFaultAfter = afterBytes < 0 ? -1 : afterBytes;
    gFaultError = error;
}
} // namespace safefile
