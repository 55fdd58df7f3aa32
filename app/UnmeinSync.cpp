// The main window's care for a log whose file another program changes while it is open:
// a sync tool bringing the other machine's version, a shell appending a line. With no
// unsaved changes the log follows its file; with unsaved changes the file's version is
// merged into them; a save over a file changed meanwhile offers the merge; the copies
// sync tools leave beside the log when both machines saved are offered for merging and
// go to the trash once the merged log is saved. Nothing here writes the log's file.

#include "app/Unmein.h"

#include "app/LogWatch.h"
#include "app/SyncNotices.h"
#include "merge/RowMerge.h"
#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/grid/CellTable.h"
#include "platform/grid/StringGrid.h"
#include "platform/text/Cp932.h"
#include "platform/text/TextCodec.h"
#include "platform/widgets/MenuItem.h"
#include "platform/widgets/NoteBar.h"
#include "recovery/RecoveryRecord.h"
#include "storage/ConflictCopies.h"
#include "storage/FileRead.h"
#include "storage/Transcode.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QStandardPaths>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// How many marked rows a note names by number.
constexpr size_t kRowsNamed = 5;
// How often a save reads a file that changes while it is read before giving up.
constexpr int kReadsBeforeSave = 5;

// A stamp's place in time for ordering rows added on both sides; none for a row whose
// Date cell is no stamp (empty, a blank, a word).
merge::StampKey StampKeyOf(const FormatSettings& settings, int year, TextEncoding encoding) {
    return [settings, year, encoding](std::string_view cell) -> std::optional<int64_t> {
        // Every stamp starts with a digit: the rest is passed over without a parse.
        if (cell.empty() || cell[0] < '0' || cell[0] > '9')
            return std::nullopt;
        try {
            const bool ascii =
                std::all_of(cell.begin(), cell.end(), [](char ch) { return (ch & 0x80) == 0; });
            const TDateTime t =
                ascii || encoding == TextEncoding::Cp932
                    ? StrToDateTime(cell, settings, year)
                    : StrToDateTime(textcodec::Recode(cell, encoding, TextEncoding::Cp932),
                                    settings, year);
            return ((((int64_t(t.Year) * 13 + t.Month) * 32 + t.Day) * 24 + t.Hour) * 60 +
                    t.Minute) *
                       60 +
                   t.Second;
        } catch (...) {
            return std::nullopt;
        }
    };
}

// A file's rows, read as an open reads them, in a table of their own.
struct FileRows {
    CellTable table{merge::kCols, 0};
    LogReading reading;
    merge::Rows Rows() const { return {&table, 0, reading.rows}; }
};

FileRows ReadRows(std::string_view bytes, std::optional<TextEncoding> encoding = std::nullopt) {
    FileRows rows;
    rows.reading = ReadLogRows(bytes, encoding, rows.table, 0);
    rows.table.SetRowCount(rows.reading.rows);
    return rows;
}

// The rows in the encoding to, what the conversion replaced noted in replaced.
void ConvertRows(FileRows& rows, TextEncoding to, transcode::Replaced& replaced) {
    CellTable converted(merge::kCols, rows.reading.rows);
    transcode::ConvertRows(rows.table, 0, rows.reading.rows, rows.reading.form.encoding, to,
                           converted, 0, &replaced);
    rows.table = std::move(converted);
    rows.reading.form.encoding = to;
}

// Whether bytes look like a log at all: a file with NUL bytes in its head is some other
// kind of file that happens to bear a conflict copy's name.
bool LooksLikeText(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 64 * 1024);
    return std::memchr(head.data(), 0, head.size()) == nullptr;
}

// What a marked row is known by: its cells' hashes, so the mark goes with the row when it
// moves and comes off when it is edited.
uint64_t MarkOf(const uint64_t (&cells)[merge::kCols]) {
    uint64_t mark = 0;
    for (uint64_t cell : cells)
        mark = (mark ^ cell) * 0x9E3779B97F4A7C15ull + (mark >> 29);
    return mark;
}

