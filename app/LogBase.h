#pragma once
// What the log keeps of its base, the rows as its file held them when it was last opened,
// saved or read in: the hashes of their cells, which is all a three-way merge needs of it
// (every merged cell comes from the grid or from the file). They are taken lazily, at the
// first change after such a moment, from the grid as it still is then: a log that is
// only read costs nothing, and one that is edited pays once, a few hashes a row.
//
// It stands between the grid and the grid's other observer (the recovery record), to
// which it passes every change on.

#include "merge/RowMerge.h"
#include "platform/grid/GridChangeObserver.h"

#include <functional>
#include <vector>

class LogBase : public GridChangeObserver {
public:
    // The log's grid; logRows tells how many rows from row 1 on the log has (the grid's
    // placeholder row of an empty log is none).
    void Attach(const GridCells* grid, std::function<int()> logRows);

    void SetNext(GridChangeObserver* next) { FNext = next; }

    // The grid holds the base now; its keys are taken before the next change.
    void MarkClean() { FState = State::Pending; }
    // The base is another version of the rows than the grid's (a file merged in).
    void SetKeys(std::vector<merge::RowKey> keys);
    // No base is known (a new log, one restored after a crash).
    void Forget();
    // The base's keys, taken now if the grid still holds it; nullptr when unknown.
    const std::vector<merge::RowKey>* Keys();

    void CellChanging(int col, int row, std::string_view text) override;
    void RowCellsChanging(int row, const std::string_view* cells, int count) override;
    void RowMoving(int from, int to) override;
    void RowCountChanging(int rows) override;
    void RowRunsReplacing() override;

private:
    enum class State { Unknown, Pending, Known };
    void Take();

    const GridCells* FGrid = nullptr;
    std::function<int()> FLogRows;
    GridChangeObserver* FNext = nullptr;
    State FState = State::Unknown;
    std::vector<merge::RowKey> FKeys;
};
