#include "platform/files/PosixFile.h"

#include "platform/Errors.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace posixfile {

void RaiseErrno(int err) {
    throw EInOutError(EInOutError::CodeFromErrno(err));
}

void RefuseUnlessRegular(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        RaiseErrno(EISDIR);
    if (!S_ISREG(st.st_mode))
        RaiseErrno(EACCES);
}

Descriptor::~Descriptor() {
    if (fd >= 0)
        ::close(fd);
}

void Descriptor::Close() {
    const int f = fd;
    fd = -1;
    if (::close(f) != 0)
        RaiseErrno(errno);
}

} // namespace posixfile
