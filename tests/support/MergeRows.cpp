/*
 * Turns text lines into the grids a row merge takes, and merge results back into text, so a test
 * can state input and expected output alike. TableOf splits at '|' and TextOf joins with it again.
 * Stamp gives the merge a number to order rows by, computed without a calendar. Rendered, Texts
 * and Counts each show one side of the same MergeResult.
 */
#include "MergeRows.h"

#include <charconv>

namespace mergetest {

CellTable TableOf(const QStringList& lines) {
    CellTable table(merge::kCols, 0);
    table.SetRowCount(static_cast<int>(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const QList<QByteArray> cells = lines[r].toUtf8().split('|');
        // Cells past merge::kCols are dropped, and a short line leaves the rest of its row unset.
        // "9:05||memo" still splits into three, the middle one empty.
        for (int c = 0; c < merge::kCols && c < cells.size(); ++c)
            table.SetCell(
                c, r, std::string_view(cells[c].constData(), static_cast<size_t>(cells[c].size())));
    }
    return table;
}

namespace {

// Reads digits up to a separator (or the end); false when there are none.
bool Number(std::string_view& text, char separator, int64_t& value) {
    // from_chars skips no blanks and takes no plus sign; a number too large for int64_t comes back
    // as an error and fails too.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    if (separator && !text.empty() && text.front() == separator) {
        text.remove_prefix(1);
        return true;
    }
    // Text that ends right after the digits passes even when a separator was asked for: this is
    // how "9:05" gets by without seconds.
    return separator == 0 || text.empty();
}

} // namespace

std::optional<int64_t> Stamp(std::string_view cell) {
    int64_t days = 0;
    const size_t blank = cell.find(' ');
    if (blank != std::string_view::npos) {
        std::string_view date = cell.substr(0, blank);
        int64_t year = 0, month = 0, day = 0;
        if (!Number(date, '/', year) || !Number(date, '/', month) || !Number(date, 0, day))
            return std::nullopt;
        // Every month counts as 31 days, which keeps dates in order but not their distances:
        // 2024/01/02 gives (2024 * 12 + 1) * 31 + 2 = 752961, and February 28 to March 1 is 4
        // days.
        days = (year * 12 + month) * 31 + day;
        cell.remove_prefix(blank + 1);
    }
    int64_t hours = 0, minutes = 0, seconds = 0;
    if (!Number(cell, ':', hours) || !Number(cell, ':', minutes))
        return std::nullopt;
    if (!cell.empty() && !Number(cell, 0, seconds))
        return std::nullopt;
    // Without a date days is 0, so "9:05" gives (9 * 60 + 5) * 60 = 32700.
    return ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
}

namespace {

QString TextOf(const merge::MergedRow& row, merge::Rows mine, merge::Rows theirs) {
    QStringList cells;
    for (int c = 0; c < merge::kCols; ++c) {
        const std::string_view cell = merge::CellOf(row, c, mine, theirs);
        cells << QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size()));
    }
    return cells.join(QLatin1Char('|'));
}

} // namespace

QStringList Rendered(const merge::MergeResult& result, merge::Rows mine, merge::Rows theirs) {
    QStringList lines;
    for (const merge::MergedRow& row : result.rows) {
        QString line = TextOf(row, mine, theirs);
        // The order of the marks is fixed, as tests compare whole lines: a row with both ends in "
        // [conflict] [came back]".
        if (row.conflict)
            line += QStringLiteral(" [conflict]");
        if (row.cameBack)
            line += QStringLiteral(" [came back]");
        lines << line;
    }
    return lines;
}

QStringList Texts(const merge::MergeResult& result, merge::Rows mine, merge::Rows theirs) {
    QStringList lines;
    for (const merge::MergedRow& row : result.rows)
        lines << TextOf(row, mine, theirs);
    return lines;
}

QString Counts(const merge::MergeResult& result) {
    QString counts = QStringLiteral("added %1 changed %2 deleted %3 conflicts %4 back %5")
                         .arg(result.added)
                         .arg(result.changed)
                         .arg(result.deleted)
                         .arg(result.conflicts)
                         .arg(result.cameBack);
    if (result.sameAsMine)
        counts += QStringLiteral(" same as mine");
    if (result.sameAsTheirs)
        counts += QStringLiteral(" same as theirs");
    return counts;
}

} // namespace mergetest
