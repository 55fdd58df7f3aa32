#include "storage/FileRead.h"

#include "platform/Errors.h"
#include "platform/text/Cp932.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace fileread {

namespace {

long long gReadFaultAfter = -1;
int gReadFaultError = 0;

// Opening holds a log about this many times over at its peak: its bytes as read, then
// its rows in the grid, and what a screen of it costs besides.
constexpr unsigned long long kCopiesWhileOpening = 3;

// A file that could not be held fails before a byte is read, rather than when memory
// runs out part-way (which may take the whole machine down with it first).
void RefuseUnlessItFits(long long size) {
    struct sysinfo info;
    if (::sysinfo(&info) != 0)
        return;
    const unsigned long long memory =
        (static_cast<unsigned long long>(info.totalram) + info.totalswap) * info.mem_unit;
    if (static_cast<unsigned long long>(size) > memory / kCopiesWhileOpening)
        throw Exception(cp932::Bytes(QStringLiteral("ﾌｧｲﾙが大きすぎて開けません")));
}

// Read in steps of this size once the file has grown past what it said it held.
constexpr size_t kGrowthStep = size_t{64} << 10;

} // namespace

posixfile::Descriptor Open(const QString& fileName, posixfile::FileIdentity& identity,
                           long long& size) {
    const QByteArray name = QFile::encodeName(fileName);
    // A pipe with no writer would hold the whole program until one came: look at what
    // the name is before opening it.
    struct stat st;
    if (::stat(name.constData(), &st) == 0)
        posixfile::RefuseUnlessRegular(st);
    posixfile::Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.fd < 0)
        posixfile::RaiseErrno(
            errno == ENXIO ? EACCES : errno); // a socket, or a device with nothing behind it
    // The name may have been given to something else since.
    if (::fstat(file.fd, &st) != 0)
        posixfile::RaiseErrno(errno);
    posixfile::RefuseUnlessRegular(st);
    // As it was before a byte was read: a change made while reading shows as a change.
    identity = posixfile::FileIdentity::Of(st);
    size = static_cast<long long>(st.st_size);
    RefuseUnlessItFits(size);
    return file;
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

WholeFile ReadWhole(const QString& fileName) {
    WholeFile whole;
    long long size = 0;
    posixfile::Descriptor file = Open(fileName, whole.identity, size);
    // One byte more than the file said it held, so the end shows as a read of nothing
    // without growing the buffer.
    whole.bytes.Reserve(static_cast<size_t>(size) + 1);
    for (;;) {
        size_t room = whole.bytes.Capacity() - whole.bytes.Size();
        if (room == 0)
            room = kGrowthStep;
        const size_t held = whole.bytes.Size();
        char* const into = whole.bytes.Extend(room);
        const ssize_t got = ReadSome(file.fd, into, room);
        if (got < 0) {
            const int err = errno;
            whole.bytes.Truncate(held);
            posixfile::RaiseErrno(err);
        }
        whole.bytes.Truncate(held + static_cast<size_t>(got));
        if (got == 0)
            break;
    }
    file.Close();
    return whole;
}

void SetReadFaultForTesting(long long afterBytes, int error) {
    gReadFaultAfter = afterBytes < 0 ? -1 : afterBytes;
    gReadFaultError = error;
}

} // namespace fileread
