// How the grid answers the keyboard, input methods and the mouse: moving the current
// cell, extending the selection, opening and closing the editor, dragging rows, the
// context menu.

#include "platform/grid/StringGrid.h"

#include "platform/Application.h"
#include "platform/grid/CellEditor.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

// ---- keyboard -------------------------------------------------------------------

bool TStringGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FEditor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            HideEditor();
            return true;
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

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    // Until the editor takes the focus after an input method's first composition, the
    // keys the input method lets through belong to it.
    if (FEditor->AwaitingFocus()) {
        // A key the editor leaves comes back here on its way up: it goes on up.
        if (FEditor->Delivering())
            event->ignore();
        else
            FEditor->Deliver(event);
        return;
    }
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
        if (EditorOpen())
            HideEditor();
        else
            ShowEditor();
        return;
    case Qt::Key_Backspace:
        TypeIntoEditor(event);
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0).unicode() >= 0x20 &&
                       text.at(0).unicode() != 0x7F &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!typed) {
        event->ignore();
        return;
    }
    // A character the cell can't take opens nothing and changes nothing.
    if (!EditorOpen() && !CellEditor::CanTake(text, FEncoding))
        return;
    TypeIntoEditor(event);
}

// ---- input methods --------------------------------------------------------------

// The first composition opens the editor as a typed character does: loaded with the
// cell's text, all of it selected, so that what comes replaces it. The composition goes
// on in the editor while the grid keeps the focus (see CellEditor::OpenComposing).
void TStringGrid::inputMethodEvent(QInputMethodEvent* event) {
    if (EditorOpen()) {
        FEditor->Compose(event);
        return;
    }
    const bool bringsText = !event->preeditString().isEmpty() || !event->commitString().isEmpty();
    if (!bringsText || !CurrentCellEditable()) {
        event->ignore();
        return;
    }
    LoadEditor();
    FEditor->OpenComposing(EditorRect(), this);
    viewport()->update();
    FEditor->Compose(event);
}

QVariant TStringGrid::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (FEditor->AwaitingFocus()) {
        // The editor's answers, its rectangles moved into the grid's coordinates.
        QVariant answer = FEditor->inputMethodQuery(query);
        const QPoint offset = FEditor->mapTo(this, QPoint(0, 0));
        if (answer.typeId() == QMetaType::QRect)
            return answer.toRect().translated(offset);
        if (answer.typeId() == QMetaType::QRectF)
            return answer.toRectF().translated(offset);
        return answer;
    }
    switch (query) {
    case Qt::ImEnabled:
        return CurrentCellEditable();
    case Qt::ImCursorRectangle: {
        // The whole current cell, so that the candidate list opens under it.
        const QRect cell = Layout().CellRect(FCol, FRow);
        return cell.isEmpty() ? QRect() : cell.translated(viewport()->pos());
    }
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TStringGrid::Navigate(QKeyEvent* event) {
    const bool extend = (event->modifiers() & Qt::ShiftModifier) && !EditorOpen();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    int col = extend ? FAnchorCol : FCol;
    int row = extend ? FAnchorRow : FRow;
    const int page = Layout().VisibleRowCount();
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
    col = std::clamp(col, FixedCols(), ColCount() - 1);
    row = std::clamp(row, FixedRows(), RowCount() - 1);
    if (extend)
        MoveAnchor(col, row);
    else
        MoveCurrent(col, row, true);
}

// ---- mouse ----------------------------------------------------------------------

void TStringGrid::mousePressEvent(QMouseEvent* event) {
    const bool editorWasOpen = EditorOpen();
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
    const GridLayout& layout = Layout();
    const int col = layout.ColAt(pos.x());
    const int row = layout.RowAt(pos.y());
    if (col < 0 || row < FixedRows())
        return;
    if (col < FixedCols()) {
        FGridState = GridState::RowMoving;
        FMoveFrom = row;
        FMoveTo = row;
        viewport()->update();
        return;
    }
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
    FGridState = GridState::Normal;
    if (state == GridState::Selecting) {
        const GridLayout& layout = Layout();
        const bool open =
            FClickedCurrent && layout.ColAt(pos.x()) == FCol && layout.RowAt(pos.y()) == FRow;
        FClickedCurrent = false;
        if (open)
            ShowEditor();
    } else if (state == GridState::RowMoving) {
        FMoveTo = DragRowAt(pos.y(), false);
        viewport()->update();
        if (FMoveTo != FMoveFrom)
            DragMoveRow(FMoveFrom, FMoveTo);
    }
}

void TStringGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

// The row a drag points at; past the top or bottom edge the grid scrolls a row that way.
int TStringGrid::DragRowAt(int y, bool scroll) {
    if (y < Layout().FixedHeight()) {
        if (scroll && TopRow() > FixedRows())
            verticalScrollBar()->setValue(verticalScrollBar()->value() - 1);
        return TopRow();
    }
    if (y >= viewport()->height()) {
        if (scroll)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + 1);
        const GridLayout& layout = Layout();
        return std::min(layout.TopRow() + layout.VisibleRowCount() - 1, RowCount() - 1);
    }
    const int row = Layout().RowAt(y);
    return row < 0 ? RowCount() - 1 : row;
}

int TStringGrid::DragColAt(int x, bool scroll) {
    if (x < Layout().FixedWidth()) {
        if (scroll && LeftCol() > FixedCols())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - 1);
        return LeftCol();
    }
    if (x >= viewport()->width() && scroll)
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + 1);
    const int col = Layout().ColAt(std::min(x, viewport()->width() - 1));
    return col < 0 ? ColCount() - 1 : col;
}

void TStringGrid::DragMoveRow(int from, int to) {
    MoveRow(from, to);
    // Current cell and selection stay with the rows they were on.
    auto follow = [from, to](int& row) {
        if (row == from)
            row = to;
        else if (from < row && row <= to)
            --row;
        else if (to <= row && row < from)
            ++row;
    };
    const int rowBefore = FRow;
    follow(FRow);
    follow(FAnchorRow);
    if (FRow != rowBefore && TellReader())
        gridaccess::CurrentMoved(*this, FCol, rowBefore);
    application::Run([&] {
        if (OnRowMoved)
            OnRowMoved(from, to);
    });
}

// ---- menu and focus -------------------------------------------------------------

void TStringGrid::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // A mouse press has shown the menu already.
    if (event->reason() == QContextMenuEvent::Mouse || !FPopupMenu)
        return;
    HideEditor();
    QRect rect = CellRect(FCol, FRow);
    const QPoint at = rect.isEmpty() ? viewport()->rect().center() : rect.center();
    FPopupMenu->popup(viewport()->mapToGlobal(at));
}

void TStringGrid::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    // Qt announces the grid itself once this returns; the current cell comes after it.
    if (gridaccess::Listening()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus() && TellReader())
                    gridaccess::FocusEntered(*this);
            },
            Qt::QueuedConnection);
    }
}

void TStringGrid::focusOutEvent(QFocusEvent* event) {
    // The editor, open for a composition, no longer waits for the focus: the keys
    // typed once the grid has it back are the grid's own.
    if (FEditor->AwaitingFocus())
        FEditor->LoseFocusHolder();
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}
