#pragma once
// The line number of a byte of a file, as its lines are counted when the user is told
// where something stands: CR LF, CR and LF are one line end each.

#include <algorithm>
#include <cstring>
#include <string_view>

// Counts on from the last position asked for, so positions asked in ascending order
// cost one pass over the text in all.
struct LineCounter {
    std::string_view text;
    size_t counted = 0;
    long long line = 1;

    // The line (from 1) holding the byte at offset at.
    long long LineAt(size_t at) {
        if (at <= counted)
            return line;
        const char* const begin = text.data() + counted;
        const char* const end = text.data() + at;
        line += std::count(begin, end, '\n');
        // A CR counts unless an LF follows it, which then counts instead.
        for (const char* cr = begin;
             (cr = static_cast<const char*>(std::memchr(cr, '\r', static_cast<size_t>(end - cr))));
             ++cr) {
            const size_t next = static_cast<size_t>(cr - text.data()) + 1;
            if (next >= text.size() || text[next] != '\n')
                ++line;
        }
        counted = at;
        return line;
    }
};
