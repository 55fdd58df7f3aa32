/*
 * Keeps a QLineEdit to a mask of digit places and fixed literals. FValue holds one character for
 * each mask position, a space where a digit is still missing, and FIsDigit tells at the same index
 * whether that position takes a digit. SetText, typing, pasting and deleting change FValue first,
 * and Render then writes Display() into the line edit. Text that gets there another way is not
 * parsed: Restore overwrites it from FValue. SetEditMask clears the value, so it has to come
 * before SetText.
 */
#include "platform/widgets/MaskEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <iterator>

namespace {

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Splits at ';' that is not escaped; escapes stay in the parts for the body's parser.
QStringList MaskFields(const QString& mask) {
    QStringList fields;
    QString current;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        // An escaped character is taken together with its backslash, so 99\;99;0 splits into
        // 99\;99 and 0. A backslash at the very end has nothing to escape and is kept as an
        // ordinary character.
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            current += c;
            current += mask[++i];
        } else if (c == QLatin1Char(';')) {
            fields << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The last field has no ';' after it; an empty mask still gives one empty field.
    fields << current;
    return fields;
}

// Keys the line edit may handle itself: they move the cursor, select or copy, but
// never change the text.
constexpr QKeySequence::StandardKey kNavigation[] = {
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
    QKeySequence::SelectAll,
};

} // namespace

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {
    // Whatever changes the text behind the mask's back (a drop, a middle-click paste)
    // is undone, so the field always shows exactly the mask's positions.
    connect(this, &QLineEdit::textChanged, this, [this] { Restore(); });
}

