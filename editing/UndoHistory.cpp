/*
 * Keeps a linear list of steps with a cursor, FPosition, between the done and the undone ones. The
 * recording methods pack a change that has already been made into a Step and hand it to Push,
 * which cuts off the undone tail, appends the step and trims the old end to the bounds. Undo and
 * Redo move the cursor by one and replay that step on the grid, backwards or forwards. The clean
 * point is an absolute position, compared with FDropped + FPosition, so trimming doesn't shift it.
 */
#include "editing/UndoHistory.h"

#include "editing/RowOps.h"

#include <utility>

// A limit of 0 steps becomes 1, in line with DropOldest, which never drops the last step held.
UndoHistory::UndoHistory(size_t maxSteps, size_t maxBytes)
    : FMaxSteps(maxSteps > 0 ? maxSteps : 1), FMaxBytes(maxBytes) {}

void UndoHistory::CellChanged(int col, int row, std::string before, std::string after,
                              int usedBefore, int usedAfter, int focusCol, bool stamp) {
    std::vector<std::string> texts;
    texts.reserve(2);
    texts.push_back(std::move(before));
    texts.push_back(std::move(after));
    Push({.kind = Kind::Cell,
          .stamp = stamp,
          .col = col,
          .row = row,
          .usedBefore = usedBefore,
          .usedAfter = usedAfter,
          .focusCol = focusCol,
          .texts = std::move(texts)});
}

void UndoHistory::RowInserted(int row, std::vector<std::string> cells, int usedBefore,
                              int usedAfter, int focusCol, bool stamp) {
    Push({.kind = Kind::Insert,
          .stamp = stamp,
          .row = row,
          .usedBefore = usedBefore,
          .usedAfter = usedAfter,
          .focusCol = focusCol,
          .texts = std::move(cells)});
}

void UndoHistory::RowDeleted(int row, std::vector<std::string> cells, int usedBefore,
                             int usedAfter) {
    Push({.kind = Kind::Delete,
          .row = row,
          .usedBefore = usedBefore,
          .usedAfter = usedAfter,
          .texts = std::move(cells)});
}

void UndoHistory::RowMoved(int from, int to) {
    // The used-row counts stay 0, so Undo and Redo leave the owner's count alone.
    Push({.kind = Kind::Move, .row = from, .to = to, .texts = {}});
}

void UndoHistory::RowRunsReplaced(std::vector<RowRun> runs, std::vector<std::string> removed,
                                  std::vector<std::string> added, int cols, int usedBefore,
                                  int usedAfter) {
    // Taken before removed is moved from. With 3 columns and two removed rows, split is 6, and
    // texts[6] is the first added cell.
    const int split = static_cast<int>(removed.size());
    std::vector<std::string> texts = std::move(removed);
    texts.insert(texts.end(), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
    const int row = runs.empty() ? 1 : runs.front().at;
    Push({.kind = Kind::Rows,
          .col = cols,
          .row = row,
          .to = split,
          .usedBefore = usedBefore,
          .usedAfter = usedAfter,
          .texts = std::move(texts),
          .runs = std::move(runs)});
}

// Push adds this weight and later drops subtract it, so a held step's texts and runs must not
// change without a recount, or FHeldBytes drifts.
size_t UndoHistory::Weight(const Step& step) {
    size_t bytes = sizeof(Step) + step.runs.size() * sizeof(RowRun);
    for (const std::string& text : step.texts)
        bytes += sizeof(std::string) + text.size();
    return bytes;
}

void UndoHistory::Push(Step step) {
    // What could have been redone is gone, and with it a clean point that lay there.
    while (FSteps.size() > FPosition) {
        FHeldBytes -= Weight(FSteps.back());
        FSteps.pop_back();
    }
    // With nothing dropped, a save at position 5 followed by two undos leaves FPosition at 3; a
    // new step then makes 5 unreachable. A clean point at 3 itself stays valid.
    if (FClean && *FClean > FDropped + FPosition)
        FClean.reset();
    // Weighed before the move below empties the step.
    FHeldBytes += Weight(step);
    FSteps.push_back(std::move(step));
    ++FPosition;
    DropOldest();
    Changed();
}

void UndoHistory::DropOldest() {
    // Only steps that can be undone go: a step still to be redone lies after the log
    // as it is, and dropping it would leave a hole.
    while (FSteps.size() > 1 && FPosition > 0 &&
           (FSteps.size() > FMaxSteps || FHeldBytes > FMaxBytes)) {
        FHeldBytes -= Weight(FSteps.front());
        FSteps.pop_front();
        // One up and one down keeps FDropped + FPosition the same, so the current state still
        // compares correctly with FClean.
        ++FDropped;
        --FPosition;
    }
    if (FClean && *FClean < FDropped)
        FClean.reset();
}

void UndoHistory::ConvertTexts(const std::function<std::string(std::string_view)>& convert) {
    // Converted texts may differ in length, so the total is rebuilt from zero.
    FHeldBytes = 0;
    for (Step& step : FSteps) {
        for (std::string& text : step.texts)
            text = convert(text);
        FHeldBytes += Weight(step);
    }
    DropOldest();
    Changed();
}

namespace {

// The views borrow from texts, which must outlive them unchanged.
std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
    return {texts.begin(), texts.end()};
}

// Replays a Rows step forwards, or backwards with each run turned round: where it put
// its added rows, the removed ones come back.
void ReplayRuns(GridCells& grid, const std::vector<RowRun>& runs, int cols,
                const std::vector<std::string>& texts, int split, bool undo) {
    const std::vector<std::string_view> views = Views(texts);
    if (!undo) {
        grid.ReplaceRowRuns(runs.data(), static_cast<int>(runs.size()), views.data() + split, cols);
        return;
    }
    // Each run's at counts rows as they were before the change, so going back needs the growth of
    // the earlier runs added. Runs {5, 1 removed, 3 added} and {10, 2 removed, 0 added} turn into
    // {5, 3, 1} and {12, 0, 2}.
    std::vector<RowRun> back;
    back.reserve(runs.size());
    int shift = 0;
    for (const RowRun& run : runs) {
        back.push_back({run.at + shift, run.added, run.removed});
        shift += run.added - run.removed;
    }
    grid.ReplaceRowRuns(back.data(), static_cast<int>(back.size()), views.data(), cols);
}
} // namespace

