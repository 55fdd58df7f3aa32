#include "platform/files/SafeFile.h"

#include "platform/Errors.h"
#include "platform/files/PosixFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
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

// Names taken by other files in the folder are skipped; this many in a row means
// something else is wrong.
constexpr int kNamingAttempts = 100;

thread_local safefile::Witness* tWitness = nullptr;

long long gFaultAfter = -1;
int gFaultError = 0;
safefile::Step gStepFault = safefile::Step::Name;
int gStepFaultError = 0;
int gUnnamedRefusal = 0;

using posixfile::Descriptor;
using posixfile::RaiseErrno;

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

// Where the temporary for target is made: a hidden name beside it, so that the rename
// stays within one file system.
std::string HiddenName(const std::string& target, std::string_view suffix) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // Leave room for the dot, the suffix and the six random letters within NAME_MAX.
    if (base.size() > 200)
        base.resize(200);
    return folder + "." + base + "." + std::string(suffix);
}

// Six letters that no other save is likely to pick at the same moment; a name that
// is taken all the same is simply tried again.
std::string RandomLetters() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string letters(6, 'x');
    for (char& c : letters)
        c = kLetters[pick(generator)];
    return letters;
}

// Reading the umask means setting it; only the GUI thread creates files, so
// setting it back at once is safe.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Naming an unnamed file needs the path /proc gives its descriptor (linking the
// descriptor itself takes a privilege ordinary users lack).
std::string ProcPathOf(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// An unnamed file in folder, or -1 with errno set.
int OpenUnnamed(const std::string& folder) {
    if (gUnnamedRefusal != 0) {
        errno = gUnnamedRefusal;
        return -1;
    }
    // Without /proc it could never be named: as good as no unnamed files at all.
    if (::access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// A failure a file system gives for unnamed files it does not have: the temporary
// then gets a name from the start.
bool UnnamedNotSupported(int err) {
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

// The folder will not take a new file from us; the target itself may still be writable.
bool FolderRefusesNewFiles(int err) {
    return err == EACCES || err == EPERM;
}

int ConsumeStepFault(safefile::Step step) {
    if (gStepFaultError == 0 || gStepFault != step)
        return 0;
    const int err = gStepFaultError;
    gStepFaultError = 0;
    return err;
}

// Owns the temporary file until it has taken the target's place. An unnamed one
// has no name to remove: closing it is enough for the file system to drop it.
class TemporaryFile {
public:
    Descriptor file;

    ~TemporaryFile() {
        if (!FName.empty())
            ::unlink(FName.c_str());
    }

    // Makes the temporary for target; returns 0 or the system error number.
    int Create(const std::string& target) {
        file.fd = OpenUnnamed(FolderOf(target));
        if (file.fd >= 0) {
            FUnnamed = true;
            return 0;
        }
        if (!UnnamedNotSupported(errno))
            return errno;
        std::string name = HiddenName(target, "XXXXXX");
        file.fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (file.fd < 0)
            return errno;
        FName = std::move(name);
        return 0;
    }

    // Closes the written file and renames it over target; an unnamed one is first
    // given a hidden name, which is the one moment it can be left behind.
    void PutInPlaceOf(const std::string& target) {
        if (FUnnamed)
            GiveName(target);
        file.Close();
        int err = ConsumeStepFault(safefile::Step::Replace);
        if (err == 0 && ::rename(FName.c_str(), target.c_str()) != 0)
            err = errno;
        if (err != 0)
            RaiseErrno(err);
        FName.clear(); // it is the target now
    }

private:
    void GiveName(const std::string& target) {
        if (const int err = ConsumeStepFault(safefile::Step::Name))
            RaiseErrno(err);
        const std::string source = ProcPathOf(file.fd);
        for (int attempt = 0; attempt < kNamingAttempts; ++attempt) {
            std::string name = HiddenName(target, RandomLetters());
            if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) ==
                0) {
                FName = std::move(name);
                return;
            }
            if (errno != EEXIST)
                RaiseErrno(errno);
        }
        RaiseErrno(EEXIST);
    }

    bool FUnnamed = false;
    std::string FName; // while the temporary has a name of its own
};

void SyncFolder(const std::string& folder) {
    const Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd < 0)
        return;
    // The rename is done; a folder that refuses fsync changes nothing about it.
    [[maybe_unused]] const int refused = ::fsync(dir.fd);
}

// The new file takes the old one's permission bits and, where allowed, its owner; a
// file that is new gets the usual 0666 less the umask.
void TakeOwnerAndMode(int fd, const struct stat* old) {
    if (old) {
        // Only root may give a file away; for anyone else a refusal is fine, the
        // file simply becomes theirs, as any rewrite would make it.
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
            [[maybe_unused]] const int refused = ::fchown(fd, old->st_uid, old->st_gid);
        }
        if (::fchmod(fd, old->st_mode & 07777) != 0)
            RaiseErrno(errno);
    } else if (::fchmod(fd, 0666 & ~CurrentUmask()) != 0) {
        RaiseErrno(errno);
    }
}

