#include "platform/memory/GrowingBuffer.h"

#include "platform/memory/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

// From this size on a buffer gets a mapping of its own.
constexpr size_t kMapFrom = size_t{1} << 20;
constexpr size_t kPage = size_t{4} << 10;

size_t RoundUp(size_t n, size_t step) {
    return (n + step - 1) / step * step;
}

} // namespace

void GrowingBuffer::Reserve(size_t capacity) {
    if (capacity <= FCapacity)
        return;
    // A buffer once mapped stays mapped, even when shrunk below the size that maps one:
    // its pages were never the allocator's.
    if (capacity < kMapFrom && !FMapped) {
        void* grown = std::realloc(FData, capacity);
        if (!grown)
            throw std::bad_alloc();
        FData = static_cast<char*>(grown);
        FCapacity = capacity;
        return;
    }
    capacity = RoundUp(capacity, kPage);
    void* grown;
    if (FMapped) {
        grown = ::mremap(FData, FCapacity, capacity, MREMAP_MAYMOVE);
    } else {
        grown =
            ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (grown != MAP_FAILED) {
            if (FSize > 0)
                std::memcpy(grown, FData, FSize);
            std::free(FData);
        }
    }
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    FData = static_cast<char*>(grown);
    FCapacity = capacity;
    FMapped = true;
    hugepages::Advise(FData, FCapacity);
}

void GrowingBuffer::AppendGrowing(const char* bytes, size_t count) {
    // The bytes may be this buffer's own, which growing can move.
    const bool inside = FData && bytes >= FData && bytes < FData + FSize;
    const size_t offset = inside ? static_cast<size_t>(bytes - FData) : 0;
    if (count > SIZE_MAX / 4 - FSize)
        throw std::bad_alloc();
    Reserve(std::max({FSize + count, FCapacity * 2, size_t{256}}));
    if (inside)
        bytes = FData + offset;
    std::memcpy(FData + FSize, bytes, count);
    FSize += count;
}

void GrowingBuffer::Shrink(size_t capacity) {
    capacity = std::max(capacity, FSize);
    if (capacity >= FCapacity)
        return;
    if (capacity == 0) {
        Release();
        return;
    }
    if (!FMapped) {
        if (void* fitted = std::realloc(FData, capacity)) {
            FData = static_cast<char*>(fitted);
            FCapacity = capacity;
        }
        return;
    }
    // A mapping shrinks in place: its tail pages are simply given back.
    capacity = RoundUp(capacity, kPage);
    if (capacity < FCapacity && ::munmap(FData + capacity, FCapacity - capacity) == 0)
        FCapacity = capacity;
}

void GrowingBuffer::Release() {
    if (FMapped)
        ::munmap(FData, FCapacity);
    else
        std::free(FData);
    FData = nullptr;
    FSize = 0;
    FCapacity = 0;
    FMapped = false;
}
