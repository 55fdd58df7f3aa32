#pragma once
// Comma text as the grid takes a row from it: fields split at commas; a field in double
// quotes may hold commas and doubled quotes. Commas are found by whole characters of
// the code page, so a second byte is never taken for one.

#include <string>
#include <string_view>
#include <vector>

// The fields of text; none for an empty text.
std::vector<std::string> CommaFields(std::string_view text);
