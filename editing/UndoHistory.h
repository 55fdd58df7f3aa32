#pragma once
// The log's undo history: each change to the log is one step that holds only what it
// takes to go back and forth (a cell's two texts, a removed or inserted row's cells,
// the two row numbers of a move, the used-row counts around it), never a copy of the
// log. Undo and redo replay a step on any grid storage through its ordinary mutations.
//
// The history also knows its clean point, the position at which the log was opened,
// last saved or started empty, so the owner can tell whether undoing or redoing brought
// the log back to what is on disk.
//
// Memory is bounded: beyond MaxSteps steps or MaxBytes held, the oldest steps are
// dropped (the newest step is always kept, however large). A dropped step takes the
// clean point with it when the clean point lay before it.

#include "platform/grid/GridCells.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UndoHistory {
public:
    static constexpr size_t kDefaultMaxSteps = 10000;
    static constexpr size_t kDefaultMaxBytes = size_t(64) << 20;

    explicit UndoHistory(size_t maxSteps = kDefaultMaxSteps, size_t maxBytes = kDefaultMaxBytes);

    // Where the change of an undone or redone step is: the cell to make current. A column
    // of 0 (a stamp) leaves the current column as it is. The row may lie past the grid
    // when the row it names is gone; the last row stands for it then.
    struct Place {
        int col = 0;
        int row = 1;
        // The step wrote a stamp (a new entry or the date editor).
        bool stamp = false;
    };

    // Recording, each after the change is made. A new change drops the steps that could
    // have been redone. usedBefore and usedAfter are the owner's used-row counts around
    // the change, restored by undo and redo; 0 for a change that leaves the count alone.

    // A cell's text changed from before to after. focusCol is the column to make current
    // when the step is replayed (0: keep the current one).
    void CellChanged(int col, int row, std::string before, std::string after, int usedBefore,
                     int usedAfter, int focusCol, bool stamp);
    // A row holding cells was inserted at row (the rows from there on moved down; a row
    // added at the end is inserted at the old row count).
    void RowInserted(int row, std::vector<std::string> cells, int usedBefore, int usedAfter,
                     int focusCol, bool stamp);
    // The row that held cells was removed from row (the rows below moved up).
    void RowDeleted(int row, std::vector<std::string> cells, int usedBefore, int usedAfter);
    // The row at from was moved to to, the rows between shifted by one.
    void RowMoved(int from, int to);
    // Runs of rows were replaced at once (another program's changes merged in), as
    // GridCells::ReplaceRowRuns takes them: removed holds the removed rows' cells, added
    // the added rows', cols a row, run after run. Only the rows that changed are held.
    void RowRunsReplaced(std::vector<RowRun> runs, std::vector<std::string> removed,
                         std::vector<std::string> added, int cols, int usedBefore, int usedAfter);

    bool CanUndo() const { return FPosition > 0; }
    bool CanRedo() const { return FPosition < FSteps.size(); }
    // Take back the last step done, or do again the last one taken back, on grid, and set
    // usedRows to what it was then. Only when CanUndo / CanRedo, and with nothing recorded
    // while the grid changes.
    Place Undo(GridCells& grid, int& usedRows);
    Place Redo(GridCells& grid, int& usedRows);

    // Forgets every step; the log as it is now is the clean state (opened, closed, start).
    void Clear();
    // Forgets every step, with no clean state to return to: the log as it is now is not
    // on disk (unsaved work brought back after a crash).
    void ClearUnsaved();
    // The log as it is now is what is on disk (saved).
    void MarkClean();
    // No state the steps reach is on disk any more: the file changed under the log.
    void ForgetCleanPoint() { FClean.reset(); }
    // Replaces every text the steps hold by convert(text): the log's cells went into
    // another encoding, and what undo and redo write back must follow them. The steps
    // stay; should the texts now weigh more than the bound, the oldest done steps go.
    void ConvertTexts(const std::function<std::string(std::string_view)>& convert);
    // Whether the log is in its clean state as far as the steps tell.
    bool AtCleanPoint() const { return FClean && *FClean == FDropped + FPosition; }

    size_t UndoCount() const { return FPosition; }
    size_t RedoCount() const { return FSteps.size() - FPosition; }
    // The bytes the steps hold, as counted against the bound.
    size_t HeldBytes() const { return FHeldBytes; }
    size_t MaxSteps() const { return FMaxSteps; }
    size_t MaxBytes() const { return FMaxBytes; }

    // After every change to what can be undone or redone.
    std::function<void()> OnChange;

private:
    enum class Kind : uint8_t { Cell, Insert, Delete, Move, Rows };
    struct Step {
        Kind kind = Kind::Cell;
        bool stamp = false;
        int col = 0; // Cell: the column; Rows: the columns a row; Move: unused
        int row = 0; // Cell, Insert, Delete, Rows: the row; Move: from
        int to = 0;  // Move: to; Rows: how many of the texts are the removed rows'
        int usedBefore = 0;
        int usedAfter = 0;
        int focusCol = 0;
        // Cell: the text before, then after. Insert, Delete: the row's cells. Rows: the
        // removed rows' cells, then the added rows'.
        std::vector<std::string> texts;
        std::vector<RowRun> runs; // Rows: the runs, as done
    };

    static size_t Weight(const Step& step);
    void Push(Step step);
    // Drops the oldest done steps while more are held than the bounds allow.
    void DropOldest();
    void Changed();

    size_t FMaxSteps;
    size_t FMaxBytes;
    std::deque<Step> FSteps;
    // Steps done: FSteps[0, FPosition) can be undone, the rest redone.
    size_t FPosition = 0;
    // Steps dropped from the old end, so that positions stay comparable with FClean.
    size_t FDropped = 0;
    // The clean position counted from the first step ever recorded since the last
    // Clear; none once it can no longer be reached.
    std::optional<size_t> FClean = 0;
    size_t FHeldBytes = 0;
};
