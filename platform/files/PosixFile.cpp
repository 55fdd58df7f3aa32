/*
 * Builds file identities from stat results and closes owned descriptors; IdentityAt hands errno
 * back, while Close and RefuseUnlessRegular raise theirs as EInOutError.
 */
#include "platform/files/PosixFile.h"

#include "platform/Errors.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace posixfile {

FileIdentity FileIdentity::Of(const struct stat& st) {
    FileIdentity id;
    id.known = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modifiedNs = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    id.changedNs = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    return id;
}

FileIdentity IdentityAt(const QString& fileName, int* err) {
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0) {
        if (err)
            *err = errno;
        return {};
    }
    if (err)
        *err = 0;
    return FileIdentity::Of(st);
}

void RaiseErrno(int err) {
    throw EInOutError(EInOutError::CodeFromErrno(err));
}

void RefuseUnlessRegular(const struct stat& st) {
    if (S_ISDIR(st.st_mode))
        RaiseErrno(EISDIR);
    // Pipes, sockets and devices end here; a directory already got its own error above.
    if (!S_ISREG(st.st_mode))
        RaiseErrno(EACCES);
}

Descriptor::~Descriptor() {
    if (fd >= 0)
        ::close(fd);
}

void Descriptor::Close() {
    const int f = fd;
    // Cleared before the close: if that fails and throws, the destructor sees -1 and does not
    // close the number again.
    fd = -1;
    if (::close(f) != 0)
        RaiseErrno(errno);
}

} // namespace posixfile
