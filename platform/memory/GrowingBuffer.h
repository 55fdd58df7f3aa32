#pragma once
// A byte buffer that grows by doubling. A large one lives in a mapping of its own that
// grows by remapping its pages, never by copying them, and asks for huge pages: filling
// a buffer of many megabytes then costs one write of each byte and a few page faults
// rather than tens of thousands. GrowingArray keeps plain values the same way.

#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

class GrowingBuffer {
public:
    GrowingBuffer() = default;
    ~GrowingBuffer() { Release(); }
    GrowingBuffer(const GrowingBuffer&) = delete;
    GrowingBuffer& operator=(const GrowingBuffer&) = delete;
    GrowingBuffer(GrowingBuffer&& other) noexcept { Take(other); }
    GrowingBuffer& operator=(GrowingBuffer&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }

    const char* Data() const { return FData; }
    char* Data() { return FData; }
    size_t Size() const { return FSize; }
    size_t Capacity() const { return FCapacity; }

    // bytes may lie inside this buffer.
    void Append(const char* bytes, size_t count) {
        if (count <= FCapacity - FSize) {
            if (count > 0)
                std::memmove(FData + FSize, bytes, count);
            FSize += count;
        } else {
            AppendGrowing(bytes, count);
        }
    }
    void Append(std::string_view bytes) { Append(bytes.data(), bytes.size()); }
    // Room for at least capacity bytes; room never written is never touched.
    void Reserve(size_t capacity);
    // Makes room for count more bytes and returns where they go, for a read to fill;
    // they count as held until Truncate drops what was not filled.
    char* Extend(size_t count) {
        if (count > FCapacity - FSize)
            Reserve(FSize + count > FCapacity * 2 ? FSize + count : FCapacity * 2);
        char* const room = FData + FSize;
        FSize += count;
        return room;
    }
    // Drops the bytes from size on; keeps the room.
    void Truncate(size_t size) {
        if (size < FSize)
            FSize = size;
    }
    // Gives back the room past capacity (never below the bytes held).
    void Shrink(size_t capacity);
    // Drops every byte and gives the room back.
    void Release();

private:
    void AppendGrowing(const char* bytes, size_t count);
    void Take(GrowingBuffer& other) noexcept {
        FData = other.FData;
        FSize = other.FSize;
        FCapacity = other.FCapacity;
        FMapped = other.FMapped;
        other.FData = nullptr;
        other.FSize = 0;
        other.FCapacity = 0;
        other.FMapped = false;
    }

    char* FData = nullptr;
    size_t FSize = 0;
    size_t FCapacity = 0;
    bool FMapped = false;
};

// An array of plain values in a GrowingBuffer.
template <class T> class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    size_t Size() const { return FBytes.Size() / sizeof(T); }
    bool Empty() const { return FBytes.Size() == 0; }
    size_t Capacity() const { return FBytes.Capacity() / sizeof(T); }
    T* Begin() { return reinterpret_cast<T*>(FBytes.Data()); }
    T* End() { return Begin() + Size(); }
    const T* Begin() const { return reinterpret_cast<const T*>(FBytes.Data()); }
    T& operator[](size_t i) { return Begin()[i]; }
    const T& operator[](size_t i) const { return Begin()[i]; }
    const T& Back() const { return Begin()[Size() - 1]; }

    void PushBack(T value) { FBytes.Append(reinterpret_cast<const char*>(&value), sizeof(T)); }
    void Reserve(size_t count) { FBytes.Reserve(count * sizeof(T)); }
    // Shortens to count values, or lengthens with copies of value.
    void Resize(size_t count, T value) {
        if (count <= Size()) {
            FBytes.Truncate(count * sizeof(T));
            return;
        }
        Reserve(count);
        while (Size() < count)
            PushBack(value);
    }
    void Shrink(size_t count) { FBytes.Shrink(count * sizeof(T)); }
    void Release() { FBytes.Release(); }

private:
    GrowingBuffer FBytes;
};
