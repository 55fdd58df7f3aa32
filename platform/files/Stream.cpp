/*
 * Keeps a byte string and one position that reads and writes share and move forward.
 */
#include "platform/files/Stream.h"

#include <algorithm>
#include <cstring>

void TMemoryStream::SetPosition(long long position) {
    FPosition = std::max(position, 0LL);
}

long long TMemoryStream::Read(void* buffer, long long count) {
    const long long available = Size() - FPosition;
    const long long n = std::min(count, available);
    // Negative when the position lies past the end: 10 bytes, position 12 gives -2.
    if (n <= 0)
        return 0;
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, long long count) {
    if (count <= 0)
        return;
    // Writing 4 bytes at 8 of 10 ends at 12 and lengthens the data; it never shrinks.
    const size_t end = static_cast<size_t>(FPosition + count);
    if (end > FData.size())
        FData.resize(end);
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition += count;
}