UndoHistory::Place UndoHistory::Undo(GridCells& grid, int& usedRows) {
    // The reference is used only before Changed, whose callback runs owner code.
    const Step& step = FSteps[--FPosition];
    Place place{step.focusCol, step.row, step.stamp};
    switch (step.kind) {
    case Kind::Cell:
        grid.SetCell(step.col, step.row, step.texts[0]);
        break;
    case Kind::Insert:
        rowops::DeleteRow(grid, step.row);
        break;
    case Kind::Delete: {
        const std::vector<std::string_view> cells = Views(step.texts);
        rowops::InsertRow(grid, step.row, cells.data(), static_cast<int>(cells.size()));
        break;
    }
    case Kind::Move:
        grid.MoveRow(step.to, step.row);
        break;
    case Kind::Rows:
        ReplayRuns(grid, step.runs, step.col, step.texts, step.to, true);
        break;
    }
    if (step.usedBefore > 0)
        usedRows = step.usedBefore;
    Changed();
    return place;
}

UndoHistory::Place UndoHistory::Redo(GridCells& grid, int& usedRows) {
    const Step& step = FSteps[FPosition++];
    Place place{step.focusCol, step.row, step.stamp};
    switch (step.kind) {
    case Kind::Cell:
        grid.SetCell(step.col, step.row, step.texts[1]);
        break;
    case Kind::Insert: {
        const std::vector<std::string_view> cells = Views(step.texts);
        rowops::InsertRow(grid, step.row, cells.data(), static_cast<int>(cells.size()));
        break;
    }
    case Kind::Delete:
        rowops::DeleteRow(grid, step.row);
        break;
    case Kind::Move:
        grid.MoveRow(step.row, step.to);
        // The moved row now sits at its target, whereas Undo brings it back to step.row, which
        // place already holds.
        place.row = step.to;
        break;
    case Kind::Rows:
        ReplayRuns(grid, step.runs, step.col, step.texts, step.to, false);
        break;
    }
    if (step.usedAfter > 0)
        usedRows = step.usedAfter;
    Changed();
    return place;
}

void UndoHistory::Clear() {
    FSteps.clear();
    FPosition = 0;
    FDropped = 0;
    // Equals FDropped + FPosition, both just zeroed, so AtCleanPoint holds.
    FClean = 0;
    FHeldBytes = 0;
    Changed();
}

void UndoHistory::ClearUnsaved() {
    Clear();
    FClean.reset();
}

void UndoHistory::MarkClean() {
    // With 3 steps dropped and 7 done this stores 10, which stays right when more are dropped.
    FClean = FDropped + FPosition;
}

void UndoHistory::Changed() {
    // Calling an empty std::function would throw, so a history without a listener skips it.
    if (OnChange)
        OnChange();
}
