/*
 * Turns column widths, one row height, the scroll offsets and the viewport size into cell
 * positions, and finds the cell under a pixel. ComputeEdges rebuilds FEdges when widths change,
 * and scrolled columns are found there by binary search; rows are plain multiples of RowPitch.
 * Scrolling enters through LeftCol and TopRow. The column offset is bounded when it is set, the
 * row offset's upper end when TopRow reads it.
 */
#include "platform/grid/GridLayout.h"

#include <algorithm>

namespace {

int CeilDiv(int a, int b) {
    return (a + b - 1) / b;
}

} // namespace

// Starts with one scrolled column besides the fixed one, so the edges at kFixedCols and LeftCol
// exist before any widths are set.
GridLayout::GridLayout() : FWidths(kFixedCols + 1, 0) {
    ComputeEdges();
}

void GridLayout::SetColWidths(std::vector<int> widths) {
    FWidths = std::move(widths);
    ComputeEdges();
    // Fewer columns may leave the old offset past the last one, so it is bounded again.
    SetScroll(FScrollCols, FScrollRows);
}

void GridLayout::SetColWidth(int col, int px) {
    if (col < 0 || col >= ColCount())
        return;
    FWidths[static_cast<size_t>(col)] = std::max(px, 0);
    ComputeEdges();
}

void GridLayout::SetRowHeight(int px) {
    FRowHeight = std::max(px, 1);
}

void GridLayout::SetRowCount(int rows) {
    FRowCount = rows;
}

void GridLayout::SetScroll(int cols, int rows) {
    // Held to the columns there are, so that every edge looked up exists; the last
    // column stays on screen.
    FScrollCols = std::max(0, std::min(cols, ColCount() - 1 - kFixedCols));
    FScrollRows = std::max(rows, 0);
}

void GridLayout::SetViewport(QSize size) {
    FViewport = size;
}

// The only place the widths are summed: every other position is read from these edges.
void GridLayout::ComputeEdges() {
    FEdges.resize(FWidths.size() + 1);
    FEdges[0] = 0;
    // Widths 40, 100 and 60 give edges 0, 41, 142 and 203. A column of width 0 still takes up its
    // line.
    for (size_t c = 0; c < FWidths.size(); ++c)
        FEdges[c + 1] = FEdges[c] + FWidths[c] + kLineWidth;
}

int GridLayout::ColWidth(int col) const {
    if (col < 0 || col >= ColCount())
        return 0;
    return FWidths[static_cast<size_t>(col)];
}

// With 100 rows and 9 visible, the top row goes no further than 91, whatever the offset.
int GridLayout::TopRow() const {
    const int lastTop = std::max(kFixedRows, FRowCount - VisibleRowCount());
    return std::min(kFixedRows + FScrollRows, lastTop);
}

int GridLayout::VisibleRowCount() const {
    return std::max(1, (FViewport.height() - FixedHeight()) / RowPitch());
}

int GridLayout::ColLeft(int col) const {
    if (col < kFixedCols)
        return FEdges[static_cast<size_t>(col)];
    // With the edges 0, 41, 142, 203 and one column scrolled off, column 2 begins at 41 and column
    // 1 at -60. The column count itself is a valid argument, giving the right end.
    return FixedWidth() + FEdges[static_cast<size_t>(col)] - FEdges[static_cast<size_t>(LeftCol())];
}

int GridLayout::RowTop(int row) const {
    if (row < kFixedRows)
        return row * RowPitch();
    return FixedHeight() + (row - TopRow()) * RowPitch();
}

QRect GridLayout::RawCellRect(int col, int row) const {
    return QRect(ColLeft(col), RowTop(row), ColWidth(col), FRowHeight);
}

QRect GridLayout::CellRect(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= FRowCount)
        return QRect();
    // Tested before the rectangle, since a cell scrolled off can reach back into the viewport
    // beneath the fixed cells: column 1 at -60, 100 wide, would still intersect it.
    if ((row >= kFixedRows && row < TopRow()) || (col >= kFixedCols && col < LeftCol()))
        return QRect();
    const QRect rect = RawCellRect(col, row);
    if (!rect.intersects(QRect(QPoint(0, 0), FViewport)))
        return QRect();
    return rect;
}

