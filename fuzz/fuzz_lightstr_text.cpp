// The work list splitting any text into lines, directly and from a stream that may
// stand anywhere and may deliver less than it promised.
//
// The input's first two bytes place the stream (a position, possibly past the end)
// and cut its delivery short; the rest is the text.

#include "FuzzCheck.h"
#include "platform/files/Stream.h"
#include "storage/LightStr.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// CR LF, a lone CR and a lone LF each end one line; a NUL ends the text; a final line
// end adds no empty line; a text that is not empty gives at least one line.
std::vector<std::string> ExpectedLines(std::string_view text) {
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);
    if (text.empty())
        return {std::string()};
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

void CheckList(const TLightStrings& list, const std::vector<std::string>& expected) {
    FUZZ_CHECK(list.FCount() == static_cast<int>(expected.size()));
    FUZZ_CHECK(list.FCapacity() == list.FCount());
    for (int i = 0; i < list.FCount(); ++i)
        FUZZ_CHECK(list.At(i) == expected[static_cast<size_t>(i)]);
}

// A memory stream that hands out at most limit bytes in all, whatever its size says.
class ShortStream : public TMemoryStream {
public:
    ShortStream(std::string bytes, long long limit)
        : TMemoryStream(std::move(bytes)), FLimit(limit) {}
    long long Read(void* buffer, long long count) override {
        const long long got = TMemoryStream::Read(buffer, std::min(count, FLimit));
        FLimit -= got;
        return got;
    }

private:
    long long FLimit;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const std::string_view text = fuzz::AsText(data + 2, size - 2);

    TLightStrings list;
    list.Add("left from before");
    list.SetText(text);
    const std::vector<std::string> expected = ExpectedLines(text);
    CheckList(list, expected);

    // Lines hold no line end and no NUL, so joining them and splitting again is exact.
    const std::string joined = list.GetText();
    TLightStrings again;
    again.SetText(joined);
    CheckList(again, expected);

    const size_t position = data[0] % (text.size() + 3);
    const size_t limit = data[1];
    ShortStream stream{std::string(text), static_cast<long long>(limit)};
    stream.SetPosition(static_cast<long long>(position));
    list.LoadFromStream(stream);
    const std::string_view rest =
        position >= text.size() ? std::string_view() : text.substr(position, limit);
    CheckList(list, ExpectedLines(rest));
    return 0;
}
