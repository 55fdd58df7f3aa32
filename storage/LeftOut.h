#pragma once
// What an open could not place in the log's cells: fields after the third non-empty one
// of a line, the bytes after a NUL in a line, and what follows a byte 26 that is not the
// file's last byte. A save over the same file would lose it, so the log remembers it
// until it is saved, closed or another log is opened. Beside it, the places where the
// file's bytes are not valid in the encoding the log was read in: the cells keep those
// bytes as they are, but an edit of such a cell loses them, and a file read in the wrong
// encoding shows nothing but such places; so they are told and asked about alike.

#include "platform/text/TextEncoding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The lines of a file where something was found, as the user is told of them.
struct NotedLines {
    // How many of the first lines holding something are remembered.
    static constexpr size_t kLinesKept = 5;

    int64_t lineCount = 0;           // lines (1-based, as the file counts them) holding something
    std::vector<int64_t> firstLines; // the first kLinesKept of them, ascending
    int64_t lastLine = 0;            // the last line noted

    // Notes that line holds something; lines come in ascending order.
    void NoteLine(int64_t line) {
        if (line == lastLine)
            return;
        lastLine = line;
        ++lineCount;
        if (firstLines.size() < kLinesKept)
            firstLines.push_back(line);
    }

    friend bool operator==(const NotedLines&, const NotedLines&) = default;
};

// Where the bytes of a file are not valid in the encoding it was read in: a Shift-JIS
// lead byte whose next byte cannot follow it, or each longest run of bytes that begins no
// UTF-8 character (as a decoder replaces it by one mark). The lines are those holding one.
struct InvalidBytes : NotedLines {
    int64_t places = 0;
    TextEncoding readAs = TextEncoding::Cp932;
    bool validInOther = false; // the whole file is valid in the other encoding
    // Read as Shift-JIS: the line where the file stops being valid UTF-8, when the part
    // before it is UTF-8 that the Shift-JIS reading found invalid; 0 otherwise.
    int64_t utf8Until = 0;

    bool Any() const { return places > 0; }

    friend bool operator==(const InvalidBytes&, const InvalidBytes&) = default;
};

struct LeftOut : NotedLines {
    int64_t fields = 0;        // whole fields dropped past the third
    int64_t bytes = 0;         // bytes dropped: those fields', after a NUL, after a byte 26
    bool afterEndMark = false; // a byte 26 stood before the file's last byte
    InvalidBytes invalid;

    // Something of the file is not in the cells.
    bool Any() const { return bytes > 0 || fields > 0 || afterEndMark; }
    // The user is told of the file at its open, and asked before a save over it.
    bool AnyToTell() const { return Any() || invalid.Any(); }

    friend bool operator==(const LeftOut&, const LeftOut&) = default;
};
