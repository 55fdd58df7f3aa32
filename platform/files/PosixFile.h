#pragma once
// What reading and saving logs share about files at the system level: an open
// descriptor that is closed when it goes, the rule that only a regular file is a
// log, and the error a failed call raises.

struct stat;

namespace posixfile {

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
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    // Closes it now, raising what closing found: a file system may report a delayed
    // write error only here.
    void Close();
};

} // namespace posixfile
