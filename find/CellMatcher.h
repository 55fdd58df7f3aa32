#pragma once
// Whether a cell's bytes hold a text the user looks for, as Japanese users expect it: by
// whole characters of the log's encoding (never from a second byte of Shift-JIS, never
// inside a UTF-8 sequence), and by default with letter case and full/half width folded
// away (ＡＢＣ = abc, ｶﾞ = ガ).
//
// Both sides are read as canonical character codes: a character's code after folding
// (in Shift-JIS a single byte below 0x100, a double-byte character as lead << 8 |
// second; in UTF-8 the code point). The query is folded once; a cell is folded only when
// a quick scan of its bytes for one of the query's characters, in every raw form that
// folds to it, finds a candidate. With both distinctions on, a cell is compared byte for
// byte, unless in a UTF-8 log a character of the query has another spelling that is the
// same character (see Utf8Folding).

#include "find/CharFolding.h"
#include "platform/text/TextEncoding.h"

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CellMatcher {
public:
    enum class Status {
        Ready,
        // Nothing to look for.
        Empty,
        // The query holds a character that no cell of a Shift-JIS log can hold: nothing
        // can match.
        Unstorable
    };

    CellMatcher() = default;
    CellMatcher(const QString& query, FindOptions options, TextEncoding encoding);

    Status State() const { return FStatus; }
    const QString& Query() const { return FQuery; }
    FindOptions Options() const { return FOptions; }
    TextEncoding Encoding() const { return FEncoding; }

    // Whether the cell holds the query.
    bool Matches(std::string_view cell) const;

    // Whether any of these cells may hold the query: false means none does. Cells that
    // lie back to back in memory (a row of the grid's storage) are scanned as one.
    bool MayMatchAny(const std::string_view* cells, int count) const;

    // The canonical codes of a text, as the matcher compares them (for tests).
    static std::vector<uint32_t> Canonical(std::string_view bytes, FindOptions options,
                                           TextEncoding encoding);

private:
    // A byte sequence that one of the query's characters may be written as in a cell.
    struct Form {
        std::string bytes;
    };

    bool MatchesExact(std::string_view cell) const;
    bool MatchesFolded(std::string_view cell) const;
    bool HasCandidate(std::string_view text) const;
    void ChooseForms();
    bool ExactInUtf8(const std::vector<std::vector<std::string>>& forms) const;

    Status FStatus = Status::Empty;
    QString FQuery;
    FindOptions FOptions;
    TextEncoding FEncoding = TextEncoding::Cp932;
    // The query's bytes, compared as they are when both distinctions are on.
    std::string FBytes;
    // The query's canonical codes.
    std::vector<uint32_t> FCodes;
    // Cells are compared with the query's bytes as they are.
    bool FExact = false;
    // Every canonical code of the query is an ASCII byte.
    bool FAsciiQuery = false;
    // The forms that the quick scan looks for; empty when no character makes a useful
    // scan and every cell is folded.
    std::vector<Form> FForms;
    size_t FLongestForm = 0;
};
