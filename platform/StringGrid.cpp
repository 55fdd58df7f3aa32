/*
 * Shows and edits a scrollable table of text cells held as code page 932 bytes, with fixed heading
 * rows and columns, a current cell, and a selection stretching from it to an anchor. Key and mouse
 * handlers turn input into MoveCurrent, MoveAnchor or DragMoveRow; these change that shared state
 * and ask for a repaint, and paintEvent draws from it. One QLineEdit serves whichever cell is
 * current: LoadEditor fills it, the validator filters typing, and EditorTextEdited writes accepted
 * text straight into the cell table. The grid's owner is told through callbacks run inside
 * application::Run. Scroll bar values count rows and columns past the fixed ones, so positions on
 * screen start from TopRow and LeftCol.
 */
#include "platform/StringGrid.h"

#include "platform/Application.h"
#include "platform/Cp932.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QValidator>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr int kDefaultColWidth = 64;

// Bytes a cell never takes from the keyboard or the clipboard: a CR, a NUL or a byte 26
// would not survive a save and a reload. A cell that already holds some keeps them.
constexpr char kGuardedBytes[] = {'\r', '\0', '\x1a'};
constexpr char16_t kReplacementMark = 0xFFFD;

} // namespace

// Turns away every change of the editor's text that the cell could not keep. QLineEdit
// undoes a refused change itself, restoring the text and the cursor, and reports
// nothing for it.
class CellTextValidator : public QValidator {
public:
    using QValidator::QValidator;

    // The text before the change under test, and the bytes it stands for.
    void SetBefore(const QString& text, const std::string& bytes) {
        FBefore = text;
        FBeforeBytes = bytes;
    }

    // Text equal to the one before passes without being encoded, so replacement marks in a freshly
    // loaded cell stay as they are. Other input goes to Admit, which may rewrite it in place.
    State validate(QString& input, int&) const override {
        if (input == FBefore)
            return Acceptable;
        return Admit(FBefore, FBeforeBytes, input) ? Acceptable : Invalid;
    }

    // Whether text may follow before. Replacement marks stand for undecodable bytes
    // the cell came with and can't be typed; once the text is edited they become '?',
    // so the editor shows what the cell then holds.
    static bool Admit(const QString& before, std::string_view beforeBytes, QString& text) {
        const QChar mark(kReplacementMark);
        // Marks may stay or be deleted, but an edit may not add one: with one mark before, a paste
        // that makes it two is refused.
        if (text.count(mark) > before.count(mark))
            return false;
        QString plain = text;
        plain.replace(mark, QLatin1Char('?'));
        const std::optional<std::string> bytes = cp932::FromUnicode(plain);
        if (!bytes)
            return false;
        // Counts are compared rather than mere presence, so a cell that came with one CR can still
        // be edited around it, while an edit that would make it two is refused.
        for (char guarded : kGuardedBytes) {
            if (std::count(bytes->begin(), bytes->end(), guarded) >
                std::count(beforeBytes.begin(), beforeBytes.end(), guarded))
                return false;
        }
        // Written back after the last check, so refused input is left untouched. With a mark after
        // A, typing B turns the text into "A?B".
        text = plain;
        return true;
    }

private:
    // Text and bytes describe the same moment and must be set together; LoadEditor does so on
    // loading and EditorTextEdited after an accepted edit.
    QString FBefore;
    std::string FBeforeBytes;
};

TStringGrid::TStringGrid(QWidget* parent)
    : QAbstractScrollArea(parent), FCells(5, 5), FColWidths(5, kDefaultColWidth) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt then no longer clears the background, so paintEvent has to fill the exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(1);

    FEditor = new QLineEdit(viewport());
    FEditor->hide();
    FEditor->setFrame(false);
    // QLineEdit's default limit of 32767 characters would cut a longer cell on loading, and the
    // next edit would store the shortened text.
    FEditor->setMaxLength(std::numeric_limits<int>::max());
    FValidator = new CellTextValidator(FEditor);
    FEditor->setValidator(FValidator);
    // The grid sees the editor's keys first, which lets Return close it and the vertical arrows
    // move it.
    FEditor->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so loading a cell does not write
    // it back.
    connect(FEditor, &QLineEdit::textEdited, this,
            [this](const QString& text) { EditorTextEdited(text); });

    UpdateScrollBars();
}

TStringGrid::~TStringGrid() = default;

// ---- cells and counts ------------------------------------------------------------

