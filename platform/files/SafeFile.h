#pragma once
// Replacing a file so that a failed write never destroys what was there: the new
// contents go to a temporary file in the same folder, and only when all of them
// are written and on disk does a rename put that file in the old one's place.
// The temporary is made without a name where the file system allows it, so a
// crash or a power cut in the middle leaves nothing behind; it is named only just
// before the rename. Errors are raised as EInOutError with the code of the failing
// system call.

#include "platform/files/PosixFile.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

// Collects the bytes of the new file in a large buffer, so a big file costs
// few system calls, and sets the disk to work on them while more are coming.
class SafeFileWriter {
public:
    void Write(const void* data, size_t count);
    void Write(std::string_view bytes) { Write(bytes.data(), bytes.size()); }

private:
    friend void WriteFileSafely(const QString& fileName,
                                const std::function<void(SafeFileWriter&)>& produce,
                                posixfile::FileIdentity* written);
    explicit SafeFileWriter(int fd);
    void Flush();
    void Emit(const char* data, size_t count);

    int FFd;
    std::unique_ptr<char[]> FBuffer;
    size_t FUsed = 0;
    long long FWritten = 0; // bytes in the file so far
    long long FStarted = 0; // of which the disk has been asked to start writing
};

// Writes the file named fileName with the bytes produce writes. An existing file
// keeps its permission bits (and, where allowed, its owner); a new one gets the
// usual 0666 less the umask. When fileName is a symbolic link, the file it
// finally points to is replaced and the link stays as it is. On any failure,
// including an exception from produce, the temporary file is removed and the old
// file is left untouched.
//
// Where the folder refuses new files (no permission) but the file itself may be
// written, the file is rewritten in place instead, as editors do: then a failure
// part-way leaves the file holding what was written before it.
//
// written, when given, receives the identity of the file as written, for telling later
// whether another program has changed it since.
void WriteFileSafely(const QString& fileName, const std::function<void(SafeFileWriter&)>& produce,
                     posixfile::FileIdentity* written = nullptr);

namespace safefile {
// Told of what a save writes: every byte of the new file as it goes out, and the moment
// all of them are on disk, before the file takes the target's name (rewritten in place:
// right after they are on disk there), so that whoever keeps a copy of the same data
// can say durably that the file now holds it.
class Witness {
public:
    virtual ~Witness() = default;
    virtual void Bytes(std::string_view bytes) = 0;
    // A save goes on whatever happens here: it must not raise.
    virtual void OnDisk() = 0;
};

// While a WitnessScope lives, the saves of its thread tell witness. The save of a log
// passes through the work list, which knows nothing of who watches it, hence a scope.
class WitnessScope {
public:
    explicit WitnessScope(Witness* witness);
    ~WitnessScope();
    WitnessScope(const WitnessScope&) = delete;
    WitnessScope& operator=(const WitnessScope&) = delete;

private:
    Witness* FOuter;
};

// Test seam: the next write into a file made by WriteFileSafely writes afterBytes
// more bytes and then fails with the system error number error, as a full disk
// would. A negative afterBytes disarms it. Permissions cannot make writes fail
// when the tests run as root, hence this.
void SetWriteFaultForTesting(long long afterBytes, int error);

// The steps after the last byte is written and flushed to disk.
enum class Step {
    Name,    // giving the unnamed temporary its hidden name
    Replace, // renaming the temporary over the target
};
// Test seam: the next save fails at step with the system error number error, as if
// the system call had. 0 disarms it.
void SetStepFaultForTesting(Step step, int error);
// Test seam: while error is not 0, creating an unnamed temporary fails with it, as
// on a file system that has no unnamed files (EOPNOTSUPP).
void SetUnnamedRefusedForTesting(int error);
} // namespace safefile
