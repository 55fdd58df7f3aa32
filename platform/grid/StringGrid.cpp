/*
 * Ties the cell table, layout, editor and scroll bars together and keeps them in step. A change to
 * cells generally runs in one order: the observer hears of it while the old texts are still there,
 * the table is written, the view is repainted, an open editor is reloaded, and a screen reader is
 * told last. The current cell and the anchor are two corners of the selection, and the editor
 * belongs to the current cell, so it must be closed or reported before that cell changes. Scroll
 * values count rows and columns, not pixels, and their ranges may lag behind the row count until
 * EnsureScrollBars runs.
 */
#include "platform/grid/StringGrid.h"

#include "platform/Application.h"
#include "platform/grid/CellEditor.h"
#include "platform/grid/CommaText.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <vector>

namespace {

constexpr int kDefaultColWidth = 64;

} // namespace

TStringGrid::TStringGrid(QWidget* parent) : QAbstractScrollArea(parent), FCells(5, 5) {
    setFocusPolicy(Qt::StrongFocus);
    // Typing into a cell goes through the input method from the first key on. The
    // current cell is always a Log or Memo cell, so the grid always takes part.
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt then does not clear the viewport before a paint, so GridPainter::Paint has to fill the
    // whole exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(1);
    // One width for each of the five columns FCells starts with; the two counts must agree.
    FLayout.SetColWidths(std::vector<int>(5, kDefaultColWidth));

    FEditor = new CellEditor(viewport());
    FEditor->installEventFilter(this);
    FEditor->OnEdited = [this](const std::string& bytes) { EditorEdited(bytes); };
    InstallGridAccessibility();

    UpdateScrollBars();
}

TStringGrid::~TStringGrid() = default;

// ---- cells and counts ------------------------------------------------------------

void TStringGrid::SetColCount(int cols) {
    // At least one column beyond the fixed ones remains, so the current cell has somewhere to be.
    cols = std::max(cols, FixedCols() + 1);
    if (cols == ColCount())
        return;
    // Closed while FCol still names the editor's cell, as closing reports the text for that cell.
    HideEditor();
    CellTable table(cols, RowCount());
    // Going from 5 columns to 3 keeps columns 0 to 2; going from 3 to 5 leaves 3 and 4 empty at
    // the default width.
    const int keep = std::min(cols, ColCount());
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < keep; ++c)
            table.SetCell(c, r, FCells.Cell(c, r));
    }
    FCells = std::move(table);
    std::vector<int> widths(static_cast<size_t>(cols), kDefaultColWidth);
    // The old widths are read before SetColWidths replaces them.
    for (int c = 0; c < keep; ++c)
        widths[static_cast<size_t>(c)] = ColWidth(c);
    FLayout.SetColWidths(std::move(widths));
    FCol = std::min(FCol, cols - 1);
    FAnchorCol = std::min(FAnchorCol, cols - 1);
    UpdateScrollBars();
    viewport()->update();
    if (TellReader())
        gridaccess::Reset(*this);
}

// Inlined into SetRowCount's two ways, so that loading a log, which sets the count once
// a row, pays no call for the screen reader's sake.
[[gnu::always_inline]] inline void TStringGrid::ChangeRowCount(int rows) {
    // The same floor as for columns: FRow and the anchor need a row below the header.
    rows = std::max(rows, FixedRows() + 1);
    if (rows == RowCount())
        return;
    if (GridChangeObserver* observer = Observer())
        observer->RowCountChanging(rows);
    // The current row is lost when its index reaches the new count: row 7 goes when the count
    // becomes 7. The editor must then close before the table shrinks and FRow changes.
    const bool currentDropped = FRow >= rows;
    if (currentDropped)
        HideEditor();
    // Rows that come or go below the screen change nothing on it.
    const GridLayout& layout = Layout();
    // Worked out while the table still has its old count. With top row 1 and 20 rows visible,
    // going from 100 to 101 gives 100 <= 21, so no repaint; going from 21 to 22 does repaint.
    const bool onScreen = std::min(rows, RowCount()) <= layout.TopRow() + layout.VisibleRowCount();
    FCells.SetRowCount(rows);
    if (currentDropped) {
        FRow = rows - 1;
        FAnchorCol = FCol;
        FAnchorRow = FRow;
    } else {
        FAnchorRow = std::min(FAnchorRow, rows - 1);
    }
    // Setting a scroll bar's range costs far more than the rest of this; rows added
    // one by one (loading a log) settle it once, when the program comes back to the
    // event loop or needs the range.
    ScheduleScrollBars();
    if (currentDropped)
        ScrollIntoView(FCol, FRow);
    if (onScreen || currentDropped) {
        PlaceEditor();
        viewport()->update();
    }
}