void TStringGrid::SetColCount(int cols) {
    // At least one column beyond the fixed ones remains, which keeps the clamped current column
    // out of the fixed area. With one fixed column, asking for 0 gives 2.
    cols = std::max(cols, FixedCols() + 1);
    if (cols == ColCount())
        return;
    // Closed while the old table is in place, so the leave report still names the cell that was
    // being edited.
    HideEditor();
    CellTable table(cols, RowCount());
    const int keep = std::min(cols, ColCount());
    for (int r = 0; r < RowCount(); ++r) {
        for (int c = 0; c < keep; ++c)
            table.SetCell(c, r, FCells.Cell(c, r));
    }
    FCells = std::move(table);
    FColWidths.resize(static_cast<size_t>(cols), kDefaultColWidth);
    FCol = std::min(FCol, cols - 1);
    FAnchorCol = std::min(FAnchorCol, cols - 1);
    UpdateScrollBars();
    viewport()->update();
}

void TStringGrid::SetRowCount(int rows) {
    rows = std::max(rows, FixedRows() + 1);
    if (rows == RowCount())
        return;
    // The editor closes just when its row is about to go; otherwise it stays open through the
    // change. This happens before the count changes so that the report carries the old row.
    const bool currentDropped = FRow >= rows;
    if (currentDropped)
        HideEditor();
    // Rows that come or go below the screen change nothing on it.
    const bool onScreen = std::min(rows, RowCount()) <= TopRow() + VisibleRowCount();
    // TopRow depends on the row count, so onScreen had to be worked out before this. With 100
    // rows, the top at 1 and 20 visible, adding one compares 100 with 21 and skips the repaint.
    FCells.SetRowCount(rows);
    if (currentDropped) {
        FRow = rows - 1;
        // The anchor joins the new current cell, so the selection shrinks to that one cell.
        FAnchorCol = FCol;
        FAnchorRow = FRow;
    } else {
        FAnchorRow = std::min(FAnchorRow, rows - 1);
    }
    // Setting a scroll bar's range costs far more than the rest of this; rows added
    // one by one (loading a log) settle it once, when the program comes back to the
    // event loop or needs the range.
    ScheduleScrollBars();
    // ScrollIntoView settles the scheduled scroll bar update at once, because it needs the new
    // range.
    if (currentDropped)
        ScrollIntoView(FCol, FRow);
    if (onScreen || currentDropped) {
        PlaceEditor();
        viewport()->update();
    }
}

// A row at or past the row count is still handed to the cell table, but nothing is redrawn for it.
// A negative row or a column out of range is ignored.
void TStringGrid::SetCell(int col, int row, std::string_view text) {
    if (col < 0 || col >= ColCount() || row < 0)
        return;
    FCells.SetCell(col, row, text);
    if (row >= RowCount())
        return;
    if (RowOnScreen(row)) {
        const QRect rect = CellRect(col, row);
        if (!rect.isEmpty())
            viewport()->update(rect);
    }
    // The open editor must take over the new text; otherwise the next keystroke would write the
    // old text back over it.
    if (FEditorOpen && col == FCol && row == FRow)
        LoadEditor();
}

void TStringGrid::SetRowCells(int row, const std::string_view* cells, int count) {
    if (row < 0)
        return;
    FCells.SetRowCells(row, cells, count);
    if (row >= RowCount())
        return;
    if (RowOnScreen(row))
        viewport()->update();
    if (FEditorOpen && row == FRow)
        LoadEditor();
}

