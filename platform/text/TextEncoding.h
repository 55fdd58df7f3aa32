#pragma once
// The two encodings a log's bytes can be in. A log is Shift-JIS (CP932) unless its file
// was UTF-8; every cell, line and rendered export line of that log holds bytes of its
// encoding, and everything that turns those bytes into characters asks which it is.

enum class TextEncoding {
    Cp932, // Shift-JIS as Windows writes it: what the program writes by default
    Utf8,
};
