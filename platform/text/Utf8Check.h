#pragma once
// Whether bytes are well-formed UTF-8: every sequence the shortest for its character,
// no surrogate halves, nothing above U+10FFFF, nothing cut off at the end. Guessing a
// file's encoding runs this over all of it, so plain ASCII goes sixteen bytes a step.

#include <cstddef>
#include <string_view>

namespace utf8check {

struct Result {
    bool valid = true;
    bool multiByte = false; // at least one character of two bytes or more
};

Result Check(std::string_view bytes);

// Length of the well-formed sequence starting at bytes[pos], or 0 when none starts there.
size_t SequenceLength(std::string_view bytes, size_t pos);

} // namespace utf8check
