/*
 * Hashes the base rows just before the first change would alter them. Each observer call runs Take
 * before passing the change on, so the order inside these methods matters: the grid must still
 * hold the base when it is read.
 */
#include "app/LogBase.h"

#include <utility>

void LogBase::Attach(const GridCells* grid, std::function<int()> logRows) {
    FGrid = grid;
    FLogRows = std::move(logRows);
}

void LogBase::SetKeys(std::vector<merge::RowKey> keys) {
    FKeys = std::move(keys);
    FState = State::Known;
}

void LogBase::Forget() {
    FKeys.clear();
    FKeys.shrink_to_fit();
    FState = State::Unknown;
}

const std::vector<merge::RowKey>* LogBase::Keys() {
    Take();
    return FState == State::Known ? &FKeys : nullptr;
}

// Only Pending leads to hashing; afterwards the state is Known and later changes cost one check.
// Without a grid it stays Pending, and Keys returns nullptr.
void LogBase::Take() {
    if (FState != State::Pending || !FGrid)
        return;
    FKeys = merge::KeysOf({FGrid, 1, FLogRows()});
    FState = State::Known;
}

void LogBase::CellChanging(int col, int row, std::string_view text) {
    Take();
    if (FNext)
        FNext->CellChanging(col, row, text);
}

void LogBase::RowCellsChanging(int row, const std::string_view* cells, int count) {
    Take();
    if (FNext)
        FNext->RowCellsChanging(row, cells, count);
}

void LogBase::RowMoving(int from, int to) {
    Take();
    if (FNext)
        FNext->RowMoving(from, to);
}

void LogBase::RowRunsReplacing() {
    Take();
    if (FNext)
        FNext->RowRunsReplacing();
}

void LogBase::RowCountChanging(int rows) {
    Take();
    if (FNext)
        FNext->RowCountChanging(rows);
}
