#pragma once
// The grid's in-place cell editor: a line edit that shows a cell's bytes as text in the
// log's encoding, lets through only what the cell can keep (in a Shift-JIS log naming
// what it leaves out; a UTF-8 log keeps every character), takes an input method's
// composition, and reports each change the user makes as the bytes it stands for. An
// unchanged text stands for exactly the bytes it was loaded with, so undecodable bytes
// survive a cell the user only looked at.
//
// The grid decides when the editor opens and closes and which cell it serves; the
// editor knows nothing of cells or positions.

#include "platform/text/TextEncoding.h"

#include <QLineEdit>
#include <functional>
#include <string>

class CellTextValidator;
class QInputMethodEvent;
class QLabel;
class QTimer;

class CellEditor : public QLineEdit {
    Q_OBJECT

public:
    explicit CellEditor(QWidget* parent);

    bool IsOpen() const { return FOpen; }
    // The encoding of the bytes it is loaded with and reports; Shift-JIS until set. Takes
    // effect at the next load.
    void SetEncoding(TextEncoding encoding);
    TextEncoding Encoding() const { return FEncoding; }
    // Shows the bytes' text, all of it selected, as the cell's present value. Reports
    // nothing: a load is not the user's change.
    void Load(const std::string& bytes);
    // Shows the editor over rect and gives it the focus.
    void Open(const QRect& rect);
    // Shows the editor over rect for an input method's first composition, leaving the
    // focus with focusHolder: moving the focus would end the composition as it stands
    // (Qt commits the pre-edit text unconverted). The holder passes the input method's
    // events on through Compose, and the editor takes the focus once the input method
    // has ended the composition (a commit, or its pre-edit text emptied), unless the
    // holder has lost the focus meanwhile. Until then the holder passes on the keys too.
    void OpenComposing(const QRect& rect, QWidget* focusHolder);
    // Whether the editor is open and the focus is still with its holder.
    bool AwaitingFocus() const { return FFocusHolder != nullptr; }
    // Hands the editor an input method's event as if it had arrived there.
    void Compose(QInputMethodEvent* event);
    // For the holder losing the focus: the editor stays open without taking the focus,
    // and a composition still under way ends uncommitted.
    void LoseFocusHolder();
    // Hides the editor. If it has the focus, the focus goes to takesFocus first, so it
    // never wanders to another widget.
    void Close(QWidget* takesFocus);
    // Hands an event (a key press, an input method's text) to the editor as if it had
    // arrived there: the way to type into the editor once it is open.
    void Deliver(QEvent* event);
    // Whether an event handed over by Deliver is under way: one the editor leaves
    // (a modifier key's press) goes on to its parents, the grid among them.
    bool Delivering() const { return FDelivering; }

    // The bytes the present text stands for.
    const std::string& Bytes() const { return FEditBytes; }

    // Whether text typed into an empty editor could enter a cell of the encoding.
    static bool CanTake(const QString& text, TextEncoding encoding);

    // After every change the user makes to the text, with the bytes it now stands for.
    std::function<void(const std::string& bytes)> OnEdited;

private:
    void TextEdited(const QString& text);
    void TakeFocusFromHolder();
    // Names the characters a change brought that no cell can hold, in a notice under
    // the editor that stays a few seconds whatever is typed meanwhile.
    void ShowLeftOut(const QStringList& characters);

    CellTextValidator* FValidator = nullptr;
    QLabel* FNotice = nullptr;
    QTimer* FNoticeTimer = nullptr;
    // Moves the focus from the holder once a composition has ended.
    QTimer* FHandOver = nullptr;
    bool FOpen = false;
    TextEncoding FEncoding = TextEncoding::Cp932;
    QWidget* FFocusHolder = nullptr;
    bool FPreediting = false;
    bool FDelivering = false;
    // What the editor was loaded with, as text and as the bytes it came from.
    QString FLoadedText;
    std::string FLoadedBytes;
    std::string FEditBytes;
};
