// Where the grid's cells lie: column edges, the cell under a point at and beside the
// lines, scrolled positions, the fixed column and row staying put, what a paint draws
// and how far the grid scrolls. All on the log grid's widths (Date 64, Log 80, Memo
// 128, a one-pixel line after each) and rows of 24 pixels plus their line.

#include "platform/grid/GridLayout.h"

#include <QTest>

namespace {

// The layout of a grid with rows rows (the fixed one included) in a viewport of the
// given size, scrolled by the given columns and rows.
GridLayout Make(QSize viewport, int rows, int scrollCols = 0, int scrollRows = 0) {
    // Starts from a fresh layout on each call, so no scroll or viewport carries over from one data
    // row to the next.
    GridLayout layout;
    layout.SetColWidths({64, 80, 128});
    layout.SetRowHeight(24);
    layout.SetRowCount(rows);
    layout.SetViewport(viewport);
    // The offsets go in as given, even past what the grid can scroll; several rows below do this
    // on purpose to see the layout itself hold them back.
    layout.SetScroll(scrollCols, scrollRows);
    return layout;
}

} // namespace

// Each slot builds its layout with Make and asks it one kind of question, so a failure points at
// one calculation. The expected numbers are written out by hand from the widths and the row
// height; changing either in Make means working out the rows below anew.
class GridLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void colEdges_data();
    void colEdges();
    void colAt_data();
    void colAt();
    void rowAt_data();
    void rowAt();
    void cellRect_data();
    void cellRect();
    void topRowStaysWithinRows_data();
    void topRowStaysWithinRows();
    void shownRanges_data();
    void shownRanges();
    void scrollRanges_data();
    void scrollRanges();
    void scrollToShow_data();
    void scrollToShow();
};

// An edge is the sum of the widths before it plus one line pixel per column: 64+1 = 65, 65+81 =
// 146, 146+129 = 275. The fourth number is the left edge of a column 3 that does not exist, which
// is where the last line ends.
void GridLayoutTest::colEdges_data() {
    QTest::addColumn<int>("scrollCols");
    QTest::addColumn<QList<int>>("lefts"); // columns 0..2, then the end of the last
    QTest::newRow("unscrolled") << 0 << QList<int>{0, 65, 146, 275};
    // Scrolling one column takes Log's 81 pixels off what follows Date: Log moves from 65 to -16,
    // Memo from 146 to 65, and the end from 275 to 194. Date keeps its 0.
    QTest::newRow("one column scrolled: Log left of the fixed column")
        << 1 << QList<int>{0, -16, 65, 194};
    // Date is fixed, so Log and Memo are the columns that scroll, and Memo has to remain. An
    // offset of 5 therefore gives the same edges as 1.
    QTest::newRow("scrolled past the columns: held at the last")
        << 5 << QList<int>{0, -16, 65, 194};
}

void GridLayoutTest::colEdges() {
    QFETCH(int, scrollCols);
    QFETCH(QList<int>, lefts);
    const GridLayout layout = Make(QSize(320, 200), 10, scrollCols);
    QList<int> got;
    for (int c = 0; c <= 3; ++c)
        got << layout.ColLeft(c);
    QCOMPARE(got, lefts);
    // Date's 64 pixels plus its line, whatever the scroll offset.
    QCOMPARE(layout.FixedWidth(), 65);
}

// A line belongs to the column it follows, so a column takes the pixels from its own left edge up
// to the next one's. Points outside the columns give -1.
void GridLayoutTest::colAt_data() {
    QTest::addColumn<int>("scrollCols");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("col");
    QTest::newRow("left of the viewport") << 0 << -1 << -1;
    QTest::newRow("first pixel of Date") << 0 << 0 << 0;
    QTest::newRow("last pixel of Date") << 0 << 63 << 0;
    QTest::newRow("line after Date") << 0 << 64 << 0;
    QTest::newRow("first pixel of Log") << 0 << 65 << 1;
    QTest::newRow("line after Log") << 0 << 145 << 1;
    QTest::newRow("first pixel of Memo") << 0 << 146 << 2;
    QTest::newRow("line after Memo") << 0 << 274 << 2;
    QTest::newRow("past the last column") << 0 << 275 << -1;
    // Scrolled by one, Log covers -16 to 64 and so lies beneath Date. Pixel 10 falls within both,
    // and the fixed column has to win.
    QTest::newRow("scrolled: Date stays") << 1 << 10 << 0;
    QTest::newRow("scrolled: Memo right of Date") << 1 << 65 << 2;
    QTest::newRow("scrolled: line after Memo") << 1 << 193 << 2;
    QTest::newRow("scrolled: past Memo") << 1 << 194 << -1;
}

