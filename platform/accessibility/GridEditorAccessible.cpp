/*
 * Presents the grid's line edit to Qt accessibility as editable text inside the cell being edited.
 * Text reads go to the line edit, so a client gets what is typed so far, while the parent and the
 * name come from the grid's current cell. Insertions and deletions funnel into replaceText(),
 * which works through the line edit's selection. Text ranges exclude their end offset.
 */
#include "platform/accessibility/GridEditorAccessible.h"

#include "platform/accessibility/AccessibleText.h"
#include "platform/grid/StringGrid.h"
#include "platform/text/TextCodec.h"

#include <QFontMetrics>
#include <QLineEdit>

GridEditorAccessible::GridEditorAccessible(QLineEdit* editor, TStringGrid* grid)
    : QAccessibleWidget(editor, QAccessible::EditableText), FGrid(grid) {}

QLineEdit* GridEditorAccessible::Editor() const {
    return static_cast<QLineEdit*>(widget());
}

void* GridEditorAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The result is a void pointer, so the cast must pick the exact base first: with several bases
    // their addresses differ.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* GridEditorAccessible::parent() const {
    if (!FGrid)
        return nullptr;
    // The table's children are its cells row by row, the header row first.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(FGrid.data());
    if (!table)
        return nullptr;
    // Same numbering as the table's child(): with 3 columns, row 2 and column 1 give 7, which
    // child() splits back into 7 / 3 = 2 and 7 % 3 = 1. With the editor closed no cell is being
    // edited, so the table itself is the parent.
    if (FGrid->EditorOpen())
        return table->child(FGrid->Row() * FGrid->ColCount() + FGrid->Col());
    return table;
}

QString GridEditorAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        // Named after its column, as a field is after its label.
        return FGrid ? textcodec::ToUnicode(FGrid->Cell(FGrid->Col(), 0), FGrid->Encoding())
                     : QString();
    case QAccessible::Value:
        return Editor()->text();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State GridEditorAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.selectableText = true;
    state.readOnly = Editor()->isReadOnly();
    return state;
}

void GridEditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex == 0 && Editor()->hasSelectedText()) {
        *startOffset = Editor()->selectionStart();
        *endOffset = *startOffset + Editor()->selectionLength();
    }
}

int GridEditorAccessible::selectionCount() const {
    return Editor()->hasSelectedText() ? 1 : 0;
}

// A line edit holds one selection: adding one replaces it.
void GridEditorAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void GridEditorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0)
        Editor()->deselect();
}

void GridEditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    // The line edit takes a length, not an end: 2 to 5 becomes start 2, length 3.
    if (selectionIndex == 0)
        Editor()->setSelection(startOffset, endOffset - startOffset);
}

int GridEditorAccessible::cursorPosition() const {
    return Editor()->cursorPosition();
}

void GridEditorAccessible::setCursorPosition(int position) {
    Editor()->setCursorPosition(position);
}

QString GridEditorAccessible::text(int startOffset, int endOffset) const {
    return Editor()->text().mid(startOffset, endOffset - startOffset);
}

int GridEditorAccessible::characterCount() const {
    return int(Editor()->text().size());
}

// Measured from the text's start, as the editor shows a cell's text unscrolled unless
// it is wider than the cell.
QRect GridEditorAccessible::characterRect(int offset) const {
    const QRect field = Editor()->contentsRect();
    // Centres one line of text in the field: top 1, height 21 and font height 15 give 1 + 6 / 2 =
    // 4.
    const int lineTop =
        field.top() + (field.height() - QFontMetrics(Editor()->font()).height()) / 2;
    return accessibletext::CharacterRect(Editor()->text(), offset, Editor()->font(),
                                         Editor()->mapToGlobal(QPoint(field.left(), lineTop)));
}

int GridEditorAccessible::offsetAtPoint(const QPoint& point) const {
    return Editor()->cursorPositionAt(Editor()->mapFromGlobal(point));
}

QString GridEditorAccessible::attributes(int, int* startOffset, int* endOffset) const {
    return accessibletext::PlainRun(characterCount(), startOffset, endOffset);
}

void GridEditorAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void GridEditorAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void GridEditorAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    // With the grid gone or the editor closed the change is dropped, for deleteText() and
    // insertText() too.
    if (!FGrid || !FGrid->EditorOpen())
        return;
    QLineEdit* editor = Editor();
    // Equal offsets select nothing and only put the cursor there, which is where insert() then
    // writes.
    editor->setSelection(startOffset, endOffset - startOffset);
    // Without a selection del() would remove the character after the cursor, so an empty text over
    // an empty range goes to insert(), which adds nothing.
    if (text.isEmpty() && editor->hasSelectedText())
        editor->del();
    else
        editor->insert(text);
}
