#pragma once
// How the find reads characters alike: the two distinctions of the find bar, and the
// folds they switch off, shared by the cells of both encodings.

struct FindOptions {
    // 「大文字と小文字を区別」
    bool matchCase = false;
    // 「全角と半角を区別」
    bool matchWidth = false;

    bool operator==(const FindOptions&) const = default;
};

// The folds both encodings share, on one UTF-16 character: full-width ASCII and the
// ideographic space to half width, half-width kana to full width (their separate voiced
// marks to ゛ and ゜), then upper case to lower.
char16_t FoldChar(char16_t u, FindOptions options);
