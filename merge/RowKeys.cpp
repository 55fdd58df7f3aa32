#include "merge/RowHashing.h"

#include "platform/memory/HugePages.h"

#include <cstring>

namespace merge {

namespace {

// A wyhash-style mix: one 64×64→128-bit multiply folded back to 64 bits carries every
// input bit into every output bit, at a few cycles for 16 bytes.
constexpr uint64_t kSeed0 = 0xa0761d6478bd642fULL;
constexpr uint64_t kSeed1 = 0xe7037ed1a0b428dbULL;
constexpr uint64_t kSeed2 = 0x8ebc6af09c88c6e3ULL;
constexpr uint64_t kSeed3 = 0x589965cc75374cc3ULL;

inline uint64_t Mix(uint64_t a, uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

inline uint64_t Load64(const char* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// Up to 8 bytes, zero-padded: the length mixed in at the end tells "a" from "a\0".
inline uint64_t LoadTail(const char* p, size_t n) {
    uint64_t value = 0;
    std::memcpy(&value, p, n);
    return value;
}

} // namespace

uint64_t HashCell(std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    uint64_t state = kSeed0 ^ Mix(bytes.size() ^ kSeed1, kSeed2);
    while (left > 16) {
        state = Mix(Load64(p) ^ kSeed1, Load64(p + 8) ^ state);
        p += 16;
        left -= 16;
    }
    uint64_t low = 0;
    uint64_t high = 0;
    if (left > 8) {
        low = Load64(p);
        high = LoadTail(p + 8, left - 8);
    } else if (left > 0) {
        low = LoadTail(p, left);
    }
    state = Mix(low ^ kSeed1, high ^ state);
    return Mix(state ^ kSeed3, bytes.size() ^ kSeed0);
}

uint64_t RowHashOf(const uint64_t (&cells)[kCols]) {
    // Each cell hashed on its own first: "a,bc" and "ab,c" are different rows.
    uint64_t state = kSeed3;
    for (int c = 0; c < kCols; ++c)
        state = Mix(state ^ cells[c], kSeed1 + static_cast<uint64_t>(c));
    return state;
}

uint64_t EmptyCellHash() {
    static const uint64_t empty = HashCell({});
    return empty;
}

RowKey KeyOf(const GridCells& grid, int row) {
    RowKey key;
    const int cols = grid.ColCount() < kCols ? grid.ColCount() : kCols;
    for (int c = 0; c < kCols; ++c)
        key.cells[c] = HashCell(c < cols ? grid.Cell(c, row) : std::string_view());
    key.row = RowHashOf(key.cells);
    return key;
}

std::vector<RowKey> KeysOf(Rows rows) {
    // Filled as made, not zeroed first, on huge pages where the system has them: on a
    // million rows the page faults of 32 MB touched for the first time cost more than
    // the hashing.
    std::vector<RowKey> keys;
    keys.reserve(static_cast<size_t>(rows.count));
    hugepages::Advise(keys.data(), keys.capacity() * sizeof(RowKey));
    for (int i = 0; i < rows.count; ++i)
        keys.push_back(KeyOf(*rows.grid, rows.first + i));
    return keys;
}

} // namespace merge
