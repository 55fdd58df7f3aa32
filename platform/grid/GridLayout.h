#pragma once
// Where the grid's cells lie on screen: column edges from the widths, row positions from
// the one row height, the scroll offsets and the viewport's size. One fixed column and
// one fixed row stay in place; the rest scrolls by whole columns and rows. A line one
// pixel wide follows every cell on its right and below it.
//
// All rows share one height, so everything about rows is arithmetic on the scroll
// offset: a million rows cost no more than ten.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class GridLayout {
public:
    static constexpr int kFixedCols = 1;
    static constexpr int kFixedRows = 1;
    static constexpr int kLineWidth = 1;

    // A run of columns or rows, first to end (exclusive).
    struct Range {
        int first = 0;
        int end = 0;
    };

    GridLayout();

    void SetColWidths(std::vector<int> widths);
    void SetColWidth(int col, int px);
    void SetRowHeight(int px);
    void SetRowCount(int rows);
    // The scroll bars' positions: non-fixed columns and rows scrolled off to the left
    // and the top.
    void SetScroll(int cols, int rows);
    void SetViewport(QSize size);

    int ColCount() const { return static_cast<int>(FWidths.size()); }
    int RowCount() const { return FRowCount; }
    int ColWidth(int col) const;
    int RowHeight() const { return FRowHeight; }
    int RowPitch() const { return FRowHeight + kLineWidth; }
    int FixedWidth() const { return FEdges[kFixedCols]; }
    int FixedHeight() const { return kFixedRows * RowPitch(); }

    // First non-fixed column and row on screen. The top row stays within the rows even
    // while the scroll offset is past them (the grid updates its scroll range lazily).
    int LeftCol() const { return kFixedCols + FScrollCols; }
    int TopRow() const;
    // Whole rows that fit below the fixed row; never less than one.
    int VisibleRowCount() const;

    // Positions in viewport coordinates. A column scrolled off to the left lies left of
    // the fixed column, a row scrolled off above has a top above the fixed row.
    int ColLeft(int col) const;
    int RowTop(int row) const;
    // The cell's rectangle when any part of it is on screen, else an empty one.
    QRect CellRect(int col, int row) const;
    bool RowOnScreen(int row) const;

    // The cell under a point: a pixel on the line after a cell belongs to that cell;
    // -1 past the last column or row or left of / above the viewport.
    int ColAt(int x) const;
    int RowAt(int y) const;

    // What a paint has to draw: fixed column(s) and row(s) and the scrolled ones that
    // begin inside the viewport.
    Range FixedColsShown() const;
    Range ScrolledColsShown() const;
    Range FixedRowsShown() const;
    Range ScrolledRowsShown() const;
    // The right edge of the last column shown, its line included.
    int ShownRight() const { return ColLeft(ScrolledColsShown().end); }

    // The scroll offsets' ranges: rows down to the last page, columns as far as shows the
    // last column whole.
    int MaxScrollRows() const;
    int MaxScrollCols() const;
    // The offsets (x columns, y rows) that bring the cell on screen with the least
    // scrolling; the present ones when it shows already. Fixed coordinates leave their
    // direction alone.
    QPoint ScrollToShow(int col, int row) const;

private:
    QRect RawCellRect(int col, int row) const;
    // The first column of the widest run ending at last that fits beside the fixed
    // column, not before notBefore; last itself when even it does not fit.
    int FirstColFitting(int last, int notBefore) const;
    void ComputeEdges();

    std::vector<int> FWidths;
    // FEdges[c]: where column c begins with nothing scrolled; one more entry for the end.
    std::vector<int> FEdges;
    int FRowHeight = 24;
    int FRowCount = 2;
    int FScrollCols = 0;
    int FScrollRows = 0;
    QSize FViewport;
};