// A conflict copy's rows, in the encoding to, what the conversion replaced noted in
// replaced; none when the copy can't be read (a folder, a pipe, a file too large or
// unreadable) or is no text.
std::optional<FileRows> ReadCopy(const QString& path, TextEncoding to,
                                 transcode::Replaced& replaced) {
    std::optional<FileRows> copy;
    try {
        fileread::WholeFile file = fileread::ReadWhole(path);
        const std::string_view bytes(file.bytes.Data(), file.bytes.Size());
        if (!LooksLikeText(bytes))
            return std::nullopt;
        copy = ReadRows(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (copy->reading.form.encoding != to)
        ConvertRows(*copy, to, replaced);
    return copy;
}

void AddCounts(notices::MergeCounts& total, const merge::MergeResult& result) {
    total.added += result.added;
    total.changed += result.changed;
    total.deleted += result.deleted;
    total.conflicts += result.conflicts;
    total.cameBack += result.cameBack;
}

} // namespace

void TFmMein::CreateFollowing() {
    FLogBase.Attach(SG1, [this] { return FUsedRows - 1; });
    SG1->SetChangeObserver(&FLogBase);
    FLogWatch = new LogWatch(this);
    FLogWatch->OnSettled = [this] { application::Run([this] { FollowLogFile(); }); };
    NoteBar1 = new NoteBar(centralWidget());
    NoteBar1->OnShownChanged = [this] { PlaceFindBar(); };

    pmNextConflict = new TMenuItem(QStringLiteral("次の競合"), this);
    PopupMenu1->addAction(pmNextConflict);
    pmNextConflict->OnClick = [this](QObject* s) { pmNextConflictClick(s); };
    // F8 as in other programs' lists of problems; like find's keys, not on the menu item.
    auto* nextKey = new QAction(this);
    nextKey->setShortcut(QKeySequence(Qt::Key_F8));
    connect(nextKey, &QAction::triggered, this,
            [this] { application::Run([this] { pmNextConflictClick(pmNextConflict); }); });
    addAction(nextKey);
}

merge::Rows TFmMein::MineRows() const {
    // An empty log's placeholder row is the log's only when something was typed into it.
    int rows = FUsedRows - 1;
    if (rows == 0 && SG1->RowCount() > 1)
        for (int c = 0; c < SG1->ColCount(); ++c)
            if (!SG1->Cell(c, 1).empty())
                rows = 1;
    return {SG1, 1, rows};
}

std::optional<TextEncoding> TFmMein::ChosenEncoding() const {
    return FOpenEncoding == LogEncoding() ? FOpenEncoding : std::nullopt;
}

TFmMein::FileHead TFmMein::HeadOf(std::string_view bytes, const LogReading& reading) {
    const bool extendable = !reading.quoteLeftOpen && !reading.leftOut.afterEndMark &&
                            !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
    if (!extendable)
        return {};
    return {static_cast<long long>(bytes.size()), recovery::Crc32c(bytes)};
}

void TFmMein::LogIsItsFile(const FileHead& head) {
    FFileHead = head;
    FChangeCount = 0;
    MarkSaved();
    FCleanOpened = true;
    RecoveryClean(true);
    FollowFrom(true);
}

bool TFmMein::TakeInAppended(std::string_view bytes, notices::MergeCounts& counts, FileHead& head) {
    const long long old = FFileHead.bytes;
    if (old < 0 || static_cast<long long>(bytes.size()) <= old ||
        recovery::Crc32c(bytes.substr(0, static_cast<size_t>(old))) != FFileHead.crc)
        return false;
    const std::string_view added = bytes.substr(static_cast<size_t>(old));
    // A CR the file ended with and an LF after it are one line end, not an empty line.
    if (bytes[static_cast<size_t>(old) - 1] == '\r' && added.front() == '\n')
        return false;
    // New characters beyond ASCII may make the whole file guessed in the other encoding.
    const bool ascii =
        std::all_of(added.begin(), added.end(), [](char ch) { return (ch & 0x80) == 0; });
    if (!ascii && !ChosenEncoding() && GuessEncoding(bytes) != LogEncoding())
        return false;
    FileRows tail;
    tail.reading = ReadLogRows(added, LogEncoding(), tail.table, 0);
    tail.table.SetRowCount(tail.reading.rows);
    // What the whole file's reading would tell of the new lines (something left out, bytes
    // not valid in the log's encoding) needs their line numbers in the whole file; lines
    // ended otherwise than the log's LF-only lines make the whole file a CR LF one.
    if (tail.reading.leftOut.AnyToTell() ||
        (FLogForm.lineEnds == LineEnds::Lf && tail.reading.form.lineEnds != LineEnds::Lf))
        return false;
    const merge::Rows mine = MineRows();
    head = HeadOf(bytes, tail.reading);
    merge::MergeResult result;
    result.rows.resize(static_cast<size_t>(mine.count + tail.reading.rows));
    for (int i = 0; i < mine.count; ++i)
        result.rows[static_cast<size_t>(i)].mine = i;
    for (int j = 0; j < tail.reading.rows; ++j) {
        merge::MergedRow& row = result.rows[static_cast<size_t>(mine.count + j)];
        row.from = merge::MergedRow::From::Theirs;
        row.theirs = j;
    }
    result.added = tail.reading.rows;
    ApplyMerge(result, mine, tail.Rows(), true, counts);
    return true;
}

void TFmMein::FollowFrom(bool gridIsBase) {
    FLogWatch->Watch(FLogPath);
    FSaidFileGone = false;
    FSaidUnreadable = false;
    if (gridIsBase && !FLogPath.isEmpty())
        FLogBase.MarkClean();
    else
        FLogBase.Forget();
}

void TFmMein::FollowLogFile() {
    if (FDestroyed || FLogPath.isEmpty())
        return;
    // Not in the middle of a question or of typing into a cell: the change waits until
    // the user is done with them.
    if (QApplication::activeModalWidget() || SG1->EditorOpen()) {
        FLogWatch->Retry();
        return;
    }
    int err = 0;
    const posixfile::FileIdentity now = posixfile::IdentityAt(FLogPath, &err);
    if (!now.known) {
        if (!FSaidFileGone)
            NoteBar1->Say(notices::LogFileGone());
        FSaidFileGone = true;
    } else {
        FSaidFileGone = false;
        if (!now.SameFile(FLogIdentity))
            TakeInFileChange(false);
    }
    OfferConflictCopies();
}

bool TFmMein::TakeInFileChange(bool beforeSave) {
    fileread::WholeFile file;
    // A file still being written is read again once it is quiet; a save, which can't
    // wait for that, reads it a few times and then says so.
    for (int attempt = 1;; ++attempt) {
        try {
            file = fileread::ReadWhole(FLogPath);
        } catch (const std::exception& error) {
            if (beforeSave)
                throw;
            // Told once, as an open tells it; the log stays as it is.
            if (!FSaidUnreadable)
                application::HandleException(error);
            FSaidUnreadable = true;
            return false;
        }
        if (posixfile::IdentityAt(FLogPath).SameFile(file.identity))
            break;
        if (!beforeSave) {
            FLogWatch->Retry();
            return false;
        }
        if (attempt == kReadsBeforeSave)
            throw Exception(cp932::Bytes(notices::FileStillChanging()));
    }
    FSaidUnreadable = false;
    const std::string_view bytes(file.bytes.Data(), file.bytes.Size());
    const bool clean = FChangeCount == 0;
    notices::MergeCounts counts;
    // The common case, lines appended (by a shell, by the other machine), costs what the
    // new lines do.
    FileHead appended;
    if (clean && TakeInAppended(bytes, counts, appended)) {
        FLogIdentity = file.identity;
        LogIsItsFile(appended);
        NoteBar1->Say(notices::ChangesReadIn(counts));
        return true;
    }
    FileRows theirs = ReadRows(bytes, ChosenEncoding());
    // For a log that ends up being this file; the file last read is no longer there.
    const FileHead head = HeadOf(bytes, theirs.reading);
    FFileHead = {};
    file.bytes.Release();

    const TextEncoding encoding = LogEncoding();
    if (theirs.reading.form.encoding != encoding) {
        if (clean) {
            // Nothing of this window's is at stake: the log takes the file's form, as an
            // open of it would.
            OpenNamedLog(FLogPath);
            NoteBar1->Say(notices::FileReadAgain());
            return true;
        }
        transcode::Replaced replaced;
        ConvertRows(theirs, encoding, replaced);
        if (!TranscodeAllowed(replaced, encoding))
            return false;
    }

    const merge::Rows mine = MineRows();
    const merge::StampKey stamp = StampKeyOf(FFormatSettings, FClock().Year, encoding);
    // A log that is its file as last read takes the file's version as it is.
    const std::vector<merge::RowKey>* base = clean ? nullptr : FLogBase.Keys();
    const merge::MergeResult result = clean  ? merge::TakeTheirs(mine, theirs.Rows())
                                      : base ? merge::Merge3(*base, mine, theirs.Rows(), stamp)
                                             : merge::Merge2(mine, theirs.Rows(), stamp);
    const bool nowClean = clean || result.sameAsTheirs;
    const bool changed = !result.sameAsMine;
    if (changed)
        ApplyMerge(result, mine, theirs.Rows(), clean, counts);

    FLogIdentity = file.identity;
    // What the file holds that no cell can is the file's, as at an open; a log that became
    // its file is written as the file now is (its line ends, its mark).
    FLeftOut = theirs.reading.leftOut;
    if (clean)
        FLogForm = theirs.reading.form;
    if (nowClean) {
        LogIsItsFile(head);
    } else {
        FHistory.ForgetCleanPoint();
        FLogBase.SetKeys(merge::KeysOf(theirs.Rows()));
        if (changed)
            ++FChangeCount;
    }
    // A file touched or rewritten with the rows the log already has is not worth a word.
    if (changed)
        NoteBar1->Say(clean ? notices::ChangesReadIn(counts) : notices::ChangesMerged(counts));
    return true;
}

void TFmMein::ApplyMerge(const merge::MergeResult& result, const merge::Rows& mine,
                         const merge::Rows& theirs, bool clean, notices::MergeCounts& counts) {
    constexpr int cols = merge::kCols;
    const auto& rows = result.rows;
    const int m = mine.count;
    const int n = static_cast<int>(rows.size());
    AddCounts(counts, result);

    // The merged rows as runs over the grid: a row of mine that stays where it was in
    // order stays as it is; the rows of mine passed over are removed, the others are
    // added. Only those rows are copied, for the grid and for undo: a merge of scattered
    // changes in a long log touches them alone.
    std::vector<RowRun> runs;
    std::vector<std::string> removed;
    std::vector<std::string> added;
    const auto remove = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            for (int c = 0; c < cols; ++c)
                removed.emplace_back(mine.Cell(c, i));
    };
    const auto add = [&](int k) {
        for (int c = 0; c < cols; ++c)
            added.emplace_back(merge::CellOf(rows[k], c, mine, theirs));
    };
    // The run at the grid row of mine's index, or a new one there.
    const auto runAt = [&runs](int index) -> RowRun& {
        if (runs.empty() || runs.back().at - 1 + runs.back().removed != index)
            runs.push_back({index + 1, 0, 0});
        return runs.back();
    };
    // The grid row, counted after the merge, that each row of mine that stays went to.
    std::vector<int> stayedAt(static_cast<size_t>(m), 0);
    int next = 0; // the next row of mine, in order
    for (int k = 0; k < n; ++k) {
        const int i = rows[k].mine;
        if (rows[k].from == merge::MergedRow::From::Mine && i >= next) {
            if (i > next) {
                runAt(next).removed += i - next;
                remove(next, i);
            }
            stayedAt[static_cast<size_t>(i)] = k + 1;
            next = i + 1;
        } else {
            ++runAt(next).added;
            add(k);
        }
    }
    if (next < m) {
        runAt(next).removed += m - next;
        remove(next, m);
    }
    // The grid always shows a row: an empty log its empty placeholder row, which a merge
    // into it replaces and a merge that empties the log puts back.
    if (m == 0 && n > 0) {
        runs.front().removed = 1;
        for (int c = 0; c < cols; ++c)
            removed.emplace_back(SG1->Cell(c, 1));
    } else if (n == 0 && m > 0) {
        runs.back().added = 1;
        added.resize(added.size() + cols);
    }

    for (int k = 0; k < n; ++k) {
        if (!rows[k].conflict && !rows[k].cameBack)
            continue;
        merge::RowKey key;
        for (int c = 0; c < cols; ++c)
            key.cells[c] = merge::HashCell(merge::CellOf(rows[k], c, mine, theirs));
        FMarkedRows.insert(MarkOf(key.cells));
        ++counts.marked;
        if (counts.firstMarked.size() < kRowsNamed)
            counts.firstMarked.push_back(k + 1);
    }
    if (runs.empty())
        return;

    // The current cell stays on its entry where the entry is still there, as far from the
    // top of the window as it was.
    const int currentRow = SG1->Row();
    const int topOffset = currentRow - SG1->TopRow();
    int newRow =
        currentRow - 1 < m && currentRow >= 1 ? stayedAt[static_cast<size_t>(currentRow - 1)] : 0;
    if (newRow == 0)
        newRow = std::min(currentRow, std::max(n, 1));

    const int usedBefore = FUsedRows;
    {
        const GridUpdate wholeMerge(*SG1);
        // A log with no unsaved changes becomes its file: the record starts afresh from it
        // rather than hearing of the merge.
        std::optional<GridObserverPause> unrecorded;
        if (clean)
            unrecorded.emplace(*SG1);
        const std::vector<std::string_view> views(added.begin(), added.end());
        SG1->ReplaceRowRuns(runs.data(), static_cast<int>(runs.size()), views.data(), cols);
    }
    FUsedRows = n + 1;
    FHistory.RowRunsReplaced(std::move(runs), std::move(removed), std::move(added), cols,
                             usedBefore, FUsedRows);
    newRow = std::clamp(newRow, 1, SG1->RowCount() - 1);
    SG1->SetRow(newRow);
    SG1->SetTopRow(std::max(SG1->FixedRows(), newRow - topOffset));
    if (FUsedRows > 1)
        SetFileCommandsEnabled(true);
}

