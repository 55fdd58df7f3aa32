#include "platform/accessibility/GridTableAccessible.h"

#include "platform/accessibility/GridCellAccessible.h"
#include "platform/grid/StringGrid.h"
#include "platform/text/TextCodec.h"

#include <QLineEdit>
#include <QMetaObject>
#include <algorithm>
#include <limits>

namespace {
// The cells last handed out that are always kept: a few screenfuls, and far more than a
// client asks for between two of its questions.
constexpr qsizetype kCellLimit = 1024;
} // namespace

GridTableAccessible::GridTableAccessible(TStringGrid* grid)
    : QAccessibleWidget(grid, QAccessible::Table), FGrid(grid) {}

GridTableAccessible::~GridTableAccessible() {
    DropCells();
}

GridTableAccessible* GridTableAccessible::Of(TStringGrid* grid) {
    return dynamic_cast<GridTableAccessible*>(QAccessible::queryAccessibleInterface(grid));
}

TStringGrid* GridTableAccessible::Grid() const {
    return FGrid.data();
}

void* GridTableAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* GridTableAccessible::CachedCell(quint64 key) const {
    const auto found = FCells.constFind(key);
    return found == FCells.constEnd() ? nullptr
                                      : QAccessible::accessibleInterface(found.value()->id);
}

QAccessibleInterface* GridTableAccessible::CellInterface(int col, int row) const {
    const TStringGrid* grid = Grid();
    if (!grid || col < 0 || col >= grid->ColCount() || row < 0 || row >= grid->RowCount())
        return nullptr;
    const quint64 key = Key(col, row);
    if (const auto found = FCells.constFind(key); found != FCells.constEnd()) {
        // Handed out again, it is the newest.
        FHandedOut.splice(FHandedOut.end(), FHandedOut, found.value());
        return QAccessible::accessibleInterface(found.value()->id);
    }
    auto* cell = new GridCellAccessible(FGrid.data(), col, row);
    FHandedOut.push_back({key, QAccessible::registerAccessibleInterface(cell)});
    FCells.insert(key, std::prev(FHandedOut.end()));
    if (FCells.size() > kCellLimit && !FTrimPosted) {
        // Trimmed once the caller is done: a caller may hold cells from before this
        // lookup (a cell asking for its column header is one), which must stay alive.
        FTrimPosted = true;
        // Run only while the grid lives; the table, Qt's to keep or drop, is looked up
        // again then.
        TStringGrid* grid = FGrid.data();
        QMetaObject::invokeMethod(
            grid,
            [grid] {
                if (GridTableAccessible* table = Of(grid))
                    table->TrimCells();
            },
            Qt::QueuedConnection);
    }
    return cell;
}

int GridTableAccessible::childCount() const {
    const TStringGrid* grid = Grid();
    if (!grid)
        return 0;
    const qint64 cells = qint64(grid->RowCount()) * grid->ColCount();
    return int(std::min<qint64>(cells, std::numeric_limits<int>::max()));
}

QAccessibleInterface* GridTableAccessible::child(int index) const {
    const TStringGrid* grid = Grid();
    if (!grid || index < 0)
        return nullptr;
    return CellInterface(index % grid->ColCount(), index / grid->ColCount());
}

int GridTableAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto* cell = dynamic_cast<const GridCellAccessible*>(child);
    if (!cell || !Grid() || CachedCell(Key(cell->Col(), cell->Row())) != child)
        return -1;
    return cell->Row() * Grid()->ColCount() + cell->Col();
}

QAccessibleInterface* GridTableAccessible::childAt(int x, int y) const {
    const TStringGrid* grid = Grid();
    if (!grid)
        return nullptr;
    const QPoint at = grid->viewport()->mapFromGlobal(QPoint(x, y));
    // Only the cells on the screen can be under a point: the header row and the rows
    // from the top one down while they show.
    auto cellInRow = [&](int row) -> QAccessibleInterface* {
        for (int col = 0; col < grid->ColCount(); ++col) {
            if (grid->CellRect(col, row).contains(at))
                return CellInterface(col, row);
        }
        return nullptr;
    };
    if (QAccessibleInterface* header = cellInRow(0))
        return header;
    for (int row = grid->TopRow(); row < grid->RowCount(); ++row) {
        if (grid->CellRect(0, row).isEmpty())
            break;
        if (QAccessibleInterface* cell = cellInRow(row))
            return cell;
    }
    return nullptr;
}

QAccessibleInterface* GridTableAccessible::focusChild() const {
    const TStringGrid* grid = Grid();
    if (!grid)
        return nullptr;
    if (grid->EditorOpen() && grid->Editor()->hasFocus())
        return QAccessible::queryAccessibleInterface(grid->Editor());
    if (grid->hasFocus())
        return CellInterface(grid->Col(), grid->Row());
    return nullptr;
}