// What the written file is, before it is closed: renaming it later changes none of the
// parts that tell files apart.
void TakeIdentity(int fd, posixfile::FileIdentity* written) {
    if (!written)
        return;
    struct stat st;
    if (::fstat(fd, &st) != 0)
        RaiseErrno(errno);
    *written = posixfile::FileIdentity::Of(st);
}

// The file rewritten where it stands: for a folder that refuses new files, where the
// file itself may still be written. Its owner and permission bits stay as they are.
void WriteInPlace(const std::string& target, const std::function<void(int fd)>& writeAndFlush,
                  posixfile::FileIdentity* written) {
    // Not blocking: the name may have become a pipe since it was looked at.
    Descriptor file(::open(target.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file.fd < 0)
        RaiseErrno(errno);
    struct stat st;
    if (::fstat(file.fd, &st) != 0)
        RaiseErrno(errno);
    posixfile::RefuseUnlessRegular(st);
    if (::ftruncate(file.fd, 0) != 0)
        RaiseErrno(errno);
    writeAndFlush(file.fd);
    if (tWitness)
        tWitness->OnDisk();
    TakeIdentity(file.fd, written);
    file.Close();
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
        if (tWitness)
            tWitness->Bytes(std::string_view(data, slice));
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

void WriteFileSafely(const QString& fileName, const std::function<void(SafeFileWriter&)>& produce,
                     posixfile::FileIdentity* written) {
    const QByteArray encoded = QFile::encodeName(fileName);
    const std::string target = ResolveLinks(std::string(encoded.constData(), encoded.size()));

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    // A rename would put a plain file in place of a device or pipe; refuse instead.
    if (exists)
        posixfile::RefuseUnlessRegular(old);

    const auto writeAndFlush = [&produce](int fd) {
        SafeFileWriter writer(fd);
        produce(writer);
        writer.Flush();
        if (::fsync(fd) != 0)
            RaiseErrno(errno);
    };
    TemporaryFile temp;
    if (const int err = temp.Create(target)) {
        if (FolderRefusesNewFiles(err)) {
            WriteInPlace(target, writeAndFlush, written);
            return;
        }
        RaiseErrno(err);
    }
    TakeOwnerAndMode(temp.file.fd, exists ? &old : nullptr);
    writeAndFlush(temp.file.fd);
    TakeIdentity(temp.file.fd, written);
    // Before the rename: once the new file has the name, whoever watches has said so.
    if (tWitness)
        tWitness->OnDisk();
    temp.PutInPlaceOf(target);
    SyncFolder(FolderOf(target));
}

namespace safefile {
WitnessScope::WitnessScope(Witness* witness) : FOuter(tWitness) {
    tWitness = witness;
}

WitnessScope::~WitnessScope() {
    tWitness = FOuter;
}

void SetWriteFaultForTesting(long long afterBytes, int error) {
    gFaultAfter = afterBytes < 0 ? -1 : afterBytes;
    gFaultError = error;
}

void SetStepFaultForTesting(Step step, int error) {
    gStepFault = step;
    gStepFaultError = error;
}

void SetUnnamedRefusedForTesting(int error) {
    gUnnamedRefusal = error;
}
} // namespace safefile