// Splits text at commas and fills the row from column 0. A field that starts with a quote may hold
// commas, and a doubled quote inside it stands for one: "a,""b""",c gives a,"b" and c. Spaces are
// kept as part of the field.
void TStringGrid::SetRowCommaText(int row, std::string_view text) {
    std::vector<std::string> fields;
    size_t i = 0;
    const size_t n = text.size();
    // Empty text yields no fields, so the row is blanked. A trailing comma does count: "a," gives
    // a and an empty field.
    if (n > 0) {
        for (;;) {
            std::string field;
            if (i < n && text[i] == '"') {
                ++i;
                // Without a closing quote this runs to the end of the text and takes later commas
                // into the field.
                while (i < n) {
                    if (text[i] == '"') {
                        if (i + 1 < n && text[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    const size_t len = cp932::CharLength(text, i);
                    field.append(text.substr(i, len));
                    i += len;
                }
            }
            // Whatever stands between the closing quote and the next comma is added to the field,
            // so "a"b,c gives ab and c.
            const size_t comma = cp932::FindChar(text, ',', i);
            const size_t end = comma == std::string_view::npos ? n : comma;
            field.append(text.substr(i, end - i));
            fields.push_back(std::move(field));
            if (comma == std::string_view::npos)
                break;
            i = comma + 1;
        }
    }
    // Columns beyond the last field are emptied, and fields beyond the last column are dropped.
    for (int c = 0; c < ColCount(); ++c)
        SetCell(c, row, static_cast<size_t>(c) < fields.size() ? fields[c] : std::string());
}

int TStringGrid::ColWidth(int col) const {
    if (col < 0 || col >= ColCount())
        return 0;
    return FColWidths[static_cast<size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int px) {
    if (col < 0 || col >= ColCount())
        return;
    // A negative width is stored as 0. Such a column still takes up the width of its grid line.
    FColWidths[static_cast<size_t>(col)] = std::max(px, 0);
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

void TStringGrid::SetDefaultRowHeight(int px) {
    px = std::max(px, 1);
    if (px == FDefaultRowHeight)
        return;
    FDefaultRowHeight = px;
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

// ---- current cell and selection --------------------------------------------------

void TStringGrid::SetRow(int row) {
    // A row outside the movable range is ignored rather than clamped. Setting the row that is
    // already current also returns here, so a wider selection is left alone.
    if (row == FRow || row < FixedRows() || row >= RowCount())
        return;
    MoveCurrent(FCol, row, false);
}

void TStringGrid::SetCol(int col) {
    if (col == FCol || col < FixedCols() || col >= ColCount())
        return;
    MoveCurrent(col, FRow, false);
}

// Columns are x and rows are y, with both corners inclusive. Current cell (3,2) with anchor (1,5)
// gives columns 1 to 3 and rows 2 to 5.
QRect TStringGrid::Selection() const {
    return QRect(QPoint(std::min(FCol, FAnchorCol), std::min(FRow, FAnchorRow)),
                 QPoint(std::max(FCol, FAnchorCol), std::max(FRow, FAnchorRow)));
}

QLineEdit* TStringGrid::Editor() const {
    return FEditor;
}

// Makes a cell current and shrinks the selection to it. With keepEditor an open editor travels
// along to the new cell; without it the editor closes. Callers pass a cell that is already within
// range.
void TStringGrid::MoveCurrent(int col, int row, bool keepEditor) {
    if (col == FCol && row == FRow) {
        if (FAnchorCol != col || FAnchorRow != row) {
            FAnchorCol = col;
            FAnchorRow = row;
            viewport()->update();
        }
        return;
    }
    // Both branches report the cell being left, and the report reads FCol and FRow, so it has to
    // come before they change.
    const bool follow = keepEditor && FEditorOpen;
    if (follow)
        ReportEditorLeave();
    else
        HideEditor();
    FCol = col;
    FRow = row;
    FAnchorCol = col;
    FAnchorRow = row;
    ScrollIntoView(col, row);
    // The flag is tested again because the handler run by the leave report may have closed the
    // editor in the meantime.
    if (follow && FEditorOpen) {
        LoadEditor();
        PlaceEditor();
    }
    viewport()->update();
}

// Stretches the selection while the current cell stays put. The target is clamped to the movable
// cells, so fixed rows and columns do not join the selection.
void TStringGrid::MoveAnchor(int col, int row) {
    col = std::clamp(col, FixedCols(), ColCount() - 1);
    row = std::clamp(row, FixedRows(), RowCount() - 1);
    if (col == FAnchorCol && row == FAnchorRow)
        return;
    FAnchorCol = col;
    FAnchorRow = row;
    ScrollIntoView(col, row);
    viewport()->update();
}

void TStringGrid::Navigate(QKeyEvent* event) {
    // Shift moves the anchor instead of the current cell. While the editor is open Shift is
    // disregarded, and the current cell moves.
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && !FEditorOpen;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int col = extend ? FAnchorCol : FCol;
    int row = extend ? FAnchorRow : FRow;
    const int page = VisibleRowCount();
    switch (event->key()) {
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_Left:
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_PageUp:
        row -= page;
        break;
    case Qt::Key_PageDown:
        row += page;
        break;
    // Home and End change the column alone, or with Ctrl the row alone.
    case Qt::Key_Home:
        if (ctrl)
            row = FixedRows();
        else
            col = FixedCols();
        break;
    case Qt::Key_End:
        if (ctrl)
            row = RowCount() - 1;
        else
            col = ColCount() - 1;
        break;
    default:
        return;
    }
    // The steps above may overshoot: from row 4, a page of 10 upwards gives -6, which becomes the
    // first movable row.
    col = std::clamp(col, FixedCols(), ColCount() - 1);
    row = std::clamp(row, FixedRows(), RowCount() - 1);
    if (extend)
        MoveAnchor(col, row);
    else
        MoveCurrent(col, row, true);
}

// ---- geometry --------------------------------------------------------------------

int TStringGrid::FixedWidth() const {
    int width = 0;
    for (int c = 0; c < FixedCols(); ++c)
        width += ColWidth(c) + kLineWidth;
    return width;
}

// Suppose 1 fixed row, 100 rows, 20 visible and the bar at 79, so the top row is 80. If the count
// drops to 50 before the bar is updated, lastTop is 30 and 30 is returned.
int TStringGrid::TopRow() const {
    // Held within the rows even while the scroll bar's range waits to be updated.
    const int lastTop = std::max(FixedRows(), RowCount() - VisibleRowCount());
    return std::min(FixedRows() + verticalScrollBar()->value(), lastTop);
}

int TStringGrid::LeftCol() const {
    return FixedCols() + horizontalScrollBar()->value();
}

// Counts whole rows; one cut off at the bottom is left out. The minimum of 1 keeps paging moving
// in a very low window.
int TStringGrid::VisibleRowCount() const {
    return std::max(1, (viewport()->height() - FixedHeight()) / RowPitch());
}

// For a row scrolled off above, the result lies over the fixed rows or is negative, so callers
// have to check the row against TopRow.
int TStringGrid::RowTop(int row) const {
    if (row < FixedRows())
        return row * RowPitch();
    return FixedHeight() + (row - TopRow()) * RowPitch();
}

// Of the last two loops at most one runs: the first steps right from LeftCol, the second steps
// back left for a column that is scrolled off.
int TStringGrid::ColLeft(int col) const {
    if (col < FixedCols()) {
        int x = 0;
        for (int c = 0; c < col; ++c)
            x += ColWidth(c) + kLineWidth;
        return x;
    }
    int x = FixedWidth();
    const int left = LeftCol();
    for (int c = left; c < col; ++c)
        x += ColWidth(c) + kLineWidth;
    for (int c = col; c < left; ++c)
        x -= ColWidth(c) + kLineWidth;
    return x;
}

QRect TStringGrid::RawCellRect(int col, int row) const {
    return QRect(ColLeft(col), RowTop(row), ColWidth(col), FDefaultRowHeight);
}

// A row that shows just partly at the bottom counts as on screen. The row count is not checked
// here.
bool TStringGrid::RowOnScreen(int row) const {
    if (row < FixedRows())
        return true;
    return row >= TopRow() && RowTop(row) < viewport()->height();
}

QRect TStringGrid::CellRect(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return QRect();
    // Scrolled-off cells need this test of their own, since their raw rectangle can lie under the
    // fixed cells and still meet the viewport.
    if ((row >= FixedRows() && row < TopRow()) || (col >= FixedCols() && col < LeftCol()))
        return QRect();
    const QRect rect = RawCellRect(col, row);
    if (!rect.intersects(viewport()->rect()))
        return QRect();
    return rect;
}

// Returns -1 above the viewport and below the last row. Dividing by the pitch counts the grid line
// as part of the row above it.
int TStringGrid::RowAt(int y) const {
    if (y < 0)
        return -1;
    int row;
    if (y < FixedHeight())
        row = y / RowPitch();
    else
        row = TopRow() + (y - FixedHeight()) / RowPitch();
    return row < RowCount() ? row : -1;
}

int TStringGrid::ColAt(int x) const {
    if (x < 0)
        return -1;
    int right = 0;
    for (int c = 0; c < FixedCols(); ++c) {
        right += ColWidth(c) + kLineWidth;
        if (x < right)
            return c;
    }
    // The running edge carries on from the fixed columns to the first scrolled column, skipping
    // those in between, just as they are painted.
    for (int c = LeftCol(); c < ColCount(); ++c) {
        right += ColWidth(c) + kLineWidth;
        if (x < right)
            return c;
    }
    return -1;
}

// The row a drag points at; past the top or bottom edge the grid scrolls a row that way.
int TStringGrid::DragRowAt(int y, bool scroll) {
    if (y < FixedHeight()) {
        if (scroll && TopRow() > FixedRows())
            verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
        // Read after the scroll, so the drag already reaches the row just revealed. A pointer over
        // the fixed rows gives the top movable row, not a fixed one.
        return TopRow();
    }
    if (y >= viewport()->height()) {
        if (scroll)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
        return std::min(TopRow() + VisibleRowCount() - 1, RowCount() - 1);
    }
    const int row = RowAt(y);
    // Empty space below the last row stands for the last row.
    return row < 0 ? RowCount() - 1 : row;
}

int TStringGrid::DragColAt(int x, bool scroll) {
    if (x < FixedWidth()) {
        if (scroll && LeftCol() > FixedCols())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
        return LeftCol();
    }
    if (x >= viewport()->width() && scroll)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
    // A pointer past the right edge is taken as being on the last pixel, so a partly visible
    // column there can be reached. Space right of the last column gives the last column.
    const int col = ColAt(std::min(x, viewport()->width() - 1));
    return col < 0 ? ColCount() - 1 : col;
}

// The flag lets one queued call serve a whole run of changes: adding 1000 rows in a loop posts
// one. Qt drops the call if the grid is destroyed first.
void TStringGrid::ScheduleScrollBars() {
    if (FScrollBarsDirty)
        return;
    FScrollBarsDirty = true;
    QMetaObject::invokeMethod(
        this, [this] { EnsureScrollBars(); }, Qt::QueuedConnection);
}

void TStringGrid::EnsureScrollBars() {
    if (FScrollBarsDirty)
        UpdateScrollBars();
}

void TStringGrid::UpdateScrollBars() {
    // Cleared on a direct call too, so an update still in the queue then finds nothing to do.
    FScrollBarsDirty = false;
    const int visibleRows = VisibleRowCount();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setPageStep(visibleRows);
    // With 100 rows, 1 fixed and 20 visible the range is 0 to 79; at 79 the top row is 80 and rows
    // 80 to 99 fill the view.
    vertical->setRange(0, std::max(0, RowCount() - FixedRows() - visibleRows));

    // The columns scroll one by one; the last position shows the last column whole.
    const int room = viewport()->width() - FixedWidth();
    // Walks left from the last column while whole columns fit. With room for 200 pixels and
    // columns taking 65 each, three fit (195); of 10 columns with 1 fixed, left ends at 7 and the
    // range is 0 to 6.
    int left = ColCount() - 1;
    int used = ColWidth(left) + kLineWidth;
    while (left > FixedCols() && used + ColWidth(left - 1) + kLineWidth <= room) {
        --left;
        used += ColWidth(left) + kLineWidth;
    }
    horizontalScrollBar()->setRange(0, std::max(0, left - FixedCols()));
}

void TStringGrid::ScrollIntoView(int col, int row) {
    // A range still waiting for its update would make setValue clamp to the old limits.
    EnsureScrollBars();
    if (row >= FixedRows()) {
        const int top = TopRow();
        const int visibleRows = VisibleRowCount();
        // Scrolls no further than needed. With 1 fixed row, the top at 1 and 20 visible, going to
        // row 30 sets the bar to 10, so rows 11 to 30 show.
        if (row < top)
            verticalScrollBar()->setValue(row - FixedRows());
        else if (row >= top + visibleRows)
            verticalScrollBar()->setValue(row - visibleRows + 1 - FixedRows());
    }
    if (col >= FixedCols()) {
        const int left = LeftCol();
        if (col < left) {
            horizontalScrollBar()->setValue(col - FixedCols());
        } else {
            // Looks for the leftmost first column that still leaves the target whole, and scrolls
            // when that lies right of the present one. A column wider than the room becomes the
            // first column itself.
            const int room = viewport()->width() - FixedWidth();
            int first = col;
            int used = ColWidth(col) + kLineWidth;
            while (first > left && used + ColWidth(first - 1) + kLineWidth <= room) {
                --first;
                used += ColWidth(first) + kLineWidth;
            }
            if (first > left)
                horizontalScrollBar()->setValue(first - FixedCols());
        }
    }
}

void TStringGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
    PlaceEditor();
}

// The whole viewport is repainted rather than its pixels shifted, as a shift would carry the fixed
// cells along.
void TStringGrid::scrollContentsBy(int, int) {
    PlaceEditor();
    viewport()->update();
}

// ---- the cell editor -------------------------------------------------------------

void TStringGrid::ShowEditor() {
    if (FEditorOpen || FCol < FixedCols() || FRow < FixedRows())
        return;
    LoadEditor();
    // Set after loading, so a SetCell made by the OnGetEditText handler here starts no second
    // load, and before PlaceEditor, which does nothing while the flag is off.
    FEditorOpen = true;
    PlaceEditor();
    FEditor->show();
    FEditor->setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

void TStringGrid::HideEditor() {
    if (!FEditorOpen)
        return;
    // Cleared first, so a nested call returns at once and the leave is reported a single time.
    FEditorOpen = false;
    // Focus goes back to the grid before hiding, because Qt would otherwise pass it on to another
    // widget.
    if (FEditor->hasFocus())
        setFocus(Qt::OtherFocusReason);
    FEditor->hide();
    viewport()->update();
    ReportEditorLeave();
}

// Reports the value last loaded or typed, even if nothing was edited. Position and value are
// copied because the handler may move the current cell or reload the editor.
void TStringGrid::ReportEditorLeave() {
    const int col = FCol;
    const int row = FRow;
    const std::string value = FEditBytes;
    application::Run([&] {
        if (OnSetEditText)
            OnSetEditText(col, row, value);
    });
}

// The handler may replace the value offered for editing. The cell itself keeps its own text until
// the user makes an edit.
void TStringGrid::LoadEditor() {
    std::string value(Cell(FCol, FRow));
    const int col = FCol;
    const int row = FRow;
    application::Run([&] {
        if (OnGetEditText)
            OnGetEditText(col, row, value);
    });
    FLoadedBytes = value;
    FEditBytes = value;
    FLoadedText = cp932::ToUnicode(value);
    // Has to come before setText, which runs the validator too: the text then equals the one
    // before and passes unaltered.
    FValidator->SetBefore(FLoadedText, FLoadedBytes);
    FEditor->setText(FLoadedText);
    FEditor->selectAll();
}

void TStringGrid::PlaceEditor() {
    if (!FEditorOpen)
        return;
    const QRect rect = CellRect(FCol, FRow);
    if (rect.isEmpty()) {
        // Scrolled out of sight: the editor keeps its text and focus off screen.
        FEditor->setGeometry(-10000, -10000, ColWidth(FCol), FDefaultRowHeight);
    } else {
        FEditor->setGeometry(rect);
    }
}

void TStringGrid::EditorTextEdited(const QString& text) {
    if (!FEditorOpen)
        return;
    std::string bytes;
    // Text typed back to what was loaded gets its original bytes again. Encoding it afresh could
    // differ, since code page 932 has more than one code for some characters.
    if (text == FLoadedText) {
        bytes = FLoadedBytes;
    } else {
        auto encoded = cp932::FromUnicode(text);
        if (!encoded)
            return; // the validator lets nothing through that the code page can't hold
        bytes = std::move(*encoded);
    }
    FValidator->SetBefore(text, bytes);
    // Goes to the table directly, because the grid's own SetCell would reload the editor and
    // select its text in the middle of typing.
    FCells.SetCell(FCol, FRow, bytes);
    FEditBytes = bytes;
    const int col = FCol;
    const int row = FRow;
    application::Run([&] {
        if (OnSetEditText)
            OnSetEditText(col, row, bytes);
    });
}

// Judged against an empty cell, so replacement marks and guarded bytes do not pass. Admit may
// rewrite its argument, hence the copy.
bool TStringGrid::TypedTextAcceptable(const QString& text) const {
    QString candidate = text;
    return CellTextValidator::Admit(QString(), std::string_view(), candidate);
}

bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEditor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // Escape closes the editor just as Return does. Edits are already in the cell by then,
            // so they stay.
            HideEditor();
            return true;
        // These carry the editor to another row. Left, Right, Home and End are left to the line
        // edit for moving its cursor.
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            Navigate(key);
            return true;
        default:
            break;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---- keyboard and mouse ----------------------------------------------------------

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        Navigate(event);
        return;
    case Qt::Key_F2:
        ShowEditor();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (FEditorOpen)
            HideEditor();
        else
            ShowEditor();
        return;
    case Qt::Key_Backspace:
        // Opening selects the whole text, so the forwarded key clears the cell.
        ShowEditor();
        if (FEditorOpen)
            QCoreApplication::sendEvent(FEditor, event);
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0).unicode() >= 0x20 &&
                       text.at(0).unicode() != 0x7F &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Control characters and Ctrl or Alt combinations are ignored, which lets Qt offer the key to
    // the parent widget.
    if (!typed) {
        event->ignore();
        return;
    }
    if (!FEditorOpen) {
        // A character the cell can't take opens nothing and changes nothing.
        if (!TypedTextAcceptable(text))
            return;
        ShowEditor();
    }
    // If the editor was just opened its text is selected, so the typed character replaces the
    // cell's content.
    if (FEditorOpen)
        QCoreApplication::sendEvent(FEditor, event);
}

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    // Remembered before closing, so that a click which closes the editor does not open it again on
    // release.
    const bool editorWasOpen = FEditorOpen;
    HideEditor();
    if (event->button() == Qt::RightButton) {
        // The menu's commands act on the current cell, which stays where it is.
        if (FPopupMenu)
            FPopupMenu->popup(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const int col = ColAt(pos.x());
    const int row = RowAt(pos.y());
    // A press on the fixed rows or outside the cells has no further effect; RowAt's -1 is caught
    // by the same comparison.
    if (col < 0 || row < FixedRows())
        return;
    if (col < FixedCols()) {
        FGridState = GridState::RowMoving;
        FMoveFrom = row;
        FMoveTo = row;
        viewport()->update();
        return;
    }
    // Has to be decided before MoveCurrent, after which the clicked cell would be the current one
    // in either case.
    FClickedCurrent = col == FCol && row == FRow && !editorWasOpen;
    if (event->modifiers() & Qt::ShiftModifier)
        MoveAnchor(col, row);
    else
        MoveCurrent(col, row, false);
    FGridState = GridState::Selecting;
}

void TStringGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (FGridState == GridState::Selecting) {
        const int col = DragColAt(pos.x(), true);
        const int row = DragRowAt(pos.y(), true);
        MoveAnchor(col, row);
        // Once the drag has left the current cell, coming back to it no longer opens the editor on
        // release.
        if (col != FCol || row != FRow)
            FClickedCurrent = false;
    } else if (FGridState == GridState::RowMoving) {
        const int row = DragRowAt(pos.y(), true);
        if (row != FMoveTo) {
            FMoveTo = row;
            viewport()->update();
        }
    }
}

void TStringGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const GridState state = FGridState;
    // Reset before acting, so handlers called below find the drag finished and the repaint leaves
    // out the move line.
    FGridState = GridState::Normal;
    if (state == GridState::Selecting) {
        const bool open = FClickedCurrent && ColAt(pos.x()) == FCol && RowAt(pos.y()) == FRow;
        FClickedCurrent = false;
        if (open)
            ShowEditor();
    } else if (state == GridState::RowMoving) {
        // The target is taken from the release point without scrolling, so letting go past an edge
        // does not shift the rows once more.
        FMoveTo = DragRowAt(pos.y(), false);
        viewport()->update();
        if (FMoveTo != FMoveFrom)
            DragMoveRow(FMoveFrom, FMoveTo);
    }
}

// Qt sends this in place of the second press. The first click has made the cell current, so the
// release after this one opens the editor.
void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void TStringGrid::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A mouse press has shown the menu already.
    if (event->reason() == QContextMenuEvent::Mouse || !FPopupMenu)
        return;
    HideEditor();
    QRect rect = CellRect(FCol, FRow);
    // If the current cell is out of sight, the menu appears in the middle of the viewport.
    const QPoint at = rect.isEmpty() ? viewport()->rect().center() : rect.center();
    FPopupMenu->popup(viewport()->mapToGlobal(at));
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The current cell's colours and its dotted frame depend on whether the grid has focus.
    viewport()->update();
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// ---- row moving ------------------------------------------------------------------

void TStringGrid::MoveRow(int from, int to) {
    if (from == to)
        return;
    FCells.MoveRow(from, to);
    viewport()->update();
    // Rows between the two shift by one, so the editor's cell has new content anywhere in that
    // span; moving 2 to 5 affects rows 2 to 5.
    if (FEditorOpen && std::min(from, to) <= FRow && FRow <= std::max(from, to))
        LoadEditor();
}

void TStringGrid::DragMoveRow(int from, int to) {
    FCells.MoveRow(from, to);
    // Current cell and selection stay with the rows they were on.
    auto follow = [from, to](int& row) {
        if (row == from)
            row = to;
        else if (from < row && row <= to)
            --row;
        else if (to <= row && row < from)
            ++row;
    };
    // Moving row 2 to 5 takes index 2 to 5, 3 to 2 and 5 to 4, and leaves 6 alone. Moving 5 to 2
    // takes 5 to 2 and 2 to 3.
    follow(FRow);
    follow(FAnchorRow);
    viewport()->update();
    application::Run([&] {
        if (OnRowMoved)
            OnRowMoved(from, to);
    });
}

// ---- painting --------------------------------------------------------------------

void TStringGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    painter.fillRect(exposed, palette().color(QPalette::Base));

    const int width = viewport()->width();
    const int height = viewport()->height();
    // Visible columns and their left edges are worked out once and shared by the rows painted
    // below.
    std::vector<int> cols;
    std::vector<int> lefts;
    int x = 0;
    for (int c = 0; c < FixedCols() && c < ColCount() && x < width; ++c) {
        cols.push_back(c);
        lefts.push_back(x);
        x += ColWidth(c) + kLineWidth;
    }
    for (int c = LeftCol(); c < ColCount() && x < width; ++c) {
        cols.push_back(c);
        lefts.push_back(x);
        x += ColWidth(c) + kLineWidth;
    }
    auto paintRow = [&](int row) {
        const int top = RowTop(row);
        if (top > exposed.bottom() || top + RowPitch() <= exposed.top())
            return;
        for (size_t i = 0; i < cols.size(); ++i) {
            const QRect rect(lefts[i], top, ColWidth(cols[i]), FDefaultRowHeight);
            // The rectangle is widened by the grid lines, so a cell is also repainted when just
            // its line is exposed.
            if (rect.adjusted(0, 0, kLineWidth, kLineWidth).intersects(exposed))
                PaintCell(painter, cols[i], row, rect);
        }
    };
    for (int r = 0; r < FixedRows() && r < RowCount(); ++r)
        paintRow(r);
    for (int r = TopRow(); r < RowCount() && RowTop(r) < height; ++r)
        paintRow(r);

    // Drawn after the cells, which would otherwise paint over it. The rectangle is one pixel
    // smaller because drawRect's outline reaches one pixel beyond the given size.
    if (hasFocus() && !FEditorOpen) {
        const QRect rect = CellRect(FCol, FRow);
        if (!rect.isEmpty()) {
            painter.setPen(QPen(palette().color(QPalette::Text), 0, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(rect.adjusted(0, 0, -1, -1));
        }
    }
    if (FGridState == GridState::RowMoving)
        PaintMoveIndicator(painter);
}

void TStringGrid::PaintCell(QPainter& painter, int col, int row, const QRect& rect) {
    const bool fixed = col < FixedCols() || row < FixedRows();
    const QPalette& pal = palette();

    // The lines lie just outside the cell rectangle and are drawn before the return below, so the
    // cell under the editor keeps its borders.
    painter.setPen(pal.color(fixed ? QPalette::Shadow : QPalette::Mid));
    const int right = rect.right() + kLineWidth;
    const int bottom = rect.bottom() + kLineWidth;
    painter.drawLine(right, rect.top(), right, bottom);
    painter.drawLine(rect.left(), bottom, right, bottom);

    if (FEditorOpen && col == FCol && row == FRow)
        return; // the editor covers it

    const bool focused = col == FCol && row == FRow && hasFocus();
    const bool selected = !fixed && Selection().contains(col, row);
    const int state =
        (selected ? gdSelected : 0) | (focused ? gdFocused : 0) | (fixed ? gdFixed : 0);
    QColor back;
    QColor text;
    if (fixed) {
        back = pal.color(QPalette::Button);
        text = pal.color(QPalette::ButtonText);
    } else if (selected && !focused) {
        back = pal.color(QPalette::Highlight);
        text = pal.color(QPalette::HighlightedText);
    } else {
        back = pal.color(QPalette::Base);
        text = pal.color(QPalette::Text);
    }

    // Saving and restoring keeps the clip, and changes the handler makes to the painter's state,
    // from reaching the next cell.
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, back);
    painter.setFont(font());
    painter.setPen(text);
    painter.setBrush(back);
    const std::string_view bytes = Cell(col, row);
    if (!bytes.empty())
        painter.drawText(QPoint(rect.left() + 2, rect.top() + 2 + painter.fontMetrics().ascent()),
                         cp932::ToUnicode(bytes));
    // The handler runs after the background and text, so it draws on top of them.
    if (OnDrawCell) {
        application::Run([&] { OnDrawCell(painter, col, row, rect, state); });
    }
    painter.restore();

    // The raised edge of fixed cells is added last and stays visible over what the handler drew.
    if (fixed) {
        painter.setPen(pal.color(QPalette::Light));
        painter.drawLine(rect.left(), rect.top(), rect.right(), rect.top());
        painter.drawLine(rect.left(), rect.top(), rect.left(), rect.bottom());
        painter.setPen(pal.color(QPalette::Dark));
        painter.drawLine(rect.left(), rect.bottom(), rect.right(), rect.bottom());
        painter.drawLine(rect.right(), rect.top(), rect.right(), rect.bottom());
    }
}

// Moving row 2 to 5 puts the line below row 5, as the rows between move up; moving 5 to 2 puts it
// above row 2.
void TStringGrid::PaintMoveIndicator(QPainter& painter) {
    if (FMoveTo < FixedRows() || !RowOnScreen(FMoveTo))
        return;
    // The line shows the gap the row will land in.
    const int y = FMoveTo > FMoveFrom ? RowTop(FMoveTo) + RowPitch() - 1 : RowTop(FMoveTo) - 1;
    int right = 0;
    for (int c = 0; c < FixedCols(); ++c)
        right += ColWidth(c) + kLineWidth;
    for (int c = LeftCol(); c < ColCount() && right < viewport()->width(); ++c)
        right += ColWidth(c) + kLineWidth;
    // Three pixels thick, centred on y, and no longer than the columns shown.
    painter.fillRect(QRect(0, y - 1, right, 3), palette().color(QPalette::Text));
}
