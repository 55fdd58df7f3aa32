#include "platform/accessibility/GridNotifications.h"

#include "platform/accessibility/GridCellAccessible.h"
#include "platform/accessibility/GridEditorAccessible.h"
#include "platform/accessibility/GridTableAccessible.h"
#include "platform/grid/StringGrid.h"

#include <QAccessible>
#include <QLineEdit>

namespace {

// Qt asks once per object, with the object's class name and then its base classes'.
QAccessibleInterface* GridInterfaces(const QString& className, QObject* object) {
    if (className == QLatin1String("TStringGrid")) {
        if (auto* grid = qobject_cast<TStringGrid*>(object))
            return new GridTableAccessible(grid);
    } else if (className == QLatin1String("QLineEdit")) {
        // The grid's editor is the only line edit on the grid's viewport.
        auto* editor = qobject_cast<QLineEdit*>(object);
        QWidget* viewport = editor ? editor->parentWidget() : nullptr;
        auto* grid = viewport ? qobject_cast<TStringGrid*>(viewport->parentWidget()) : nullptr;
        if (grid && grid->viewport() == viewport)
            return new GridEditorAccessible(editor, grid);
    }
    return nullptr;
}

} // namespace

void InstallGridAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(GridInterfaces);
}

namespace gridaccess {

namespace {

int ChildIndex(const TStringGrid& grid, int col, int row) {
    return row * grid.ColCount() + col;
}

void Send(TStringGrid& grid, QAccessible::Event type, int col, int row) {
    QAccessibleEvent event(&grid, type);
    event.setChild(ChildIndex(grid, col, row));
    QAccessible::updateAccessibility(&event);
}

// The focus goes to the editor while it is open and has it, else to the current cell
// while the grid has it.
void AnnounceFocus(TStringGrid& grid) {
    if (grid.EditorOpen() && grid.Editor()->hasFocus()) {
        QAccessibleEvent event(grid.Editor(), QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    } else if (grid.hasFocus()) {
        Send(grid, QAccessible::Focus, grid.Col(), grid.Row());
    }
}

void SendModelChange(TStringGrid& grid, QAccessibleTableModelChangeEvent::ModelChangeType type,
                     int first, int last) {
    QAccessibleTableModelChangeEvent event(&grid, type);
    if (type != QAccessibleTableModelChangeEvent::ModelReset) {
        // The table's rows leave out the header row.
        event.setFirstRow(first - 1);
        event.setLastRow(last - 1);
        event.setFirstColumn(0);
        event.setLastColumn(grid.ColCount() - 1);
    }
    QAccessible::updateAccessibility(&event);
}

} // namespace

void CurrentMoved(TStringGrid& grid, int fromCol, int fromRow) {
    const GridTableAccessible* table = GridTableAccessible::Of(&grid);
    if (table && table->ExistingCell(fromCol, fromRow))
        Send(grid, QAccessible::SelectionRemove, fromCol, fromRow);
    AnnounceFocus(grid);
    Send(grid, QAccessible::Selection, grid.Col(), grid.Row());
}

void FocusEntered(TStringGrid& grid) {
    AnnounceFocus(grid);
}

void SelectionChanged(TStringGrid& grid) {
    QAccessibleEvent within(&grid, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&within);
    // The corner that moved is the one across the block from the current cell.
    const QRect block = grid.Selection();
    const int col = grid.Col() == block.left() ? block.right() : block.left();
    const int row = grid.Row() == block.top() ? block.bottom() : block.top();
    Send(grid, QAccessible::SelectionAdd, col, row);
}

void CellChanged(TStringGrid& grid, int col, int row) {
    const GridTableAccessible* table = GridTableAccessible::Of(&grid);
    auto* cell = table ? dynamic_cast<GridCellAccessible*>(table->ExistingCell(col, row)) : nullptr;
    if (!cell)
        return;
    // What the cell gave out last and its one new decoding, which it keeps for the
    // questions the events raise.
    const QString before = cell->LastRead();
    const QString now = cell->Reread();
    if (now == before)
        return;
    QAccessibleTextUpdateEvent text(cell, 0, before, now);
    QAccessible::updateAccessibility(&text);
    // A cell's name is its text: clients that keep names learn of the change here.
    QAccessibleEvent name(cell, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
}

void RowsInserted(TStringGrid& grid, int first, int last) {
    SendModelChange(grid, QAccessibleTableModelChangeEvent::RowsInserted, first, last);
}

void RowsRemoved(TStringGrid& grid, int first, int last) {
    SendModelChange(grid, QAccessibleTableModelChangeEvent::RowsRemoved, first, last);
}

void RowsChanged(TStringGrid& grid, int first, int last) {
    SendModelChange(grid, QAccessibleTableModelChangeEvent::DataChanged, first, last);
}

void Reset(TStringGrid& grid) {
    SendModelChange(grid, QAccessibleTableModelChangeEvent::ModelReset, 0, 0);
}

} // namespace gridaccess