bool GridLayout::RowOnScreen(int row) const {
    if (row < kFixedRows)
        return true;
    return row >= TopRow() && RowTop(row) < FViewport.height();
}

int GridLayout::ColAt(int x) const {
    if (x < 0)
        return -1;
    // The column whose next edge is the first one past x, searched among the fixed
    // columns or, right of them, among the scrolled ones as if nothing were scrolled.
    auto begin = FEdges.begin();
    auto end = FEdges.begin() + kFixedCols + 1;
    if (x >= FixedWidth()) {
        // With the edges 0, 41, 142, 203 and one column scrolled off, x = 50 becomes 151; the next
        // edge is 203, so the column is 2.
        x += FEdges[static_cast<size_t>(LeftCol())] - FixedWidth();
        begin += LeftCol();
        end = FEdges.end();
    }
    const auto next = std::upper_bound(begin, end, x);
    if (next == end)
        return -1;
    return static_cast<int>(next - FEdges.begin()) - 1;
}

int GridLayout::RowAt(int y) const {
    if (y < 0)
        return -1;
    const int row =
        y < FixedHeight() ? y / RowPitch() : TopRow() + (y - FixedHeight()) / RowPitch();
    return row < FRowCount ? row : -1;
}

GridLayout::Range GridLayout::FixedColsShown() const {
    int end = 0;
    while (end < kFixedCols && FEdges[static_cast<size_t>(end)] < FViewport.width())
        ++end;
    return {0, end};
}

GridLayout::Range GridLayout::ScrolledColsShown() const {
    // Columns from the left one whose left edge lies inside the viewport.
    const int limit = FViewport.width() - FixedWidth() + FEdges[static_cast<size_t>(LeftCol())];
    const auto first = FEdges.begin() + LeftCol();
    // The final edge is left out of the search because no column begins there.
    const auto past = std::lower_bound(first, FEdges.end() - 1, limit);
    return {LeftCol(), static_cast<int>(past - FEdges.begin())};
}

GridLayout::Range GridLayout::FixedRowsShown() const {
    return {0, std::min(kFixedRows, FRowCount)};
}

GridLayout::Range GridLayout::ScrolledRowsShown() const {
    // Rows from the top one whose top lies inside the viewport.
    const int top = TopRow();
    // Rounds up to include a row cut off at the bottom, where VisibleRowCount rounds down: 235
    // pixels at a pitch of 25 give 10 here and 9 there.
    const int fitting = std::max(0, CeilDiv(FViewport.height() - FixedHeight(), RowPitch()));
    return {top, std::max(top, std::min(FRowCount, top + fitting))};
}

int GridLayout::MaxScrollRows() const {
    return std::max(0, FRowCount - kFixedRows - VisibleRowCount());
}

int GridLayout::MaxScrollCols() const {
    return std::max(0, FirstColFitting(ColCount() - 1, kFixedCols) - kFixedCols);
}

// For edges 0, 41, 142, 203 and a viewport 120 wide, room is 79, so a run ending at column 2 must
// begin at 124 or later: column 2 itself.
int GridLayout::FirstColFitting(int last, int notBefore) const {
    const int room = FViewport.width() - FixedWidth();
    const int end = FEdges[static_cast<size_t>(last) + 1];
    const auto first =
        std::lower_bound(FEdges.begin() + notBefore, FEdges.begin() + last, end - room);
    return static_cast<int>(first - FEdges.begin());
}

// A row below the page becomes its last whole row: row 30 with 9 visible gives offset 21, showing
// rows 22 to 30.
QPoint GridLayout::ScrollToShow(int col, int row) const {
    QPoint scroll(FScrollCols, FScrollRows);
    if (row >= kFixedRows) {
        const int top = TopRow();
        if (row < top)
            scroll.setY(row - kFixedRows);
        else if (row >= top + VisibleRowCount())
            scroll.setY(row - VisibleRowCount() + 1 - kFixedRows);
    }
    if (col >= kFixedCols) {
        if (col < LeftCol()) {
            scroll.setX(col - kFixedCols);
        } else {
            // Starting the search at LeftCol means a column already whole on screen returns
            // LeftCol and causes no scrolling.
            const int first = FirstColFitting(col, LeftCol());
            if (first > LeftCol())
                scroll.setX(first - kFixedCols);
        }
    }
    return scroll;
}
