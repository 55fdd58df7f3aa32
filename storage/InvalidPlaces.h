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

// The first lead byte in [from, to) of text that starts a character and whose next byte
// cannot follow it, or that is text's last byte; npos when there is none. from must
// start a character; the byte after a place found starts one.
size_t NextCp932(std::string_view text, size_t from, size_t to);

// The first position in [from, to) of text where a byte begins no well-formed UTF-8
// character, from a character start; npos when there is none.
size_t NextUtf8(std::string_view text, size_t from, size_t to);
// How many bytes from at (where NextUtf8 found a place) a decoder replaces with one
// mark: a lead byte and the continuation bytes that fit it, or a single byte.
size_t Utf8PlaceLength(std::string_view text, size_t at);

// Counts places, given in ascending order, into invalid with their lines.
class Tally {
public:
    Tally(std::string_view file, InvalidBytes& invalid) : FLines{file}, FInvalid(invalid) {}
    void Note(size_t at) {
        ++FInvalid.places;
        FInvalid.NoteLine(FLines.LineAt(at));
    }

private:
    LineCounter FLines;
    InvalidBytes& FInvalid;
};

// Counts the Shift-JIS places in [from, to) of tally's file, from a character start.
void CountCp932(std::string_view file, size_t from, size_t to, Tally& tally);
// Counts the UTF-8 places of file from from on.
void CountUtf8(std::string_view file, size_t from, Tally& tally);

// Once a reading has found places in invalid.readAs: whether the whole file is valid in
// the other encoding, or, read as Shift-JIS, where a head of UTF-8 ends. utf8Valid is
// whether file is valid UTF-8, where that is known already.
void WeighOtherEncoding(std::string_view file, std::optional<bool> utf8Valid,
                        InvalidBytes& invalid);

} // namespace invalidplaces