// Reads the mask as body;save;blank, where a missing or empty field keeps its default. For
// !99/99/0000;1;_ the body gives ten positions with literals at 2 and 5, literals are part of
// Text(), and an empty place shows as '_'. A '9' and a '0' mean the same here.
void TMaskEdit::SetEditMask(const QString& mask) {
    FEditMask = mask;
    FIsDigit.clear();
    FValue.clear();
    FLeadingBlanks = false;
    FSaveLiterals = true;
    FBlank = QLatin1Char('_');

    const QStringList fields = MaskFields(mask);
    const QString body = fields.value(0);
    if (fields.size() > 1 && !fields[1].isEmpty())
        FSaveLiterals = fields[1][0] != QLatin1Char('0');
    if (fields.size() > 2 && !fields[2].isEmpty())
        FBlank = fields[2][0];

    qsizetype i = 0;
    if (body.startsWith(QLatin1Char('!'))) {
        FLeadingBlanks = true;
        i = 1;
    }
    for (; i < body.size(); ++i) {
        QChar c = body[i];
        bool digit = false;
        // An escaped 9 or 0 stays a literal, because digit is left false.
        if (c == QLatin1Char('\\') && i + 1 < body.size())
            c = body[++i];
        else
            digit = c == QLatin1Char('9') || c == QLatin1Char('0');
        FIsDigit.push_back(digit);
        FValue += digit ? QChar(QLatin1Char(' ')) : c;
    }

    if (!Masked()) {
        // Takes back what an earlier mask set on the widget; 32767 is QLineEdit's default limit.
        setMaxLength(32767);
        setAcceptDrops(true);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        setAttribute(Qt::WA_InputMethodEnabled, true);
        FRendering = true;
        QLineEdit::setText(QString());
        FRendering = false;
        return;
    }
    // The standard menu and input methods would write into the text past the mask.
    setAcceptDrops(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The limit has to change before Render: a shorter one left from the last mask would cut the
    // new text.
    setMaxLength(Length());
    Render(0);
}

// Empty digit places come back as spaces, not as the blank character shown. With 2024 in 9999/99
// the result is "2024/" and two spaces, or without literals "2024" and two spaces, so its length
// stays the same however much is filled in.
QString TMaskEdit::Text() const {
    if (!Masked())
        return text();
    if (FSaveLiterals)
        return FValue;
    QString out;
    for (int i = 0; i < Length(); ++i)
        if (FIsDigit[i])
            out += FValue[i];
    return out;
}

// Text holding one of the mask's literals is split there, each part going to the next run of digit
// places; other text fills the places from the left. With !99/99/0000, 5/3/2024 becomes " 5/
// 3/2024", but 532024 becomes "53/20/24" and two spaces.
void TMaskEdit::SetText(const QString& text) {
    if (!Masked()) {
        QLineEdit::setText(text);
        return;
    }
    for (int i = 0; i < Length(); ++i)
        if (FIsDigit[i])
            FValue[i] = QLatin1Char(' ');

    auto isSeparator = [this](QChar c) {
        for (int i = 0; i < Length(); ++i)
            if (!FIsDigit[i] && FValue[i] == c)
                return true;
        return false;
    };
    bool hasSeparator = false;
    for (QChar c : text)
        if (isSeparator(c))
            hasSeparator = true;

    if (!hasSeparator) {
        int pos = 0;
        for (QChar c : text) {
            if (!IsAsciiDigit(c))
                continue;
            // The result is -1 once the places are used up, and the digits left over are dropped.
            pos = PutDigit(pos, c);
            if (pos < 0)
                break;
        }
        Render(0);
        return;
    }

    // A separator at the start makes an empty first part, which leaves the first run of digit
    // places blank.
    QStringList parts(1);
    for (QChar c : text) {
        if (isSeparator(c))
            parts << QString();
        else if (IsAsciiDigit(c))
            parts.last() += c;
    }
    int part = 0;
    for (int start = 0; start < Length() && part < parts.size();) {
        if (!FIsDigit[start]) {
            ++start;
            continue;
        }
        int width = 0;
        while (start + width < Length() && FIsDigit[start + width])
            ++width;
        QString digits = parts[part++];
        // A part too long for its run keeps its last digits: 2024 in two places becomes 24.
        if (digits.size() > width)
            digits = digits.right(width);
        // In a run of two places starting at 3, a single digit lands at 4 with the leading '!' and
        // at 3 without it.
        const int at = FLeadingBlanks ? start + width - static_cast<int>(digits.size()) : start;
        for (qsizetype k = 0; k < digits.size(); ++k)
            FValue[at + k] = digits[k];
        start += width;
    }
    Render(0);
}

int TMaskEdit::FittingWidth() const {
    const QFontMetrics metrics(font());
    // The widest of the blank and the ten digits stands for every digit place, so the width is
    // enough whatever is typed. It depends on the mask and the font, so it must be asked for again
    // when either changes.
    int digit = metrics.horizontalAdvance(FBlank);
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, metrics.horizontalAdvance(QLatin1Char(c)));
    int text = 0;
    for (int i = 0; i < Length(); ++i)
        text += FIsDigit[i] ? digit : metrics.horizontalAdvance(FValue[i]);
    // What the line edit adds around its text before it scrolls: a pixel for the cursor,
    // room for glyphs reaching past their advance, its two-pixel margins on either side,
    // the text margins, then the style's frame.
    constexpr int kLineEditMargin = 2;
    const QMargins margins = textMargins() + contentsMargins();
    // A bearing is negative where a glyph reaches outside its advance: -2 adds two pixels, a
    // positive one adds none.
    const int inner = text + 1 + std::max(0, -metrics.minLeftBearing()) +
                      std::max(0, -metrics.minRightBearing()) + 2 * kLineEditMargin +
                      margins.left() + margins.right();
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()
        ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, height()), this)
        .width();
}

// While a mask is set, only the keys in kNavigation reach QLineEdit's own handler; its editing
// would change the text without changing FValue.
void TMaskEdit::keyPressEvent(QKeyEvent* event) {
    if (!Masked()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    int from = 0;
    int to = 0;
    if (event->matches(QKeySequence::Paste)) {
        if (const QClipboard* clipboard = QGuiApplication::clipboard())
            TypeDigits(clipboard->text());
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        // The clipboard gets literals and spaces from FValue, not the blank characters shown. Cut
        // empties the digit places but moves nothing up, since every position is fixed.
        if (Selection(from, to)) {
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->setText(ValueSlice(from, to));
            if (event->matches(QKeySequence::Cut)) {
                BlankRange(from, to);
                Render(from);
            }
        }
        event->accept();
        return;
    }
    // Shift and the keypad modifier are not counted, so digits from the keypad are taken as typed
    // ones.
    const Qt::KeyboardModifiers commandKeys =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete) && !commandKeys) {
        if (Selection(from, to)) {
            BlankRange(from, to);
            Render(from);
        } else if (event->key() == Qt::Key_Backspace) {
            // Steps back over literals: in 12/34 with the cursor at 3, the 2 at position 1 is
            // cleared and the cursor goes there.
            const int at = PrevDigitPos(cursorPosition());
            if (at >= 0) {
                FValue[at] = QLatin1Char(' ');
                Render(at);
            }
        } else {
            // Clears the first digit place at or after the cursor, which stays where it is.
            const int at = NextDigitPos(cursorPosition());
            if (at >= 0) {
                FValue[at] = QLatin1Char(' ');
                Render(cursorPosition());
            }
        }
        event->accept();
        return;
    }
    for (QKeySequence::StandardKey key : kNavigation) {
        if (event->matches(key)) {
            QLineEdit::keyPressEvent(event);
            return;
        }
    }
    const QString typed = event->text();
    if (!typed.isEmpty() && typed[0].isPrint() && !commandKeys) {
        // Anything but a digit is refused.
        TypeDigits(typed);
        event->accept();
        return;
    }
    // Enter, Escape, shortcuts and the like belong to the window.
    event->ignore();
}

void TMaskEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button would paste the selection past the mask.
    if (Masked() && event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// A digit place at pos itself counts here, while PrevDigitPos looks only before pos.
int TMaskEdit::NextDigitPos(int pos) const {
    for (int i = qMax(pos, 0); i < Length(); ++i)
        if (FIsDigit[i])
            return i;
    return -1;
}

int TMaskEdit::PrevDigitPos(int pos) const {
    for (int i = qMin(pos, Length()) - 1; i >= 0; --i)
        if (FIsDigit[i])
            return i;
    return -1;
}

// Can return Length(), which is the cursor position behind the last character.
int TMaskEdit::SkipSeparators(int pos) const {
    while (pos < Length() && !FIsDigit[pos])
        ++pos;
    return pos;
}

// from and to are set only when the result is true; to is one past the last selected position.
bool TMaskEdit::Selection(int& from, int& to) const {
    if (!hasSelectedText())
        return false;
    from = selectionStart();
    to = qMin(from + selectionLength(), Length());
    return true;
}

void TMaskEdit::BlankRange(int from, int to) {
    for (int i = qMax(from, 0); i < qMin(to, Length()); ++i)
        if (FIsDigit[i])
            FValue[i] = QLatin1Char(' ');
}

// Returns where the next digit goes, past any literals: in 99/99 a digit put at 1 gives 3. Only
// FValue changes, so the caller has to call Render afterwards.
int TMaskEdit::PutDigit(int pos, QChar digit) {
    const int at = NextDigitPos(pos);
    if (at < 0)
        return -1;
    FValue[at] = digit;
    return SkipSeparators(at + 1);
}

// Digits overwrite what stands in their places instead of pushing it along. Text without a digit
// returns before the selection is blanked, so a refused key doesn't erase anything.
void TMaskEdit::TypeDigits(const QString& text) {
    QString digits;
    for (QChar c : text)
        if (IsAsciiDigit(c))
            digits += c;
    if (digits.isEmpty())
        return;
    int from = 0;
    int to = 0;
    int pos = cursorPosition();
    if (Selection(from, to)) {
        BlankRange(from, to);
        pos = from;
    }
    for (QChar c : digits) {
        const int next = PutDigit(pos, c);
        if (next < 0)
            break;
        pos = next;
    }
    Render(pos);
}

QString TMaskEdit::ValueSlice(int from, int to) const {
    return FValue.mid(from, to - from);
}

QString TMaskEdit::Display() const {
    QString shown = FValue;
    // Only digit places are swapped, so a space that is a literal of the mask stays a space.
    for (int i = 0; i < Length(); ++i)
        if (FIsDigit[i] && shown[i] == QLatin1Char(' '))
            shown[i] = FBlank;
    return shown;
}

void TMaskEdit::Render(int cursor) {
    // setText emits textChanged while it runs, and the flag keeps Restore from answering it. The
    // cursor is set afterwards because setText moves it to the end.
    FRendering = true;
    QLineEdit::setText(Display());
    setCursorPosition(qBound(0, cursor, Length()));
    FRendering = false;
}

// Comparing with Display() leaves the field alone when the text already matches.
void TMaskEdit::Restore() {
    if (FRendering || !Masked() || text() == Display())
        return;
    Render(cursorPosition());
}
