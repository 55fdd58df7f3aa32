#pragma once
// Opening a file to read it as a log: only a regular file, never blocking on a pipe or a
// device, never one larger than the memory can hold while it is opened; and reading it
// whole. The work list's line reading and the log's reading share it.

#include "platform/files/PosixFile.h"
#include "platform/memory/GrowingBuffer.h"

#include <QString>
#include <sys/types.h>

namespace fileread {

// Opens the file for reading; identity is what it was before a byte was read and size
// its length then. Raises EInOutError, or Exception for a file too large.
posixfile::Descriptor Open(const QString& fileName, posixfile::FileIdentity& identity,
                           long long& size);

// One read(2), retried when interrupted; -1 with errno on failure.
ssize_t ReadSome(int fd, char* buffer, size_t count);

struct WholeFile {
    GrowingBuffer bytes;
    posixfile::FileIdentity identity;
};

// Every byte of the file, read into one buffer (huge pages where there are many).
WholeFile ReadWhole(const QString& fileName);

// Test seam: the next read delivers afterBytes more bytes and then fails with the
// system error number error. A negative afterBytes disarms it.
void SetReadFaultForTesting(long long afterBytes, int error);

} // namespace fileread
