#include "platform/grid/CellEditor.h"

#include "platform/text/TextCodec.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolTip>
#include <QValidator>
#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace {

// Characters a cell never takes from the keyboard, the clipboard or an input method: a
// CR, a NUL or a byte 26 would not survive a save and a reload. A cell that already
// holds some keeps them.
constexpr char16_t kGuardedChars[] = {u'\r', u'\0', u'\x1a'};
constexpr char16_t kReplacementMark = 0xFFFD;
constexpr int kNoticeMilliseconds = 4000;
constexpr int kHandOverAfterCommitMilliseconds = 500;

QString LeftOutNotice(const QStringList& characters, TextEncoding encoding) {
    QStringList named;
    for (const QString& character : characters) {
        const QString quoted = u'「' + character + u'」';
        if (!named.contains(quoted))
            named << quoted;
    }
    // A UTF-8 log leaves out only broken text (a lone surrogate). What a Shift-JIS log
    // can't keep, a UTF-8 one can: a new log is Shift-JIS, and the way to one that keeps
    // ♥ or 😀 is no place a user would look.
    if (encoding == TextEncoding::Utf8)
        return named.join(QString()) + QStringLiteral("はログに保存できません");
    return named.join(QString()) +
           QStringLiteral("はこのログ（Shift-JIS）に保存できません。\n"
                          "保存ダイアログの「文字コード」で UTF-8 を選んで保存すると、"
                          "入力できるようになります");
}

} // namespace

// Lets through what the cell can keep of every change of the editor's text. QLineEdit
// undoes a refused change itself, restoring the text and the cursor, and reports
// nothing for it; a change the validator trims it takes as trimmed.
class CellTextValidator : public QValidator {
public:
    using QValidator::QValidator;

    // The text before the change under test.
    void SetBefore(const QString& text) { FBefore = text; }
    void SetEncoding(TextEncoding encoding) { FEncoding = encoding; }

    // Each time a change loses characters the encoding can't hold.
    std::function<void(const QStringList& characters)> OnLeftOut;

    State validate(QString& input, int& cursor) const override {
        if (input == FBefore)
            return Acceptable;
        QStringList leftOut;
        const bool admitted = Admit(FBefore, input, cursor, FEncoding, leftOut);
        if (!leftOut.isEmpty() && OnLeftOut)
            OnLeftOut(leftOut);
        return admitted ? Acceptable : Invalid;
    }

    // Whether text may follow before, and what of it. What the change brings in (text
    // less what it shares with before at either end) keeps the characters the encoding
    // holds (in UTF-8 all but a lone surrogate); the others go to leftOut. A change that
    // brings in nothing else, or a guarded character, is refused whole. In Shift-JIS
    // replacement marks stand for undecodable bytes the cell came with; once the text is
    // edited they become '?', so the editor shows what the cell then holds. In UTF-8 the
    // mark is a character like any other and is kept as one.
    static bool Admit(const QString& before, QString& text, int& cursor, TextEncoding encoding,
                      QStringList& leftOut) {
        const qsizetype shortest = std::min(before.size(), text.size());
        qsizetype head = 0;
        while (head < shortest && before.at(head) == text.at(head))
            ++head;
        qsizetype tail = 0;
        while (tail < shortest - head &&
               before.at(before.size() - 1 - tail) == text.at(text.size() - 1 - tail))
            ++tail;
        const QString brought = text.mid(head, text.size() - head - tail);
        for (char16_t guarded : kGuardedChars) {
            if (brought.contains(QChar(guarded)))
                return false;
        }
        const QString kept = textcodec::Storable(brought, encoding, leftOut);
        if (kept.isEmpty() && !brought.isEmpty())
            return false;
        if (kept.size() != brought.size()) {
            const qsizetype broughtEnd = head + brought.size();
            if (cursor >= broughtEnd)
                cursor -= static_cast<int>(brought.size() - kept.size());
            else if (cursor > head + kept.size())
                cursor = static_cast<int>(head + kept.size());
            text = text.left(head) + kept + text.right(tail);
        }
        if (encoding == TextEncoding::Cp932)
            text.replace(QChar(kReplacementMark), QLatin1Char('?'));
        return true;
    }

private:
    QString FBefore;
    TextEncoding FEncoding = TextEncoding::Cp932;
};

CellEditor::CellEditor(QWidget* parent) : QLineEdit(parent) {
    hide();
    setFrame(false);
    setMaxLength(std::numeric_limits<int>::max());
    FValidator = new CellTextValidator(this);
    FValidator->OnLeftOut = [this](const QStringList& characters) { ShowLeftOut(characters); };
    setValidator(FValidator);
    FHandOver = new QTimer(this);
    FHandOver->setSingleShot(true);
    connect(FHandOver, &QTimer::timeout, this, [this] { TakeFocusFromHolder(); });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { TextEdited(text); });
}

