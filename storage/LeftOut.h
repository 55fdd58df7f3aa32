#pragma once
// What an open could not place in the log's cells: fields after the third non-empty one
// of a line, the bytes after a NUL in a line, and what follows a byte 26 that is not the
// file's last byte. A save over the same file would lose it, so the log remembers it
// until it is saved, closed or another log is opened.

#include <cstddef>
#include <cstdint>
#include <vector>

struct LeftOut {
    // How many of the first lines holding something left out are remembered.
    static constexpr size_t kLinesKept = 5;

    int64_t fields = 0;    // whole fields dropped past the third
    int64_t bytes = 0;     // bytes dropped: those fields', after a NUL, after a byte 26
    int64_t lineCount = 0; // lines (1-based, as the file counts them) with anything left out
    std::vector<int64_t> firstLines; // the first kLinesKept of them, ascending
    bool afterEndMark = false;       // a byte 26 stood before the file's last byte
    int64_t lastLine = 0;            // the last line noted

    bool Any() const { return bytes > 0 || fields > 0 || afterEndMark; }
    // Notes that something of line was left out; lines come in ascending order.
    void NoteLine(int64_t line) {
        if (line == lastLine)
            return;
        lastLine = line;
        ++lineCount;
        if (firstLines.size() < kLinesKept)
            firstLines.push_back(line);
    }

    friend bool operator==(const LeftOut&, const LeftOut&) = default;
};
