#include "editing/UndoHistory.h"

#include "editing/RowOps.h"

#include <utility>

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
    Push({.kind = Kind::Move, .row = from, .to = to, .texts = {}});
}

void UndoHistory::RowsReplaced(int row, std::vector<std::string> before,
                               std::vector<std::string> after, int cols, int usedBefore,
                               int usedAfter) {
    const int rowsBefore = static_cast<int>(before.size()) / cols;
    std::vector<std::string> texts = std::move(before);
    texts.insert(texts.end(), std::make_move_iterator(after.begin()),
                 std::make_move_iterator(after.end()));
    Push({.kind = Kind::Rows,
          .col = cols,
          .row = row,
          .to = rowsBefore,
          .usedBefore = usedBefore,
          .usedAfter = usedAfter,
          .texts = std::move(texts)});
}

size_t UndoHistory::Weight(const Step& step) {
    size_t bytes = sizeof(Step);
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
    if (FClean && *FClean > FDropped + FPosition)
        FClean.reset();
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
        ++FDropped;
        --FPosition;
    }
    if (FClean && *FClean < FDropped)
        FClean.reset();
}

void UndoHistory::ConvertTexts(const std::function<std::string(std::string_view)>& convert) {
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

std::vector<std::string_view> Views(const std::vector<std::string>& texts) {
    return {texts.begin(), texts.end()};
}

// Replays a Rows step: the rows one side of it holds take the place of the other's.
void ReplaceStepRows(GridCells& grid, int row, int cols, const std::vector<std::string>& texts,
                     int rowsBefore, bool undo) {
    const int rowsAfter = static_cast<int>(texts.size()) / cols - rowsBefore;
    const std::vector<std::string_view> views = Views(texts);
    const std::string_view* before = views.data();
    const std::string_view* after = before + static_cast<size_t>(rowsBefore) * cols;
    if (undo)
        rowops::ReplaceRows(grid, row, rowsAfter, before, rowsBefore, cols);
    else
        rowops::ReplaceRows(grid, row, rowsBefore, after, rowsAfter, cols);
}

} // namespace

UndoHistory::Place UndoHistory::Undo(GridCells& grid, int& usedRows) {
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
        ReplaceStepRows(grid, step.row, step.col, step.texts, step.to, true);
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
        place.row = step.to;
        break;
    case Kind::Rows:
        ReplaceStepRows(grid, step.row, step.col, step.texts, step.to, false);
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
    FClean = 0;
    FHeldBytes = 0;
    Changed();
}

void UndoHistory::ClearUnsaved() {
    Clear();
    FClean.reset();
}

void UndoHistory::MarkClean() {
    FClean = FDropped + FPosition;
}

void UndoHistory::Changed() {
    if (OnChange)
        OnChange();
}
