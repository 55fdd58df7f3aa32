#pragma once
// The log grid's widget: a string grid with one fixed row and one fixed column, cells
// of the log's bytes (Shift-JIS or UTF-8, the grid's encoding), block selection, an in-place cell
// editor, row moving by dragging a fixed cell, owner drawing and a context menu. The owner hooks in
// through the event members, which the grid raises at the moments stated beside them.
//
// The grid holds the cells, the current cell and the selection, and routes input
// between its parts: GridLayout says where cells lie, CellEditor edits one cell,
// GridPainter draws what is on screen. Its answers to the keyboard, input methods and
// the mouse are in StringGridInput.cpp.

#include "platform/accessibility/GridNotifications.h"
#include "platform/grid/CellTable.h"
#include "platform/grid/GridCells.h"
#include "platform/grid/GridChangeObserver.h"
#include "platform/grid/GridLayout.h"
#include "platform/grid/GridPainter.h"
#include "platform/text/TextEncoding.h"

#include <QAbstractScrollArea>
#include <functional>
#include <string>
#include <string_view>

class CellEditor;
class QLineEdit;
class QMenu;
class QPainter;

class TStringGrid : public QAbstractScrollArea, public GridCells {
    Q_OBJECT

public:
    // Bits of the state passed to OnDrawCell.
    enum DrawState {
        gdSelected = GridPainter::Selected,
        gdFocused = GridPainter::Focused,
        gdFixed = GridPainter::Fixed
    };

    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    int ColCount() const override { return FCells.ColCount(); }
    void SetColCount(int cols);
    int RowCount() const override { return FCells.RowCount(); }
    // Never fewer rows than the fixed row and one more. Costs constant time for a
    // change by one row (amortized); raises no event.
    void SetRowCount(int rows) override;
    std::string_view Cell(int col, int row) const override { return FCells.Cell(col, row); }
    // Repaints the cell; writing the current cell while its editor is open reloads the
    // editor (OnGetEditText).
    void SetCell(int col, int row, std::string_view text) override;
    // The same for a whole row at once.
    void SetRowCells(int row, const std::string_view* cells, int count) override;
    // And for many rows: repainted, the editor reloaded and a screen reader told once.
    void SetRowsCells(int first, int count, const std::string_view* cells, int cols) override;
    // The encoding of the cells' bytes, the log's: what the grid draws, its editor shows
    // and takes, and a screen reader reads are the cells decoded this way, and what is
    // typed is encoded this way. Shift-JIS until set. Setting another repaints, reloads an
    // open editor from its cell and tells a screen reader that every text changed; the
    // cells' bytes stay as they are (the owner writes them in the new encoding).
    TextEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TextEncoding encoding);
    // Fills a row from comma text in the grid's encoding: fields split at commas, a field
    // in double quotes may hold commas and doubled quotes. Columns without a field become
    // empty.
    void SetRowCommaText(int row, std::string_view commaText);
    // Moves the row's cells without copying their texts; the current cell keeps its
    // place and no event is raised.
    void MoveRow(int from, int to) override;
    // A screen reader hears of it as one change of the whole table.
    void ReplaceRowRuns(const RowRun* runs, int count, const std::string_view* cells,
                        int cols) override;
    // The one reader told of every change to the cells and the row count, typed text
    // included; nullptr for none. While paused (the calls nest), nothing is told: the
    // owner replaces the whole log and says so itself.
    void SetChangeObserver(GridChangeObserver* observer) { FObserver = observer; }
    void PauseChangeObserver() { ++FObserverPaused; }
    void ResumeChangeObserver() { --FObserverPaused; }

    // Changes made between these two reach a screen reader as one: the whole grid
    // changed (a log opened or closed), not row by row. They nest.
    void BeginUpdate() { ++FUpdating; }
    void EndUpdate();

    int FixedCols() const { return GridLayout::kFixedCols; }
    int FixedRows() const { return GridLayout::kFixedRows; }
    int ColWidth(int col) const { return FLayout.ColWidth(col); }
    void SetColWidth(int col, int px);
    int DefaultRowHeight() const { return FLayout.RowHeight(); }
    void SetDefaultRowHeight(int px);

    // The current cell. Setting a row or column ends editing, collapses the selection
    // onto the new cell and scrolls it into view; setting the current value, a column
    // of the fixed column or a cell outside the grid does nothing.
    int Row() const { return FRow; }
    int Col() const { return FCol; }
    void SetRow(int row);
    void SetCol(int col);
    // Scrolls the grid so that the cell shows; the current cell stays where it is.
    void ScrollIntoView(int col, int row);
    // Scrolls so that row is the top row shown, as far as the rows below it allow.
    void SetTopRow(int row);
    // Both at once, as one move (a screen reader hears only the cell it lands on).
    void SetCurrent(int col, int row);

    // The selected block in cell coordinates (left/top to right/bottom, inclusive).
    QRect Selection() const;
    // First non-fixed row and column on screen.
    int TopRow() const;
    int LeftCol() const;

    // The input method's questions: while the first composition runs in the editor, the
    // editor's answers; otherwise the current cell's rectangle and whether it is edited
    // in place.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    bool EditorOpen() const;
    QLineEdit* Editor() const;

    // The cell's rectangle in viewport coordinates; empty when no part of it shows.
    QRect CellRect(int col, int row) const;

    // Shown at the pointer on a right click, without moving the current cell.
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }
    QMenu* PopupMenu() const { return FPopupMenu; }

    // Each time the editor is loaded with a cell's text; value may be changed to what
    // the editor is to show.
    std::function<void(int col, int row, std::string& value)> OnGetEditText;
    // After every change the user makes to the editor's text (already written to the
    // cell), and once more when the editor leaves its cell.
    std::function<void(int col, int row, const std::string& value)> OnSetEditText;
    // After a dragged row has been moved to another position.
    std::function<void(int fromIndex, int toIndex)> OnRowMoved;
    // For every visible cell after the default drawing, except the cell under an open
    // editor. The painter holds the grid's font, the cell colour as brush and the text
    // colour as pen, and is clipped to the cell.
    std::function<void(QPainter& canvas, int col, int row, const QRect& rect, int state)>
        OnDrawCell;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class GridState { Normal, Selecting, RowMoving };

    // The layout as the grid stands now: rows, scroll offsets and viewport size are
    // read afresh, as scrolling and resizing change them behind the grid's back.
    const GridLayout& Layout() const;
    // SetRowCount without telling a screen reader.
    void ChangeRowCount(int rows);
    int DragRowAt(int y, bool scroll);
    int DragColAt(int x, bool scroll);
    void UpdateScrollBars();
    void ScheduleScrollBars();
    void EnsureScrollBars();

    void MoveCurrent(int col, int row, bool keepEditor);
    void MoveAnchor(int col, int row);
    void Navigate(QKeyEvent* event);

    // Log and Memo cells are edited in place; the fixed row and column never are.
    bool CurrentCellEditable() const;
    void ShowEditor();
    // Opens the editor as a typed character does (the cell's text selected, so that
    // what comes replaces it) and hands it the event that opened it.
    void TypeIntoEditor(QEvent* event);
    void HideEditor();
    void LoadEditor();
    // Raises OnSetEditText for the current cell: after each edit, and with the editor's
    // text once more when it leaves the cell.
    void ReportEditText(std::string value);
    QRect EditorRect() const;
    void PlaceEditor();
    void EditorEdited(const std::string& bytes);

    // A row dropped by the user: moved, followed by the current cell, and reported.
    void DragMoveRow(int from, int to);

    // Whether a change is to be told to a screen reader now; within an update it is
    // kept for EndUpdate. With no reader connected it costs one check, and within an
    // update (a million rows loaded) not even that.
    bool TellReader() {
        if (FUpdating > 0) {
            FChangedWhileUpdating = true;
            return false;
        }
        return gridaccess::Listening();
    }

    GridChangeObserver* Observer() const { return FObserverPaused == 0 ? FObserver : nullptr; }

    CellTable FCells;
    TextEncoding FEncoding = TextEncoding::Cp932;
    mutable GridLayout FLayout;
    int FCol = 1;
    int FRow = 1;
    // The selection's other corner: it moves when the block is extended, while the
    // current cell stays where the selection began.
    int FAnchorCol = 1;
    int FAnchorRow = 1;

    CellEditor* FEditor = nullptr;

    bool FScrollBarsDirty = false;
    GridState FGridState = GridState::Normal;
    bool FClickedCurrent = false;
    int FMoveFrom = 0;
    int FMoveTo = 0;

    QMenu* FPopupMenu = nullptr;

    int FUpdating = 0;
    bool FChangedWhileUpdating = false;

    GridChangeObserver* FObserver = nullptr;
    int FObserverPaused = 0;
};

// Keeps a grid's change observer quiet while it lives.
class GridObserverPause {
public:
    explicit GridObserverPause(TStringGrid& grid) : FGrid(grid) { FGrid.PauseChangeObserver(); }
    ~GridObserverPause() { FGrid.ResumeChangeObserver(); }
    GridObserverPause(const GridObserverPause&) = delete;
    GridObserverPause& operator=(const GridObserverPause&) = delete;

private:
    TStringGrid& FGrid;
};

// Holds a grid's changes together for a screen reader while it lives.
class GridUpdate {
public:
    explicit GridUpdate(TStringGrid& grid) : FGrid(grid) { FGrid.BeginUpdate(); }
    ~GridUpdate() { FGrid.EndUpdate(); }
    GridUpdate(const GridUpdate&) = delete;
    GridUpdate& operator=(const GridUpdate&) = delete;

private:
    TStringGrid& FGrid;
};