QAccessibleInterface* GridTableAccessible::cellAt(int row, int column) const {
    if (row < 0)
        return nullptr;
    return CellInterface(column, row + 1);
}

int GridTableAccessible::selectedCellCount() const {
    if (!Grid())
        return 0;
    const QRect block = Grid()->Selection();
    return int(
        std::min<qint64>(qint64(block.width()) * block.height(), std::numeric_limits<int>::max()));
}

// A block may reach over a million rows: it is counted whole but listed only where it
// lies on or near the screen, and always with the current cell.
QList<QAccessibleInterface*> GridTableAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    const TStringGrid* grid = Grid();
    if (!grid)
        return cells;
    const QRect block = grid->Selection();
    const auto [nearFirst, nearEnd] = RowsNearScreen();
    const int first = std::max(block.top(), nearFirst);
    const int last = std::min(block.bottom(), nearEnd - 1);
    for (int row = first; row <= last; ++row) {
        for (int col = block.left(); col <= block.right(); ++col)
            cells.append(CellInterface(col, row));
    }
    if (grid->Row() < first || grid->Row() > last)
        cells.prepend(CellInterface(grid->Col(), grid->Row()));
    return cells;
}

QString GridTableAccessible::columnDescription(int column) const {
    const TStringGrid* grid = Grid();
    if (!grid || column < 0 || column >= grid->ColCount())
        return QString();
    return textcodec::ToUnicode(grid->Cell(column, 0), grid->Encoding());
}

int GridTableAccessible::columnCount() const {
    return Grid() ? Grid()->ColCount() : 0;
}

int GridTableAccessible::rowCount() const {
    return Grid() ? Grid()->RowCount() - 1 : 0;
}

bool GridTableAccessible::isColumnSelected(int column) const {
    const TStringGrid* grid = Grid();
    if (!grid)
        return false;
    const QRect block = grid->Selection();
    return block.left() <= column && column <= block.right() && block.top() <= 1 &&
           block.bottom() >= grid->RowCount() - 1;
}

bool GridTableAccessible::isRowSelected(int row) const {
    const TStringGrid* grid = Grid();
    if (!grid)
        return false;
    const QRect block = grid->Selection();
    return block.left() <= 0 && block.right() >= grid->ColCount() - 1 && block.top() <= row + 1 &&
           row + 1 <= block.bottom();
}

QList<int> GridTableAccessible::selectedColumns() const {
    QList<int> columns;
    for (int col = 0; col < columnCount(); ++col) {
        if (isColumnSelected(col))
            columns.append(col);
    }
    return columns;
}

int GridTableAccessible::selectedColumnCount() const {
    return int(selectedColumns().size());
}

// A whole row would take in the Date column, which is never selected; so no row is.
QList<int> GridTableAccessible::selectedRows() const {
    QList<int> rows;
    if (!Grid() || !isRowSelected(Grid()->Selection().top() - 1))
        return rows;
    const QRect block = Grid()->Selection();
    for (int row = block.top(); row <= block.bottom(); ++row)
        rows.append(row - 1);
    return rows;
}

int GridTableAccessible::selectedRowCount() const {
    if (!Grid() || !isRowSelected(Grid()->Selection().top() - 1))
        return 0;
    return Grid()->Selection().height();
}

void GridTableAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    // Cell objects stand for positions; after rows came, went or moved, a client asks
    // again rather than keep one that now shows another entry.
    DropCells();
}

std::pair<int, int> GridTableAccessible::RowsNearScreen() const {
    const TStringGrid* grid = Grid();
    const int page = grid->viewport()->height() / std::max(1, grid->DefaultRowHeight()) + 1;
    const int top = grid->TopRow();
    return {std::max(grid->FixedRows(), top - page), top + 2 * page};
}

bool GridTableAccessible::RowNearScreen(int row) const {
    if (row < Grid()->FixedRows())
        return true;
    const auto [first, end] = RowsNearScreen();
    return first <= row && row < end;
}

void GridTableAccessible::TrimCells() {
    FTrimPosted = false;
    const TStringGrid* grid = Grid();
    if (!grid || FCells.size() <= kCellLimit)
        return;
    const quint64 current = Key(grid->Col(), grid->Row());
    auto it = FHandedOut.begin();
    for (qsizetype older = FCells.size() - kCellLimit; older > 0; --older) {
        const int row = int(it->key >> 16);
        if (it->key == current || RowNearScreen(row)) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it->id);
        FCells.remove(it->key);
        it = FHandedOut.erase(it);
    }
}

void GridTableAccessible::DropCells() {
    for (const KeptCell& cell : FHandedOut)
        QAccessible::deleteAccessibleInterface(cell.id);
    FHandedOut.clear();
    FCells.clear();
}