void GridLayoutTest::colAt() {
    QFETCH(int, scrollCols);
    QFETCH(int, x);
    QFETCH(int, col);
    QCOMPARE(Make(QSize(320, 200), 10, scrollCols).ColAt(x), col);
}

// Rows repeat every 25 pixels, the line counting with the row above it. Below the fixed row the
// answer is the top row plus (y - 25) / 25, rounded down.
void GridLayoutTest::rowAt_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scrollRows");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("row");
    QTest::newRow("above the viewport") << 100 << 0 << -1 << -1;
    QTest::newRow("first pixel of the fixed row") << 100 << 0 << 0 << 0;
    QTest::newRow("last pixel of the fixed row") << 100 << 0 << 23 << 0;
    QTest::newRow("line below the fixed row") << 100 << 0 << 24 << 0;
    QTest::newRow("first pixel of row 1") << 100 << 0 << 25 << 1;
    QTest::newRow("line below row 1") << 100 << 0 << 49 << 1;
    QTest::newRow("first pixel of row 2") << 100 << 0 << 50 << 2;
    QTest::newRow("scrolled: the fixed row stays") << 100 << 10 << 24 << 0;
    QTest::newRow("scrolled: row 11 below the fixed row") << 100 << 10 << 25 << 11;
    QTest::newRow("scrolled: row 12") << 100 << 10 << 50 << 12;
    // The top row is 500001 and (199 - 25) / 25 gives 6, hence 500007.
    QTest::newRow("a million rows, far down") << 1000000 << 500000 << 199 << 500007;
    // Three rows end at 3 * 25 = 75, so pixel 75 is the first one past them.
    QTest::newRow("below the last row") << 3 << 0 << 75 << -1;
}

void GridLayoutTest::rowAt() {
    QFETCH(int, rows);
    QFETCH(int, scrollRows);
    QFETCH(int, y);
    QFETCH(int, row);
    QCOMPARE(Make(QSize(320, 200), rows, 0, scrollRows).RowAt(y), row);
}

// A cell's rectangle leaves out its lines, so it is 24 high though rows lie 25 apart. A cell that
// is scrolled away, off the screen or outside the grid gives an empty QRect.
void GridLayoutTest::cellRect_data() {
    QTest::addColumn<int>("scrollCols");
    QTest::addColumn<int>("scrollRows");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("Log of row 1") << 0 << 0 << 1 << 1 << QRect(65, 25, 80, 24);
    // Row 7 starts at 7 * 25 = 175 and its line is pixel 199, the last of the viewport. Row 8
    // would start at 200, just outside, and so has no rectangle.
    QTest::newRow("last whole row on screen") << 0 << 0 << 1 << 7 << QRect(65, 175, 80, 24);
    QTest::newRow("first row below the screen") << 0 << 0 << 1 << 8 << QRect();
    QTest::newRow("row scrolled off above") << 0 << 5 << 1 << 1 << QRect();
    QTest::newRow("first row under the fixed row") << 0 << 5 << 1 << 6 << QRect(65, 25, 80, 24);
    // The fixed row ignores the five scrolled rows but follows the columns: with Log scrolled off,
    // Memo's heading starts at 65.
    QTest::newRow("fixed row while scrolled") << 1 << 5 << 2 << 0 << QRect(65, 0, 128, 24);
    QTest::newRow("fixed column while scrolled") << 1 << 10 << 0 << 11 << QRect(0, 25, 64, 24);
    // Log's rectangle would run from -16 to under Date, so no part of it can be seen and none is
    // given.
    QTest::newRow("column scrolled off") << 1 << 0 << 1 << 1 << QRect();
    QTest::newRow("column past the last") << 0 << 0 << 3 << 1 << QRect();
    // Rows are numbered 0 to 99 here, the fixed one included.
    QTest::newRow("row past the last") << 0 << 0 << 1 << 100 << QRect();
}