bool TFmMein::RowMarked(int row) const {
    if (FMarkedRows.empty() || row < 1 || row >= SG1->RowCount())
        return false;
    const merge::RowKey key = merge::KeyOf(*SG1, row);
    return FMarkedRows.count(MarkOf(key.cells)) > 0;
}

void TFmMein::ClearMarks() {
    if (FMarkedRows.empty())
        return;
    FMarkedRows.clear();
    SG1->viewport()->update();
}

void TFmMein::pmNextConflictClick(QObject*) {
    const int rows = SG1->RowCount();
    for (int step = 1; step < rows; ++step) {
        // From the row after the current one, round past the end to the first.
        const int row = (SG1->Row() - 1 + step) % (rows - 1) + 1;
        if (RowMarked(row)) {
            SG1->SetRow(row);
            SG1->ScrollIntoView(SG1->Col(), row);
            return;
        }
    }
    if (!RowMarked(SG1->Row()))
        NoteBar1->Say(notices::NoMarkedRows());
}

void TFmMein::OfferConflictCopies() {
    if (FLogPath.isEmpty() || QApplication::activeModalWidget())
        return;
    QStringList fresh;
    QStringList names;
    for (const QString& path : conflictcopies::Find(FLogPath)) {
        if (FCopiesAsked.contains(path))
            continue;
        FCopiesAsked.insert(path);
        fresh << path;
        names << QFileInfo(path).fileName();
    }
    if (fresh.isEmpty())
        return;
    const int answer =
        application::MessageBox(notices::CopiesQuestion(names), QStringLiteral("競合コピー"),
                                mb::ICONEXCLAMATION | mb::YESNO);
    if (answer == mb::IDYES)
        MergeConflictCopies(fresh);
}

