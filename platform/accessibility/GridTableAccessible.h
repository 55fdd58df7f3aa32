#pragma once
// The grid's accessible table. Children are the header row's cells (indexes 0 to
// ColCount - 1) and then the log's cells row by row, so child index = row * ColCount +
// col in the grid's own numbering; the table's rows are the log's rows (grid row - 1).
//
// A log may hold a million rows: cell objects are made only for the cells a client asks
// for, kept by position, and dropped when the rows change or, once back in the event
// loop, when too many pile up. A client asks for a cell in one question and for its
// text in the next, with a trim possibly between them: so a trim keeps the cells handed
// out last, a bounded number of them, and of the older ones those on or near the screen,
// and lets the rest go, oldest first. Never during a question, so a cell handed out stays
// alive until its asker is done. Nothing here grows with the number of rows.

#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <list>
#include <utility>

class TStringGrid;

class GridTableAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridTableAccessible(TStringGrid* grid);
    ~GridTableAccessible() override;
    // The grid's table, as Qt made it through the installed factory.
    static GridTableAccessible* Of(TStringGrid* grid);

    TStringGrid* Grid() const;
    // The cell object for a cell of the grid (header row included); null outside it.
    QAccessibleInterface* CellInterface(int col, int row) const;
    // The same, if a client has asked for it and it is still kept; null otherwise.
    QAccessibleInterface* ExistingCell(int col, int row) const { return CachedCell(Key(col, row)); }

    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleInterface
    QAccessible::Role role() const override { return QAccessible::Table; }
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    // The selection is the grid's block around the current cell; clients can't reshape it.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    static quint64 Key(int col, int row) {
        return (static_cast<quint64>(row) << 16) | static_cast<quint64>(col);
    }
    QAccessibleInterface* CachedCell(quint64 key) const;
    // The rows on the screen and a screenful either side: first, and one past the last.
    std::pair<int, int> RowsNearScreen() const;
    // Whether a row is one of those or the header row.
    bool RowNearScreen(int row) const;
    // Lets go of the cells handed out before the last few screenfuls' worth, but for the
    // current cell and those on or near the screen.
    void TrimCells();
    void DropCells();

    struct KeptCell {
        quint64 key;
        QAccessible::Id id;
    };
    using HandOuts = std::list<KeptCell>;

    QPointer<TStringGrid> FGrid;
    // Every kept cell, the one handed out longest ago first.
    mutable HandOuts FHandedOut;
    mutable QHash<quint64, HandOuts::iterator> FCells;
    mutable bool FTrimPosted = false;
};
