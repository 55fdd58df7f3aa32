// The work list's comma texts: any text splits into fields without harm, and a list
// joined into one comma text splits back into the same strings when they can.
//
// The input is read twice: once whole as a comma text, and once cut at LF bytes into
// the strings of a list.

#include "FuzzCheck.h"
#include "storage/LightStr.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// Joining writes quotes without doubling them and ends each string with a comma, so a
// string comes back only without quotes, CR and NUL, without a character cut off at its
// end, and an empty string only where another follows.
bool ListComesBack(const std::vector<std::string_view>& strings) {
    for (std::string_view s : strings) {
        if (s.find_first_of(std::string_view("\"\r\0", 3)) != std::string_view::npos ||
            fuzz::EndsInsideCharacter(s))
            return false;
    }
    return !strings.back().empty();
}

void CheckSplit(std::string_view text) {
    TLightStrings list;
    list.Add("left from before");
    list.SetCommaText(text);
    // Each field ends at a delimiter byte that is not kept, so fields and delimiters
    // together never need more bytes than the text has.
    size_t bytes = 0;
    for (int i = 0; i < list.FCount(); ++i) {
        const std::string_view field = list.At(i);
        FUZZ_CHECK(field.find('\0') == std::string_view::npos);
        FUZZ_CHECK(field.find('\r') == std::string_view::npos);
        bytes += field.size() + 1;
    }
    FUZZ_CHECK(bytes <= text.size() + 1);
    FUZZ_CHECK(text.empty() == (list.FCount() == 0));

    // Joining what was split is harmless too.
    TLightStrings again;
    again.SetCommaText(list.GetCommaText());
}

void CheckJoin(std::string_view text) {
    const std::vector<std::string_view> strings = fuzz::Split(text, '\n');
    TLightStrings list;
    for (std::string_view s : strings)
        list.Add(std::string(s));
    const std::string joined = list.GetCommaText();
    if (!ListComesBack(strings))
        return;
    TLightStrings back;
    back.SetCommaText(joined);
    FUZZ_CHECK(back.FCount() == static_cast<int>(strings.size()));
    for (int i = 0; i < back.FCount(); ++i)
        FUZZ_CHECK(back.At(i) == strings[static_cast<size_t>(i)]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::AsText(data, size);
    CheckSplit(text);
    CheckJoin(text);
    return 0;
}
