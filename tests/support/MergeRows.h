#pragma once
// Logs for the row merge's tests written as text: one "stamp|log|memo" line a row, and
// the merged rows read back the same way with their marks.

#include "merge/RowMerge.h"
#include "platform/grid/CellTable.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string_view>

namespace mergetest {

// A grid holding one row per line, cells split at '|'.
CellTable TableOf(const QStringList& lines);

inline merge::Rows RowsOf(const CellTable& table) {
    return merge::Rows{&table, 0, table.RowCount()};
}

// The tests' stamps: "[yyyy/MM/dd ]H:mm[:ss]" to seconds; anything else has none.
std::optional<int64_t> Stamp(std::string_view cell);
inline const merge::StampKey& StampKey() {
    static const merge::StampKey key = Stamp;
    return key;
}

// The merged rows as "stamp|log|memo" lines, a conflict's marked " [conflict]" and a row
// that came back " [came back]".
QStringList Rendered(const merge::MergeResult& result, merge::Rows mine, merge::Rows theirs);

// The merged rows' text alone, without marks.
QStringList Texts(const merge::MergeResult& result, merge::Rows mine, merge::Rows theirs);

// The counts as the window words them: "added 1 changed 0 deleted 0 conflicts 0 back 0",
// then " same as mine" and/or " same as theirs".
QString Counts(const merge::MergeResult& result);

} // namespace mergetest
