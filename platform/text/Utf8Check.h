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

// The same by one way of checking: thirty-two bytes at a time where the processor can
// (wide), or a character at a time; tests hold the two against each other.
Result CheckForTesting(std::string_view bytes, bool wide);

} // namespace utf8check