void CellEditor::SetEncoding(TextEncoding encoding) {
    FEncoding = encoding;
    FValidator->SetEncoding(encoding);
}

void CellEditor::Load(const std::string& bytes) {
    FLoadedBytes = bytes;
    FEditBytes = bytes;
    FLoadedText = textcodec::ToUnicode(bytes, FEncoding);
    FValidator->SetBefore(FLoadedText);
    setText(FLoadedText);
    selectAll();
}

void CellEditor::Open(const QRect& rect) {
    FOpen = true;
    setGeometry(rect);
    show();
    setFocus(Qt::OtherFocusReason);
}

void CellEditor::OpenComposing(const QRect& rect, QWidget* focusHolder) {
    FOpen = true;
    FFocusHolder = focusHolder;
    setGeometry(rect);
    show();
}

void CellEditor::Compose(QInputMethodEvent* event) {
    QCoreApplication::sendEvent(this, event);
    FPreediting = !event->preeditString().isEmpty();
    if (!FFocusHolder || FPreediting)
        return;
    // The focus moves once the composition has ended, and not before the input method
    // has done with its report: ibus follows a commit with its pre-edit text reported
    // empty, and commits the text a second time if the focus moves in between. Other
    // input methods (fcitx5) send nothing after a commit: a while after it the focus
    // moves all the same. Until then the holder passes on the keys, so nothing is lost.
    const bool commitAlone = !event->commitString().isEmpty();
    FHandOver->start(commitAlone ? kHandOverAfterCommitMilliseconds : 0);
}

void CellEditor::LoseFocusHolder() {
    FFocusHolder = nullptr;
    FHandOver->stop();
    if (!FPreediting)
        return;
    // The input method has let the composition go with the focus: its pre-edit text
    // would stay shown in the cell, though it will never be committed.
    QInputMethodEvent ended;
    QCoreApplication::sendEvent(this, &ended);
    FPreediting = false;
}

void CellEditor::TakeFocusFromHolder() {
    if (!FFocusHolder || FPreediting)
        return; // closed meanwhile, or a new composition has begun
    QWidget* holder = std::exchange(FFocusHolder, nullptr);
    if (holder->window()->focusWidget() == holder)
        setFocus(Qt::OtherFocusReason);
}

void CellEditor::Close(QWidget* takesFocus) {
    FOpen = false;
    FFocusHolder = nullptr;
    FHandOver->stop();
    FPreediting = false;
    if (hasFocus())
        takesFocus->setFocus(Qt::OtherFocusReason);
    hide();
}

void CellEditor::Deliver(QEvent* event) {
    const QScopedValueRollback delivering(FDelivering, true);
    QCoreApplication::sendEvent(this, event);
}

bool CellEditor::CanTake(const QString& text, TextEncoding encoding) {
    QString candidate = text;
    int cursor = 0;
    QStringList leftOut;
    return CellTextValidator::Admit(QString(), candidate, cursor, encoding, leftOut) &&
           leftOut.isEmpty();
}

void CellEditor::TextEdited(const QString& text) {
    if (!FOpen)
        return;
    std::string bytes;
    if (text == FLoadedText) {
        bytes = FLoadedBytes;
    } else {
        auto encoded = textcodec::FromUnicode(text, FEncoding);
        if (!encoded)
            return; // the validator lets nothing through that the encoding can't hold
        bytes = std::move(*encoded);
    }
    FValidator->SetBefore(text);
    FEditBytes = bytes;
    if (OnEdited)
        OnEdited(bytes);
}

void CellEditor::ShowLeftOut(const QStringList& characters) {
    // A tool tip of its own: QToolTip's vanishes at the next key, and the key that
    // commits an input method's text is released right after.
    if (!FNotice) {
        FNotice = new QLabel(this, Qt::ToolTip | Qt::BypassGraphicsProxyWidget);
        FNotice->setForegroundRole(QPalette::ToolTipText);
        FNotice->setBackgroundRole(QPalette::ToolTipBase);
        FNotice->setPalette(QToolTip::palette());
        FNotice->setFont(QToolTip::font());
        FNotice->setFrameStyle(QFrame::Box | QFrame::Plain);
        FNotice->setMargin(2);
        FNoticeTimer = new QTimer(FNotice);
        FNoticeTimer->setSingleShot(true);
        FNoticeTimer->setInterval(kNoticeMilliseconds);
        connect(FNoticeTimer, &QTimer::timeout, FNotice, &QWidget::hide);
    }
    FNotice->setText(LeftOutNotice(characters, FEncoding));
    FNotice->adjustSize();
    FNotice->move(mapToGlobal(QPoint(0, height())));
    FNotice->show();
    FNoticeTimer->start();
}
