/*
 * Hands out small blocks by size class, from a free list when it has one and otherwise from the
 * unused end of the newest chunk, and maps a further chunk when that end is too short. Blocks
 * above kLargest go to malloc and are only counted. Single blocks never unmap a chunk: that
 * happens for all chunks at once, on destruction or move assignment, and every small block dies
 * with them.
 */
#include "platform/memory/BlockArena.h"

#include "platform/memory/HugePages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Blocks not handed out are poisoned, so the address sanitizer catches a text read
// through a view of a row that has since been rewritten or dropped.
#define QUILL_POISON(data, size) ASAN_POISON_MEMORY_REGION(data, size)
#define QUILL_UNPOISON(data, size) ASAN_UNPOISON_MEMORY_REGION(data, size)
#else
#define QUILL_POISON(data, size) ((void)(data), (void)(size))
#define QUILL_UNPOISON(data, size) ((void)(data), (void)(size))
#endif

namespace {

constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLastChunk = size_t{8} << 20;

// A mapping of size bytes. Chunks of huge-page size and more start on a huge-page
// boundary (the rest of a larger mapping is given back), so all of them can be huge.
char* MapChunk(size_t size) {
    using hugepages::kHugePage;
    const bool huge = size >= 2 * kHugePage;
    // The spare 2 MB leaves room to align. If the mapping begins at 3 MB, data starts at 4 MB, and
    // 1 MB is given back in front and 1 MB behind.
    const size_t mapped = huge ? size + kHugePage : size;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    char* data = static_cast<char*>(p);
    if (huge) {
        const auto begin = reinterpret_cast<uintptr_t>(data);
        const uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
        const size_t head = aligned - begin;
        if (head > 0)
            ::munmap(data, head);
        if (kHugePage - head > 0)
            ::munmap(reinterpret_cast<char*>(aligned) + size, kHugePage - head);
        data = reinterpret_cast<char*>(aligned);
        hugepages::Advise(data, size);
    }
    return data;
}

} // namespace

BlockArena::~BlockArena() {
    ReleaseChunks();
}

BlockArena::BlockArena(BlockArena&& other) noexcept
    : FChunks(std::move(other.FChunks)), FNext(other.FNext), FEnd(other.FEnd), FFree(other.FFree),
      FLargeBlocks(other.FLargeBlocks), FInUse(other.FInUse), FHeld(other.FHeld) {
    other.FChunks.clear();
    // These would still point into chunks that now belong to this arena.
    other.FNext = other.FEnd = nullptr;
    other.FFree.fill(nullptr);
    other.FLargeBlocks = other.FInUse = other.FHeld = 0;
}

BlockArena& BlockArena::operator=(BlockArena&& other) noexcept {
    if (this != &other) {
        ReleaseChunks();
        FChunks = std::move(other.FChunks);
        FNext = other.FNext;
        FEnd = other.FEnd;
        FFree = other.FFree;
        FLargeBlocks = other.FLargeBlocks;
        FInUse = other.FInUse;
        FHeld = other.FHeld;
        other.FChunks.clear();
        other.FNext = other.FEnd = nullptr;
        other.FFree.fill(nullptr);
        other.FLargeBlocks = other.FInUse = other.FHeld = 0;
    }
    return *this;
}

// Leaves FNext, FEnd, FFree and the counters stale, so a caller that lives on must overwrite them.
// Large blocks are not freed here.
void BlockArena::ReleaseChunks() {
    for (const Chunk& chunk : FChunks) {
        // The address range may be mapped again later, and must not come back poisoned.
        QUILL_UNPOISON(chunk.data, chunk.size);
        ::munmap(chunk.data, chunk.size);
    }
    FChunks.clear();
}

void BlockArena::AddChunk(size_t atLeast) {
    // Chunks double with what is held, so a small grid stays small and a large one
    // needs few of them.
    const size_t size = std::max(atLeast, std::clamp(FHeld, kFirstChunk, kLastChunk));
    // Room is made first, so that push_back can't throw and leak the new mapping.
    FChunks.reserve(FChunks.size() + 1);
    char* data = MapChunk(size);
    QUILL_POISON(data, size);
    FChunks.push_back({data, size});
    // What was left of the previous chunk, less than one block's size, stays unused.
    FNext = data;
    FEnd = data + size;
    FHeld += size;
}

char* BlockArena::Allocate(size_t size) {
    if (size > kLargest) {
        void* block = std::malloc(size);
        if (!block)
            throw std::bad_alloc();
        ++FLargeBlocks;
        return static_cast<char*>(block);
    }
    const size_t cls = ClassOf(size);
    // A size of 40 gives class 3, so 48 bytes.
    const size_t bytes = cls * kGrain;
    FInUse += bytes;
    if (FreeBlock* block = FFree[cls]) {
        FFree[cls] = block->next;
        QUILL_UNPOISON(block, bytes);
        return reinterpret_cast<char*>(block);
    }
    // Both pointers start null, so the first small block maps the first chunk.
    if (static_cast<size_t>(FEnd - FNext) < bytes)
        AddChunk(bytes);
    char* block = FNext;
    FNext += bytes;
    QUILL_UNPOISON(block, bytes);
    return block;
}

// The size picks both the heap or arena path and the free list, so a wrong one would corrupt them.
void BlockArena::Free(char* block, size_t size) {
    if (size > kLargest) {
        std::free(block);
        --FLargeBlocks;
        return;
    }
    const size_t cls = ClassOf(size);
    FInUse -= cls * kGrain;
    auto* freed = reinterpret_cast<FreeBlock*>(block);
    freed->next = FFree[cls];
    FFree[cls] = freed;
    // The link in the first bytes stays readable, since Allocate follows it.
    QUILL_POISON(block + sizeof(FreeBlock), cls * kGrain - sizeof(FreeBlock));
}
