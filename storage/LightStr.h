#pragma once
// TLightStrings: an ordered list of byte strings that carries lines between the
// grid and the disk or clipboard. Its slot count grows in steps of 32 and is
// observable as FCapacity; the storage underneath grows geometrically, so
// adding stays cheap however long the list gets. The strings are kept back to
// back in one buffer, each followed by CR LF, so a million lines cost one
// allocation rather than a million, and the joined text is that buffer itself.

#include "platform/files/PosixFile.h"
#include "platform/memory/GrowingBuffer.h"

#include <QString>
#include <cassert>
#include <initializer_list>
#include <string>
#include <string_view>

class TStream;

class TLightStrings {
public:
    // The largest number of slots the list will hold.
    static constexpr int MaxListSize = 134217727;

    TLightStrings() = default;
    TLightStrings(const TLightStrings&) = delete;
    TLightStrings& operator=(const TLightStrings&) = delete;
    virtual ~TLightStrings();

    int FCount() const { return FCountValue; }
    int FCapacity() const { return FCapacityValue; }

    // Appends a copy of s and returns its index. s may be a string of this list.
    int Add(std::string_view s);
    // Appends the parts joined as one string, as Add would; they must not be strings of
    // this list.
    int AddJoined(std::initializer_list<std::string_view> parts);
    // Appends the string that write(GrowingBuffer&) appends straight to the list's own
    // buffer, as Add would with those bytes; write must not read strings of this list.
    template <class Write> int AddWritten(Write&& write) {
        MakeRoomForOne();
        try {
            write(FText);
        } catch (...) {
            DropUnfinished();
            throw;
        }
        return EndString();
    }
    // Removes every string and releases the slots.
    void Clear();
    // The string at index; a bad index raises the list error.
    std::string Get(int index) const;
    // The string at index without a copy or a range check, for loops over the list.
    // Valid until the list next changes.
    std::string_view At(int index) const {
        assert(index >= 0 && index < FCountValue);
        const size_t i = static_cast<size_t>(index);
        const size_t start = i == 0 ? 0 : FEnds[i - 1] + 2;
        return std::string_view(FText.Data() + start, FEnds[i] - start);
    }
    // What GetText returns, without a copy; valid until the list next changes.
    std::string_view Text() const { return std::string_view(FText.Data(), FText.Size()); }

    // Every string followed by CR LF.
    virtual std::string GetText() const;
    // Replaces the contents by the lines of text. text must not point into this list.
    virtual void SetText(std::string_view text);
    virtual void SetCount(int newCount);
    virtual void SetCapacity(int newCapacity);
    // Replaces the contents by the comma-separated fields of text. text must not
    // point into this list.
    virtual void SetCommaText(std::string_view text);
    virtual std::string GetCommaText() const;
    // Raises Exception with the list's range message.
    virtual void Error() const;
    // Replaces the contents by the lines of a text file; raises EInOutError.
    virtual void LoadFromFile(const QString& fileName);
    // Writes every string and CR LF into the file, replacing it only once all is
    // written; raises EInOutError and leaves the old file as it was on failure.
    virtual void SaveToFile(const QString& fileName) const;
    // The same, giving the identity of the file as written.
    void SaveToFile(const QString& fileName, posixfile::FileIdentity* written) const;
    virtual void SaveToStream(TStream& stream) const;
    // Replaces the contents by the lines of the rest of the stream. When the
    // stream delivers fewer bytes than its size promised, the bytes that came are used.
    virtual void LoadFromStream(TStream& stream);
    // Index of the first string with exactly these bytes, or -1.
    virtual int IndexOf(std::string_view s) const;

private:
    // Adds the lines of the open file; see LoadFromFile.
    void ReadLines(int fd);
    // A slot for one more string: the slots grow in steps of 32.
    void MakeRoomForOne() {
        if (FCountValue == FCapacityValue)
            SetCapacity(FCapacityValue + 32);
    }
    // Ends a string at the end of the text so far (its slot must be there) and returns
    // its index.
    int EndString() {
        FEnds.PushBack(FText.Size());
        FText.Append("\r\n", 2);
        return FCountValue++;
    }
    // Discards bytes past the end of the last string (a line cut short by an error).
    void DropUnfinished() { FText.Truncate(FCountValue == 0 ? 0 : FEnds.Back() + 2); }

    // The FCount strings, each followed by CR LF; string i ends at FEnds[i] and starts
    // after the CR LF of the one before. The slots above FCount are empty and take no room.
    GrowingBuffer FText;
    GrowingArray<size_t> FEnds;
    int FCountValue = 0;
    int FCapacityValue = 0;
};
