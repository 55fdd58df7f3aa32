#pragma once
// A byte stream with just what the work list needs of one: its size, where it
// stands, and reading and writing blocks at that position.

#include <string>

class TStream {
public:
    virtual ~TStream() = default;
    virtual long long Size() const = 0;
    virtual long long Position() const = 0;
    // Reads up to count bytes into buffer, returns how many arrived.
    virtual long long Read(void* buffer, long long count) = 0;
    // Writes count bytes from buffer; a stream that cannot take them all raises.
    virtual void Write(const void* buffer, long long count) = 0;
};

// A stream over bytes held in memory. Writing past the end lengthens it.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes) : FData(std::move(bytes)) {}

    long long Size() const override { return static_cast<long long>(FData.size()); }
    long long Position() const override { return FPosition; }
    // Positions beyond the end are allowed; a write there fills the gap with NUL bytes.
    void SetPosition(long long position);
    long long Read(void* buffer, long long count) override;
    void Write(const void* buffer, long long count) override;

    const std::string& Bytes() const { return FData; }

private:
    std::string FData;
    long long FPosition = 0;
};