void TFmMein::MergeConflictCopies(const QStringList& copies) {
    notices::MergeCounts counts;
    QStringList skipped;
    int merged = 0;
    const TextEncoding encoding = LogEncoding();
    for (const QString& path : copies) {
        transcode::Replaced replaced;
        const std::optional<FileRows> copy = ReadCopy(path, encoding, replaced);
        // A copy that is no log, or whose conversion is declined, is named; the rest go on.
        if (!copy || !TranscodeAllowed(replaced, encoding)) {
            skipped << QFileInfo(path).fileName();
            continue;
        }
        const merge::Rows mine = MineRows();
        const merge::MergeResult result =
            merge::Merge2(mine, copy->Rows(), StampKeyOf(FFormatSettings, FClock().Year, encoding));
        if (!result.sameAsMine) {
            // The log's file is as it was: undone, the merge brings the log back to it.
            ApplyMerge(result, mine, copy->Rows(), false, counts);
            ++FChangeCount;
        }
        FCopiesMerged << path;
        ++merged;
    }
    NoteBar1->Say(notices::CopiesMerged(merged, counts, skipped));
}

void TFmMein::SavedAfterMerges() {
    // What a note said of merges, marks or copies is over once the log is saved.
    NoteBar1->Dismiss();
    ClearMarks();
    if (FCopiesMerged.isEmpty())
        return;
    // The trash lives in the user's data folder; where that is missing, Qt would fall back
    // to a trash of its own beside the current folder, which no file manager shows.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    // Only a copy every row of which the saved log holds goes: a merge undone, or a row of
    // the copy edited since, leaves the copy where it is.
    std::unordered_set<uint64_t> saved;
    for (const merge::RowKey& key : merge::KeysOf(MineRows()))
        saved.insert(key.row);
    QStringList kept;
    for (const QString& path : std::as_const(FCopiesMerged)) {
        if (!QFileInfo::exists(path))
            continue;
        transcode::Replaced replaced;
        const std::optional<FileRows> copy = ReadCopy(path, LogEncoding(), replaced);
        bool whole = false;
        if (copy) {
            const std::vector<merge::RowKey> keys = merge::KeysOf(copy->Rows());
            whole = std::all_of(keys.begin(), keys.end(),
                                [&](const merge::RowKey& key) { return saved.count(key.row) > 0; });
        }
        if (!whole || !QFile::moveToTrash(path))
            kept << QFileInfo(path).fileName();
    }
    FCopiesMerged.clear();
    if (!kept.isEmpty())
        NoteBar1->Say(notices::CopiesNotTrashed(kept));
}