void TStringGrid::SetRowCount(int rows) {
    // Loading a log sets the count once a row: then nothing but the change itself.
    if (!TellReader()) {
        ChangeRowCount(rows);
        return;
    }
    // The old count and row are kept because the reader is told after the change, with inclusive
    // ranges: 7 to 10 rows reports 7 to 9 inserted, and 10 to 7 reports 7 to 9 removed.
    const int before = RowCount();
    const int rowBefore = FRow;
    ChangeRowCount(rows);
    if (RowCount() > before)
        gridaccess::RowsInserted(*this, before, RowCount() - 1);
    else if (RowCount() < before)
        gridaccess::RowsRemoved(*this, RowCount(), before - 1);
    if (FRow != rowBefore)
        gridaccess::CurrentMoved(*this, FCol, rowBefore);
}

void TStringGrid::SetCell(int col, int row, std::string_view text) {
    // A row past the count is let through: its text goes to the table, and the steps that concern
    // the screen, the editor and the reader are skipped.
    if (col < 0 || col >= ColCount() || row < 0)
        return;
    // Told before the write, so that the observer can still read the old text. Writing the same
    // text again is not told.
    if (GridChangeObserver* observer = Observer(); observer && Cell(col, row) != text)
        observer->CellChanging(col, row, text);
    FCells.SetCell(col, row, text);
    if (row >= RowCount())
        return;
    const GridLayout& layout = Layout();
    if (layout.RowOnScreen(row)) {
        const QRect rect = layout.CellRect(col, row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    }
    if (EditorOpen() && col == FCol && row == FRow)
        LoadEditor();
    if (TellReader())
        gridaccess::CellChanged(*this, col, row);
}

void TStringGrid::SetRowCells(int row, const std::string_view* cells, int count) {
    if (row < 0)
        return;
    if (GridChangeObserver* observer = Observer())
        observer->RowCellsChanging(row, cells, count);
    FCells.SetRowCells(row, cells, count);
    if (row >= RowCount())
        return;
    if (Layout().RowOnScreen(row))
        viewport()->update();
    if (EditorOpen() && row == FRow)
        LoadEditor();
    if (TellReader()) {
        for (int c = 0; c < ColCount(); ++c)
            gridaccess::CellChanged(*this, c, row);
    }
}

void TStringGrid::SetRowsCells(int first, int count, const std::string_view* cells, int cols) {
    if (first < 0 || count <= 0)
        return;
    GridChangeObserver* observer = Observer();
    for (int i = 0; i < count; ++i) {
        // The texts lie row after row in one array: with 5 columns, the third row starts at 10.
        // The cast makes the product a size_t, so it cannot overflow an int.
        const std::string_view* row = cells + static_cast<size_t>(i) * cols;
        if (observer)
            observer->RowCellsChanging(first + i, row, cols);
        FCells.SetRowCells(first + i, row, cols);
    }
    // Rows past the count are written but not shown: first 8 and count 5 in a grid of 10 rows
    // repaints and reports only 8 and 9.
    const int end = std::min(first + count, RowCount());
    if (first >= end)
        return;
    viewport()->update();
    if (EditorOpen() && FRow >= first && FRow < end)
        LoadEditor();
    if (TellReader()) {
        for (int r = first; r < end; ++r) {
            for (int c = 0; c < ColCount(); ++c)
                gridaccess::CellChanged(*this, c, r);
        }
    }
}

void TStringGrid::ReplaceRowRuns(const RowRun* runs, int count, const std::string_view* cells,
                                 int cols) {
    if (count == 0)
        return;
    if (GridChangeObserver* observer = Observer())
        observer->RowRunsReplacing();
    // Closed before the rows are replaced, because afterwards FRow may stand for another row's
    // texts.
    if (EditorOpen())
        HideEditor();
    FCells.ReplaceRowRuns(runs, count, cells, cols);
    // The grid keeps a row below its header, as a count set otherwise would.
    if (RowCount() <= FixedRows())
        FCells.SetRowCount(FixedRows() + 1);
    FRow = std::min(FRow, RowCount() - 1);
    // The selection collapses, since the rows it spanned may no longer be the same ones.
    FAnchorCol = FCol;
    FAnchorRow = FRow;
    ScheduleScrollBars();
    viewport()->update();
    if (TellReader())
        gridaccess::Reset(*this);
}

void TStringGrid::SetEncoding(TextEncoding encoding) {
    if (encoding == FEncoding)
        return;
    FEncoding = encoding;
    // The editor needs the new encoding before LoadEditor hands it the cell's bytes.
    FEditor->SetEncoding(encoding);
    if (EditorOpen())
        LoadEditor();
    viewport()->update();
    // Texts a reader was given were read the other way.
    if (TellReader())
        gridaccess::Reset(*this);
}

void TStringGrid::SetRowCommaText(int row, std::string_view text) {
    const std::vector<std::string> fields = CommaFields(text, FEncoding);
    // Fields beyond the last column are dropped. In a grid of 5 columns, three fields fill columns
    // 0 to 2 and empty 3 and 4. Each write goes through SetCell and is reported on its own.
    for (int c = 0; c < ColCount(); ++c)
        SetCell(c, row, static_cast<size_t>(c) < fields.size() ? fields[c] : std::string());
}

void TStringGrid::MoveRow(int from, int to) {
    if (from == to)
        return;
    if (GridChangeObserver* observer = Observer())
        observer->RowMoving(from, to);
    FCells.MoveRow(from, to);
    viewport()->update();
    // Moving row 3 to 6 changes what rows 3 to 6 hold, while FRow stays put. If it lies in that
    // span, the open editor now stands over other text.
    if (EditorOpen() && std::min(from, to) <= FRow && FRow <= std::max(from, to))
        LoadEditor();
    if (TellReader())
        gridaccess::RowsChanged(*this, std::min(from, to), std::max(from, to));
}

void TStringGrid::EndUpdate() {
    // An end without a begin does nothing. Only the outermost end goes on, and only if TellReader
    // held something back in the meantime.
    if (FUpdating == 0 || --FUpdating > 0 || !FChangedWhileUpdating)
        return;
    FChangedWhileUpdating = false;
    if (gridaccess::Listening())
        gridaccess::Reset(*this);
}

void TStringGrid::SetColWidth(int col, int px) {
    if (col < 0 || col >= ColCount())
        return;
    FLayout.SetColWidth(col, px);
    UpdateScrollBars();
    // A changed range moves the editor only if it also changes the scroll value, so it is placed
    // here in any case.
    PlaceEditor();
    viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int px) {
    px = std::max(px, 1);
    if (px == DefaultRowHeight())
        return;
    FLayout.SetRowHeight(px);
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

// ---- current cell and selection --------------------------------------------------

void TStringGrid::SetRow(int row) {
    // The current row returns here and leaves the selection alone, whereas SetCurrent on the
    // current cell collapses it, through MoveCurrent.
    if (row == FRow || row < FixedRows() || row >= RowCount())
        return;
    MoveCurrent(FCol, row, false);
}

void TStringGrid::SetCol(int col) {
    if (col == FCol || col < FixedCols() || col >= ColCount())
        return;
    MoveCurrent(col, FRow, false);
}

void TStringGrid::SetCurrent(int col, int row) {
    if (col < FixedCols() || col >= ColCount() || row < FixedRows() || row >= RowCount())
        return;
    MoveCurrent(col, row, false);
}

QRect TStringGrid::Selection() const {
    // The corners may lie either way round. Current (1, 7) with anchor (2, 3) gives columns 1 to 2
    // and rows 3 to 7, as QRect includes both points.
    return QRect(QPoint(std::min(FCol, FAnchorCol), std::min(FRow, FAnchorRow)),
                 QPoint(std::max(FCol, FAnchorCol), std::max(FRow, FAnchorRow)));
}

QLineEdit* TStringGrid::Editor() const {
    return FEditor;
}

bool TStringGrid::EditorOpen() const {
    return FEditor->IsOpen();
}

// Makes a cell current and collapses the selection onto it. With keepEditor, an open editor
// travels along: its text is reported for the old cell, then the new cell's text is loaded.
// Otherwise it closes. Either way the report must come before FCol and FRow change, because
// ReportEditText reads them.
void TStringGrid::MoveCurrent(int col, int row, bool keepEditor) {
    if (col == FCol && row == FRow) {
        if (FAnchorCol != col || FAnchorRow != row) {
            FAnchorCol = col;
            FAnchorRow = row;
            viewport()->update();
            if (TellReader())
                gridaccess::SelectionChanged(*this);
        }
        return;
    }
    const int fromCol = FCol;
    const int fromRow = FRow;
    const bool follow = keepEditor && EditorOpen();
    if (follow)
        ReportEditText(FEditor->Bytes());
    else
        HideEditor();
    FCol = col;
    FRow = row;
    FAnchorCol = col;
    FAnchorRow = row;
    ScrollIntoView(col, row);
    // Asked again, as the owner's hook has run since follow was set and may have closed the
    // editor.
    if (follow && EditorOpen()) {
        LoadEditor();
        PlaceEditor();
    }
    viewport()->update();
    updateMicroFocus(Qt::ImCursorRectangle); // the input method's candidates follow
    if (TellReader())
        gridaccess::CurrentMoved(*this, fromCol, fromRow);
}

void TStringGrid::MoveAnchor(int col, int row) {
    // The block never takes in a fixed cell. The count setters keep a row and a column beyond the
    // fixed ones, so the lower bound given to clamp does not pass the upper.
    col = std::clamp(col, FixedCols(), ColCount() - 1);
    row = std::clamp(row, FixedRows(), RowCount() - 1);
    if (col == FAnchorCol && row == FAnchorRow)
        return;
    FAnchorCol = col;
    FAnchorRow = row;
    // The moving corner is scrolled into view, not the current cell, which may go off screen as
    // the block grows.
    ScrollIntoView(col, row);
    viewport()->update();
    if (TellReader())
        gridaccess::SelectionChanged(*this);
}

// ---- geometry and scrolling -----------------------------------------------------

const GridLayout& TStringGrid::Layout() const {
    // Refreshes one shared object and returns a reference to it, so values read earlier are out of
    // date after a scroll or a resize, while a reference kept from before sees the next refresh.
    FLayout.SetRowCount(RowCount());
    FLayout.SetScroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    FLayout.SetViewport(viewport()->size());
    return FLayout;
}

int TStringGrid::TopRow() const {
    return Layout().TopRow();
}

int TStringGrid::LeftCol() const {
    return Layout().LeftCol();
}

QRect TStringGrid::CellRect(int col, int row) const {
    return Layout().CellRect(col, row);
}

void TStringGrid::ScheduleScrollBars() {
    // One call waits at a time: a thousand rows added in a loop post a single update.
    if (FScrollBarsDirty)
        return;
    FScrollBarsDirty = true;
    // With the grid as context, Qt drops the call if the grid is destroyed first. If
    // EnsureScrollBars has already run by then, the call finds the flag cleared and does nothing.
    QMetaObject::invokeMethod(
        this, [this] { EnsureScrollBars(); }, Qt::QueuedConnection);
}

void TStringGrid::EnsureScrollBars() {
    if (FScrollBarsDirty)
        UpdateScrollBars();
}

// The layout is read again after each scroll bar changes: setting one may change what
// the other depends on.
void TStringGrid::UpdateScrollBars() {
    FScrollBarsDirty = false;
    QScrollBar* vertical = verticalScrollBar();
    const GridLayout& layout = Layout();
    vertical->setPageStep(layout.VisibleRowCount());
    vertical->setRange(0, layout.MaxScrollRows());
    horizontalScrollBar()->setRange(0, Layout().MaxScrollCols());
}

void TStringGrid::ScrollIntoView(int col, int row) {
    EnsureScrollBars();
    // The point holds scroll values, y for rows and x for columns. It is worked out again for the
    // second bar because moving the first may alter the layout.
    verticalScrollBar()->setValue(Layout().ScrollToShow(col, row).y());
    horizontalScrollBar()->setValue(Layout().ScrollToShow(col, row).x());
}

void TStringGrid::SetTopRow(int row) {
    EnsureScrollBars();
    // With one fixed row, row 11 at the top means a value of 10. The bar limits the value to its
    // range, so the range has to be settled first.
    verticalScrollBar()->setValue(std::max(0, row - FixedRows()));
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    PlaceEditor();
}

// The distances are in rows and columns, not pixels, so nothing is shifted: the whole viewport is
// repainted and the editor placed anew.
void TStringGrid::scrollContentsBy(int, int) {
    PlaceEditor();
    viewport()->update();
    updateMicroFocus(Qt::ImCursorRectangle);
}

// ---- the cell editor -------------------------------------------------------------

bool TStringGrid::CurrentCellEditable() const {
    return FCol >= FixedCols() && FRow >= FixedRows();
}

void TStringGrid::ShowEditor() {
    if (EditorOpen() || !CurrentCellEditable())
        return;
    // Loaded before it opens, so that it appears with the cell's text.
    LoadEditor();
    FEditor->Open(EditorRect());
    viewport()->update();
}

void TStringGrid::TypeIntoEditor(QEvent* event) {
    ShowEditor();
    // ShowEditor does nothing on a cell that cannot be edited, and the event is then dropped.
    if (EditorOpen())
        FEditor->Deliver(event);
}

void TStringGrid::HideEditor() {
    if (!EditorOpen())
        return;
    FEditor->Close(this);
    viewport()->update();
    ReportEditText(FEditor->Bytes());
}

// The text is taken by value and the position copied, so the hook is given the cell and text being
// reported even if it moves the current cell or changes the editor.
void TStringGrid::ReportEditText(std::string value) {
    const int col = FCol;
    const int row = FRow;
    application::Run([&] {
        if (OnSetEditText)
            OnSetEditText(col, row, value);
    });
}

void TStringGrid::LoadEditor() {
    // A copy, because the hook may change it. What it writes is shown in the editor, while the
    // cell keeps its own text until the user edits.
    std::string value(Cell(FCol, FRow));
    const int col = FCol;
    const int row = FRow;
    application::Run([&] {
        if (OnGetEditText)
            OnGetEditText(col, row, value);
    });
    FEditor->Load(value);
}

QRect TStringGrid::EditorRect() const {
    const QRect rect = Layout().CellRect(FCol, FRow);
    // Scrolled out of sight, the editor keeps its text and focus off screen.
    return rect.isEmpty() ? QRect(-10000, -10000, ColWidth(FCol), DefaultRowHeight()) : rect;
}

void TStringGrid::PlaceEditor() {
    if (EditorOpen())
        FEditor->setGeometry(EditorRect());
}

void TStringGrid::EditorEdited(const std::string& bytes) {
    // Typed text is told as it comes, not only when the editor leaves the cell.
    if (GridChangeObserver* observer = Observer(); observer && Cell(FCol, FRow) != bytes)
        observer->CellChanging(FCol, FRow, bytes);
    // Written straight to the table, as SetCell would reload the editor while the user is typing.
    // The write comes before the report, so the hook finds the new text in the cell.
    FCells.SetCell(FCol, FRow, bytes);
    if (TellReader())
        gridaccess::CellChanged(*this, FCol, FRow);
    ReportEditText(bytes);
}

// ---- painting --------------------------------------------------------------------

void TStringGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    GridPainter::View view;
    view.col = FCol;
    view.row = FRow;
    view.selection = Selection();
    view.hasFocus = hasFocus();
    view.editorOpen = EditorOpen();
    view.rowMoving = FGridState == GridState::RowMoving;
    view.moveFrom = FMoveFrom;
    view.moveTo = FMoveTo;
    GridPainter::DrawCell drawCell;
    // Without a hook, drawCell stays empty and PaintCell skips the call.
    if (OnDrawCell) {
        drawCell = [this](QPainter& canvas, int col, int row, const QRect& rect, int state) {
            application::Run([&] { OnDrawCell(canvas, col, row, rect, state); });
        };
    }
    GridPainter(painter, Layout(), FCells, FEncoding, palette(), font())
        .Paint(event->rect(), view, drawCell);
}
