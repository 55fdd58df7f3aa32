#pragma once
// What reading and saving logs share about files at the system level: an open
// descriptor that is closed when it goes, the rule that only a regular file is a
// log, and the error a failed call raises.

#include <QString>

struct stat;

namespace posixfile {

// Which file a name stood for, and as what: another program that replaces the file or
// rewrites it in place changes at least one of these.
struct FileIdentity {
    bool known = false; // false: no file was there, or nothing was looked at
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long size = 0;
    long long modifiedNs = 0;
    // Not settable by other programs: a write they back-date still moves it.
    long long changedNs = 0;

    static FileIdentity Of(const struct stat& st);
    // The same file as it was: device, inode, size and modification time.
    bool SameFile(const FileIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode &&
               size == other.size && modifiedNs == other.modifiedNs;
    }
    // The same, and not touched in any way since (its status change time too).
    bool Untouched(const FileIdentity& other) const {
        return SameFile(other) && changedNs == other.changedNs;
    }
};

// The identity of the file the name finally points to. Not known when there is no
// file; err (when given) holds the system error number then, 0 otherwise.
FileIdentity IdentityAt(const QString& fileName, int* err = nullptr);

// Raises the input/output error for the system error number err.
[[noreturn]] void RaiseErrno(int err);

// Only a regular file is a log: a folder is refused as one, a device, a pipe or a
// socket as a file the user may not use.
void RefuseUnlessRegular(const struct stat& st);

// A file descriptor (or -1) that is closed when it goes.
class Descriptor {
public:
    int fd = -1;

    Descriptor() = default;
    explicit Descriptor(int f) : fd(f) {}
    Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    // Closes it now, raising what closing found: a file system may report a delayed
    // write error only here.
    void Close();
};

} // namespace posixfile
