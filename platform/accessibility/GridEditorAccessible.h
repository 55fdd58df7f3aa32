#pragma once
// The grid's cell editor as an accessible object: the editable text of the cell it
// edits (its parent), named after that cell's column. Qt reports the editor's focus and
// its text changes itself; this tells a reader which cell they belong to.

#include <QAccessibleWidget>
#include <QPointer>

class QLineEdit;
class TStringGrid;

class GridEditorAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    GridEditorAccessible(QLineEdit* editor, TStringGrid* grid);

    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleInterface
    QAccessibleInterface* parent() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface: changes go through the editor as typing does,
    // so the cell's checks and change reports apply to them alike.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QLineEdit* Editor() const;

    QPointer<TStringGrid> FGrid;
};
