#pragma once
// What a log file is beyond its rows: the encoding of its bytes, whether it starts with a
// byte-order mark, and how its lines end. An open finds it out and a save keeps it, so a
// file from another program goes back in the form it came in.

#include "platform/text/TextEncoding.h"

#include <string_view>

// The bytes a UTF-8 file may start with to say it is UTF-8.
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

enum class LineEnds {
    CrLf, // the program's own form, and every new log's
    Lf,   // a file whose every line ended with LF alone
};

struct LogFileForm {
    TextEncoding encoding = TextEncoding::Cp932;
    bool byteOrderMark = false; // UTF-8 only: the file starts with EF BB BF
    LineEnds lineEnds = LineEnds::CrLf;

    friend bool operator==(const LogFileForm&, const LogFileForm&) = default;
};
