#pragma once
// Small memory blocks carved out of large chunks, for the rows of a big grid: a million
// rows then cost a handful of mappings on huge pages instead of a million heap blocks
// and their page faults, and dropping the whole log is a handful of unmaps. A freed block
// is kept for the next block of its size; blocks above kLargest come from the heap.

#include <array>
#include <cstddef>
#include <vector>

class BlockArena {
public:
    static constexpr size_t kGrain = 16;
    static constexpr size_t kLargest = 2048;

    BlockArena() = default;
    ~BlockArena();
    BlockArena(const BlockArena&) = delete;
    BlockArena& operator=(const BlockArena&) = delete;
    BlockArena(BlockArena&& other) noexcept;
    BlockArena& operator=(BlockArena&& other) noexcept;

    // A block of at least size bytes (size > 0), aligned for any small value.
    char* Allocate(size_t size);
    // Gives back a block of this arena; size as it was allocated with.
    void Free(char* block, size_t size);

    // Blocks above kLargest still allocated; the arena can't drop them wholesale.
    size_t LargeBlocks() const { return FLargeBlocks; }
    // Bytes of the small blocks allocated, and of the chunks they come from.
    size_t BytesInUse() const { return FInUse; }
    size_t BytesHeld() const { return FHeld; }

private:
    struct Chunk {
        char* data;
        size_t size;
    };
    struct FreeBlock {
        FreeBlock* next;
    };

    static size_t ClassOf(size_t size) { return (size + kGrain - 1) / kGrain; }
    void AddChunk(size_t atLeast);
    void ReleaseChunks();

    std::vector<Chunk> FChunks;
    char* FNext = nullptr;
    char* FEnd = nullptr;
    std::array<FreeBlock*, kLargest / kGrain + 1> FFree{};
    size_t FLargeBlocks = 0;
    size_t FInUse = 0;
    size_t FHeld = 0;
};
