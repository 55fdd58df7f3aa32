#include "platform/accessibility/GridCellAccessible.h"

#include "platform/accessibility/AccessibleText.h"
#include "platform/grid/StringGrid.h"
#include "platform/text/TextCodec.h"

#include <QLineEdit>
#include <QWidget>
#include <QWindow>

namespace {

// Counts the times a reader connected or went: a change to a cell while none listened
// was told to nobody, so a text decoded before is not to be trusted after.
unsigned gReaderSpells = 0;

class ReaderWatch : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool) override { ++gReaderSpells; }
};

void WatchReaders() {
    // Lives to the process's end: Qt tells its observers nothing after the application.
    static ReaderWatch watch;
    static const bool installed = (QAccessible::installActivationObserver(&watch), true);
    (void)installed;
}

} // namespace

GridCellAccessible::GridCellAccessible(TStringGrid* grid, int col, int row)
    : FGrid(grid), FCol(col), FRow(row) {
    WatchReaders();
}

void* GridCellAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface*>(this);
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return nullptr;
}

bool GridCellAccessible::isValid() const {
    return FGrid && FCol < FGrid->ColCount() && FRow < FGrid->RowCount();
}

QWindow* GridCellAccessible::window() const {
    return FGrid ? FGrid->window()->windowHandle() : nullptr;
}

QAccessibleInterface* GridCellAccessible::parent() const {
    return FGrid ? QAccessible::queryAccessibleInterface(FGrid.data()) : nullptr;
}

QAccessibleInterface* GridCellAccessible::EditorInterface() const {
    if (!FGrid || !FGrid->EditorOpen() || FGrid->Col() != FCol || FGrid->Row() != FRow)
        return nullptr;
    return QAccessible::queryAccessibleInterface(FGrid->Editor());
}

QAccessibleInterface* GridCellAccessible::child(int index) const {
    return index == 0 ? EditorInterface() : nullptr;
}

int GridCellAccessible::childCount() const {
    return EditorInterface() ? 1 : 0;
}

int GridCellAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child && child == EditorInterface() ? 0 : -1;
}

QAccessibleInterface* GridCellAccessible::childAt(int x, int y) const {
    QAccessibleInterface* editor = EditorInterface();
    return editor && editor->rect().contains(x, y) ? editor : nullptr;
}

// A huge cell takes long to decode and a reader asks for its text over and over (its
// length, its parts, each character's box): it is decoded once and kept. While a reader
// listens every change to the cell is told through Reread(); otherwise it is decoded
// afresh each time.
QString GridCellAccessible::CellText() const {
    if (FTextKept && FTextSpell == gReaderSpells && QAccessible::isActive())
        return FLastRead;
    return Reread();
}

QString GridCellAccessible::Reread() const {
    FLastRead =
        isValid() ? textcodec::ToUnicode(FGrid->Cell(FCol, FRow), FGrid->Encoding()) : QString();
    FTextKept = isValid();
    FTextSpell = gReaderSpells;
    return FLastRead;
}

QString GridCellAccessible::text(QAccessible::Text t) const {
    return t == QAccessible::Name ? CellText() : QString();
}

QRect GridCellAccessible::rect() const {
    if (!isValid())
        return QRect();
    const QRect cell = FGrid->CellRect(FCol, FRow);
    if (cell.isEmpty())
        return QRect();
    return QRect(FGrid->viewport()->mapToGlobal(cell.topLeft()), cell.size());
}

QAccessible::Role GridCellAccessible::role() const {
    return FGrid && FRow < FGrid->FixedRows() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State GridCellAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // Only Log and Memo cells of the log take the current cell; the header row and the
    // Date column are never edited in place.
    const bool editable = FRow >= FGrid->FixedRows() && FCol >= FGrid->FixedCols();
    state.focusable = editable;
    state.selectable = editable;
    state.readOnly = !editable;
    state.selected = isSelected();
    // While the editor is open it holds the focus, as its own object.
    state.focused = FGrid->hasFocus() && FGrid->Col() == FCol && FGrid->Row() == FRow;
    state.offscreen = FGrid->CellRect(FCol, FRow).isEmpty();
    return state;
}

bool GridCellAccessible::isSelected() const {
    return isValid() && FRow >= FGrid->FixedRows() && FCol >= FGrid->FixedCols() &&
           FGrid->Selection().contains(FCol, FRow);
}

QList<QAccessibleInterface*> GridCellAccessible::columnHeaderCells() const {
    // The table's first children are the header row's cells, one per column.
    QAccessibleInterface* table = parent();
    if (!table || FRow < FGrid->FixedRows())
        return {};
    return {table->child(FCol)};
}

QAccessibleInterface* GridCellAccessible::table() const {
    return parent();
}

void GridCellAccessible::selection(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
}

QString GridCellAccessible::text(int startOffset, int endOffset) const {
    return CellText().mid(startOffset, endOffset - startOffset);
}

int GridCellAccessible::characterCount() const {
    return int(CellText().size());
}

// Where the character would stand on the cell's first line; the cell wraps its text,
// which this leaves out.
QRect GridCellAccessible::characterRect(int offset) const {
    const QRect cell = rect();
    if (cell.isEmpty())
        return QRect();
    return accessibletext::CharacterRect(CellText(), offset, FGrid->font(), cell.topLeft())
        .intersected(cell);
}

QString GridCellAccessible::attributes(int, int* startOffset, int* endOffset) const {
    return accessibletext::PlainRun(characterCount(), startOffset, endOffset);
}
