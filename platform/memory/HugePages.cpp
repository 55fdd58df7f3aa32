#include "platform/memory/HugePages.h"

#include <cstdint>
#include <sys/mman.h>

namespace hugepages {

void Advise(void* data, size_t bytes) {
    if (bytes < 2 * kHugePage)
        return;
    // Whole pages only, but all of them: advising part of a mapping would split it, and a
    // mapping in pieces can no longer grow by remapping.
    constexpr uintptr_t kPage = 4096;
    const auto begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kPage - 1) / kPage * kPage;
    const uintptr_t last = (begin + bytes) / kPage * kPage;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

QString UninitializedString(qsizetype length) {
    QString text(length, Qt::Uninitialized);
    Advise(text.data(), static_cast<size_t>(text.size()) * sizeof(QChar));
    return text;
}

} // namespace hugepages