void GridLayoutTest::cellRect() {
    QFETCH(int, scrollCols);
    QFETCH(int, scrollRows);
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(QRect, rect);
    QCOMPARE(Make(QSize(320, 200), 100, scrollCols, scrollRows).CellRect(col, row), rect);
}

// Under the fixed row, (200 - 25) / 25 = 7 rows fit whole. Of the 99 rows that scroll, 92 can go
// off above, which makes 93 the highest top row.
void GridLayoutTest::topRowStaysWithinRows_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scrollRows");
    QTest::addColumn<int>("topRow");
    QTest::newRow("unscrolled") << 100 << 0 << 1;
    QTest::newRow("scrolled") << 100 << 40 << 41;
    QTest::newRow("last page") << 100 << 92 << 93;
    // An offset of 95 would show rows 96 to 99 and then a gap; it is held at 92, so the page still
    // ends on row 99.
    QTest::newRow("offset past the rows (range not yet updated)") << 100 << 95 << 93;
    // Three rows below the fixed one fit within a page of seven, so the offset of 3 counts as 0.
    QTest::newRow("fewer rows than a page") << 4 << 3 << 1;
}

void GridLayoutTest::topRowStaysWithinRows() {
    QFETCH(int, rows);
    QFETCH(int, scrollRows);
    QFETCH(int, topRow);
    const GridLayout layout = Make(QSize(320, 200), rows, 0, scrollRows);
    QCOMPARE(layout.VisibleRowCount(), 7);
    QCOMPARE(layout.TopRow(), topRow);
}

// The ranges are half open: the end is one past the last column or row shown, and an equal first
// and end mean none. A column or row counts as shown as soon as its first pixel lies in the
// viewport.
void GridLayoutTest::shownRanges_data() {
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("scrollRows");
    QTest::addColumn<QList<int>>("ranges"); // fixed cols, scrolled cols, scrolled rows
    QTest::addColumn<int>("shownRight");
    QTest::newRow("all columns, seven rows whole")
        << QSize(320, 200) << 100 << 0 << QList<int>{0, 1, 1, 3, 1, 8} << 275;
    // Row 8 starts at 200 and the viewport ends at 210, so ten pixels of it show and the end
    // becomes 9.
    QTest::newRow("a part-row at the bottom")
        << QSize(320, 210) << 100 << 0 << QList<int>{0, 1, 1, 3, 1, 9} << 275;
    QTest::newRow("scrolled mid-log")
        << QSize(320, 200) << 1000000 << 500000 << QList<int>{0, 1, 1, 3, 500001, 500008} << 275;
    QTest::newRow("fewer rows than the screen")
        << QSize(320, 200) << 4 << 0 << QList<int>{0, 1, 1, 3, 1, 4} << 275;
    // Memo starts at 146 and shows four pixels. The right edge is still Memo's full 275, not the
    // viewport's 150.
    QTest::newRow("Memo begins inside")
        << QSize(150, 200) << 10 << 0 << QList<int>{0, 1, 1, 3, 1, 8} << 275;
    // Pixel 146 is the first one outside a viewport 146 wide, so Memo drops out and the right edge
    // falls back to where Log's line ends.
    QTest::newRow("Memo begins at the edge")
        << QSize(146, 200) << 10 << 0 << QList<int>{0, 1, 1, 2, 1, 8} << 146;
    QTest::newRow("only the fixed column")
        << QSize(65, 200) << 10 << 0 << QList<int>{0, 1, 1, 1, 1, 8} << 65;
    QTest::newRow("only the fixed row")
        << QSize(320, 25) << 10 << 0 << QList<int>{0, 1, 1, 3, 1, 1} << 275;
}

void GridLayoutTest::shownRanges() {
    QFETCH(QSize, viewport);
    QFETCH(int, rows);
    QFETCH(int, scrollRows);
    QFETCH(QList<int>, ranges);
    QFETCH(int, shownRight);
    const GridLayout layout = Make(viewport, rows, 0, scrollRows);
    const GridLayout::Range fixedCols = layout.FixedColsShown();
    const GridLayout::Range cols = layout.ScrolledColsShown();
    const GridLayout::Range scrolledRows = layout.ScrolledRowsShown();
    QCOMPARE((QList<int>{fixedCols.first, fixedCols.end, cols.first, cols.end, scrolledRows.first,
                         scrolledRows.end}),
             ranges);
    QCOMPARE(layout.FixedRowsShown().first, 0);
    QCOMPARE(layout.FixedRowsShown().end, 1);
    QCOMPARE(layout.ShownRight(), shownRight);
}

