#pragma once
// What the log grid tells assistive technology. The grid paints its own cells, so Qt
// knows nothing of them: the accessibility folder publishes it as a table (the header
// row as column headers, one cell object per cell asked for) and its open cell editor as
// the focused editable text of its cell. This header is all the grid sees of that side.
//
// The grid reports its changes through the functions below, each behind a check of
// Listening(): with no reader connected a change costs that one check and nothing is
// built, looked up or sent. Rows are in the grid's numbering (the header row is 0).

#include <QAccessible>

class TStringGrid;

// Registers the table, cell and editor interfaces with Qt's accessibility as its
// factory; does nothing the second time. The grid calls it when it is made.
void InstallGridAccessibility();

namespace gridaccess {

inline bool Listening() {
    return QAccessible::isActive();
}

// The current cell moved from (fromCol, fromRow): focus and selection follow it, or the
// open editor, now editing the new cell, takes the focus again.
void CurrentMoved(TStringGrid& grid, int fromCol, int fromRow);
// The grid took the keyboard focus: the current cell is announced after the grid.
void FocusEntered(TStringGrid& grid);
// The selected block grew or shrank around the current cell.
void SelectionChanged(TStringGrid& grid);
// A cell's text changed; told only to a client that has asked for the cell.
void CellChanged(TStringGrid& grid, int col, int row);
// Rows first to last came at the end, went from the end, or changed their texts (a row
// moved); or everything changed (a log opened or closed).
void RowsInserted(TStringGrid& grid, int first, int last);
void RowsRemoved(TStringGrid& grid, int first, int last);
void RowsChanged(TStringGrid& grid, int first, int last);
void Reset(TStringGrid& grid);

} // namespace gridaccess
