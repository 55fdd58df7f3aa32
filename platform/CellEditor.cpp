#include "platform/CellEditor.h"

#include "platform/Cp932.h"

#include <QCoreApplication>
#include <QValidator>
#include <algorithm>
#include <limits>
#include <optional>

namespace {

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
        if (text.count(mark) > before.count(mark))
            return false;
        QString plain = text;
        plain.replace(mark, QLatin1Char('?'));
        const std::optional<std::string> bytes = cp932::FromUnicode(plain);
        if (!bytes)
            return false;
        for (char guarded : kGuardedBytes) {
            if (std::count(bytes->begin(), bytes->end(), guarded) >
                std::count(beforeBytes.begin(), beforeBytes.end(), guarded))
                return false;
        }
        text = plain;
        return true;
    }

private:
    QString FBefore;
    std::string FBeforeBytes;
};

CellEditor::CellEditor(QWidget* parent) : QLineEdit(parent) {
    hide();
    setFrame(false);
    setMaxLength(std::numeric_limits<int>::max());
    FValidator = new CellTextValidator(this);
    setValidator(FValidator);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { TextEdited(text); });
}

void CellEditor::Load(const std::string& bytes) {
    FLoadedBytes = bytes;
    FEditBytes = bytes;
    FLoadedText = cp932::ToUnicode(bytes);
    FValidator->SetBefore(FLoadedText, FLoadedBytes);
    setText(FLoadedText);
    selectAll();
}

void CellEditor::Open(const QRect& rect) {
    FOpen = true;
    setGeometry(rect);
    show();
    setFocus(Qt::OtherFocusReason);
}

void CellEditor::Close(QWidget* takesFocus) {
    FOpen = false;
    if (hasFocus())
        takesFocus->setFocus(Qt::OtherFocusReason);
    hide();
}

void CellEditor::Deliver(QEvent* event) {
    QCoreApplication::sendEvent(this, event);
}

bool CellEditor::CanTake(const QString& text) {
    QString candidate = text;
    return CellTextValidator::Admit(QString(), std::string_view(), candidate);
}

void CellEditor::TextEdited(const QString& text) {
    if (!FOpen)
        return;
    std::string bytes;
    if (text == FLoadedText) {
        bytes = FLoadedBytes;
    } else {
        auto encoded = cp932::FromUnicode(text);
        if (!encoded)
            return; // the validator lets nothing through that the code page can't hold
        bytes = std::move(*encoded);
    }
    FValidator->SetBefore(text, bytes);
    FEditBytes = bytes;
    if (OnEdited)
        OnEdited(bytes);
}
