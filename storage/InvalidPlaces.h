#pragma once
// Finding the places where a file's bytes are not valid in an encoding, and where they
// stand, so that a file read in the wrong encoding (or holding two) is told at its open
// rather than shown as marks without a word.

#include "storage/LeftOut.h"
#include "storage/LineCounter.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace invalidplaces {

// Counts places, given in ascending order, into invalid with their lines.
class Tally {
public:
    Tally(std::string_view file, InvalidBytes& invalid) : FLines{file}, FInvalid(invalid) {}
    void Note(size_t at) {
        ++FInvalid.places;
        // A file in the wrong encoding has places all over its lines: each line is
        // counted to once.
        if (at < FLineEnd)
            return;
        FInvalid.NoteLine(FLines.LineAt(at));
        const std::string_view file = FLines.text;
        for (FLineEnd = at;
             FLineEnd < file.size() && file[FLineEnd] != '\r' && file[FLineEnd] != '\n';
             ++FLineEnd) {
        }
    }

private:
    LineCounter FLines;
    InvalidBytes& FInvalid;
    size_t FLineEnd = 0; // the line end after the last place noted
};

// Counts the Shift-JIS places in [from, to) of tally's file, from a character start: the
// lead bytes that start a character and whose next byte cannot follow them, or that are
// the file's last byte.
void CountCp932(std::string_view file, size_t from, size_t to, Tally& tally);
// Counts the UTF-8 places of file from from on: each longest run of bytes that begins no
// well-formed character.
void CountUtf8(std::string_view file, size_t from, Tally& tally);

// Once a reading has found places in invalid.readAs: whether the whole file is valid in
// the other encoding, or, read as Shift-JIS, where a head of UTF-8 ends. utf8Valid is
// whether file is valid UTF-8, where that is known already.
void WeighOtherEncoding(std::string_view file, std::optional<bool> utf8Valid,
                        InvalidBytes& invalid);

} // namespace invalidplaces
