#pragma once
// One cell of the log grid as an accessible object: a column header in the header row,
// a table cell elsewhere, with its text decoded from the code page as the editor shows
// it. It stands for a position, and the table drops it when the rows change.

#include <QAccessibleInterface>
#include <QPointer>

class TStringGrid;

class GridCellAccessible : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleTextInterface {
public:
    GridCellAccessible(TStringGrid* grid, int col, int row);

    int Col() const { return FCol; }
    int Row() const { return FRow; }
    // The text last given out, so that a change can be told as what went and what came.
    QString LastRead() const { return FLastRead; }
    // The cell's text decoded again after it changed, and kept.
    QString Reread() const;

    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override;
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return FCol; }
    // The header row lies outside the table's rows.
    int rowIndex() const override { return FRow - 1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

    // QAccessibleTextInterface: the cell's text, read only.
    void selection(int, int* startOffset, int* endOffset) const override;
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    QString CellText() const;
    // The open editor when it edits this cell.
    QAccessibleInterface* EditorInterface() const;

    QPointer<TStringGrid> FGrid;
    int FCol;
    int FRow;
    mutable QString FLastRead;
    // Whether FLastRead still holds the cell's text, as of which reader's coming or going.
    mutable bool FTextKept = false;
    mutable unsigned FTextSpell = 0;
};
