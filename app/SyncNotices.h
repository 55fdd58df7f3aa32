#pragma once
// What the window tells and asks about a log that another program changed while it was
// open: the changes read in or merged, conflicts, a file gone, sync tools' conflict
// copies. Plain functions of the facts, so their words can be checked case by case.

#include <QString>
#include <QStringList>
#include <vector>

namespace notices {

// What a merge brought: counts, and the first rows (1-based, as the grid numbers them)
// that it marked.
struct MergeCounts {
    int added = 0;
    int changed = 0;
    int deleted = 0;
    int conflicts = 0;
    int cameBack = 0;
    int marked = 0; // rows marked in all, conflicts and rows come back together
    std::vector<int> firstMarked;
};

// Another program's version of the file taken into a log with no unsaved changes.
QString ChangesReadIn(const MergeCounts& counts);
// The same merged into unsaved changes.
QString ChangesMerged(const MergeCounts& counts);
// Conflict copies merged; skipped names those that could not be read as logs.
QString CopiesMerged(int copies, const MergeCounts& counts, const QStringList& skipped);
// The file taken in whole, as an open reads it (it came in the other encoding).
QString FileReadAgain();
// A save found the file still being written.
QString FileStillChanging();
// The log's file is gone from its place.
QString LogFileGone();
// The question about conflict copies found beside the log (their file names).
QString CopiesQuestion(const QStringList& names);
// The question before a save over a file another program changed.
QString ChangedFileQuestion();
// Next conflict asked for, with no marked row left.
QString NoMarkedRows();
// Merged copies left where they are after the save: the log lacks some of their rows (the
// merge undone, a row edited since), or the trash refused them.
QString CopiesNotTrashed(const QStringList& names);

} // namespace notices