// Rows scroll until the last page is full. Columns scroll until the rest fits beside Date, but
// never so far that the last column goes.
void GridLayoutTest::scrollRanges_data() {
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("maxCols");
    QTest::newRow("all columns fit") << QSize(320, 200) << 100 << 92 << 0;
    QTest::newRow("exactly fit") << QSize(275, 200) << 100 << 92 << 0;
    // The columns need 275 pixels. With Log gone they end at 194, so one step is enough.
    QTest::newRow("one pixel short: Log scrolls off") << QSize(274, 200) << 100 << 92 << 1;
    // Even alone, Memo ends at 194 and not within 100; the range stops at 1 all the same, as there
    // is no column after it.
    QTest::newRow("Memo alone does not fit") << QSize(100, 200) << 100 << 92 << 1;
    QTest::newRow("fewer rows than a page") << QSize(320, 200) << 4 << 0 << 0;
    QTest::newRow("a million rows") << QSize(320, 200) << 1000000 << 999992 << 0;
}

void GridLayoutTest::scrollRanges() {
    QFETCH(QSize, viewport);
    QFETCH(int, rows);
    QFETCH(int, maxRows);
    QFETCH(int, maxCols);
    const GridLayout layout = Make(viewport, rows);
    QCOMPARE(layout.MaxScrollRows(), maxRows);
    QCOMPARE(layout.MaxScrollCols(), maxCols);
}

// Points hold the column in x and the row in y, for offsets as well as for cells. The wanted
// offset is the smallest move that brings the cell into view, and the old one if the cell is there
// already.
void GridLayoutTest::scrollToShow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QPoint>("wanted");
    QTest::newRow("on screen: stays") << 320 << QPoint(0, 0) << QPoint(2, 7) << QPoint(0, 0);
    // Row 50 becomes the last of seven whole rows: 50 - 7 = 43, which shows rows 44 to 50.
    QTest::newRow("below: last row of the page")
        << 320 << QPoint(0, 0) << QPoint(1, 50) << QPoint(0, 43);
    // Row 10 comes in from above and becomes the top row, one more than the offset, hence 9.
    QTest::newRow("above: first row under the fixed row")
        << 320 << QPoint(0, 43) << QPoint(1, 10) << QPoint(0, 9);
    QTest::newRow("top row of the page: stays")
        << 320 << QPoint(0, 43) << QPoint(1, 44) << QPoint(0, 43);
    QTest::newRow("fixed row and column: stay")
        << 320 << QPoint(0, 43) << QPoint(0, 0) << QPoint(0, 43);
    // Unscrolled, Memo ends at 275, beyond the width of 200; one column further it ends at 194 and
    // fits.
    QTest::newRow("Memo cut off: scrolls a column")
        << 200 << QPoint(0, 0) << QPoint(2, 1) << QPoint(1, 0);
    QTest::newRow("Log scrolled off: back") << 200 << QPoint(1, 0) << QPoint(1, 1) << QPoint(0, 0);
    // Memo runs from 65 to 194 in a width of 100. No further offset would show more of it, so the
    // present one is kept.
    QTest::newRow("Memo wider than the room: stays")
        << 100 << QPoint(1, 0) << QPoint(2, 1) << QPoint(1, 0);
}

void GridLayoutTest::scrollToShow() {
    QFETCH(int, width);
    QFETCH(QPoint, scroll);
    QFETCH(QPoint, cell);
    QFETCH(QPoint, wanted);
    const GridLayout layout = Make(QSize(width, 200), 100, scroll.x(), scroll.y());
    QCOMPARE(layout.ScrollToShow(cell.x(), cell.y()), wanted);
}

// The layout is plain arithmetic, so this runs without an application object.
QTEST_APPLESS_MAIN(GridLayoutTest)
#include "tst_gridlayout.moc"
