#pragma once
// Comma text as the grid takes a row from it: fields split at commas; a field in double
// quotes may hold commas and doubled quotes. Commas are found by whole characters of
// the text's encoding, so a Shift-JIS second byte is never taken for one (in UTF-8 no
// byte of a longer character is ASCII).

#include "platform/text/TextEncoding.h"

#include <string>
#include <string_view>
#include <vector>

// The fields of text; none for an empty text.
std::vector<std::string> CommaFields(std::string_view text,
                                     TextEncoding encoding = TextEncoding::Cp932);
