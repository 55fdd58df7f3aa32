#include "editing/UnDateEdit.h"

#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/text/Cp932.h"
#include "platform/text/Fonts.h"
#include "platform/widgets/MaskEdit.h"

#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

TFmDateEdit* FmDateEdit = nullptr;

namespace {

constexpr char16_t kEnter = 13;

// The design: two 81-pixel fields side by side in a 192-pixel form.
constexpr int kFieldWidth = 81;
constexpr int kFormWidth = 192;

// blankPattern is what the field's text reads with no digit in it, trimmed.
std::string StampPart(const TMaskEdit& field, std::string_view blankPattern) {
    const std::string text = cp932::Bytes(field.Text());
    const std::string_view part = cp932::TrimView(text);
    return part == blankPattern ? std::string() : std::string(part);
}

} // namespace

TFmDateEdit::TFmDateEdit(const FormatSettings& fs, int currentYear, QWidget* parent)
    : QDialog(parent), FFormat(fs), FCurrentYear(currentYear) {
    setObjectName(QStringLiteral("FmDateEdit"));
    setWindowTitle(QStringLiteral("DateEditor"));
    setFont(fonts::JapaneseGothic(12));
    move(200, 107);

    MaskEdit1 = new TMaskEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setFont(fonts::JapaneseGothic(16));
    MaskEdit1->SetEditMask(DateMask(fs));

    MaskEdit2 = new TMaskEdit(this);
    MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    MaskEdit2->setFont(fonts::JapaneseGothic(16));
    MaskEdit2->SetEditMask(TimeMask());

    // The design's fields hold two-digit years. A field whose mask needs more room (a
    // four-digit year) grows to show it whole, and what lies to its right moves over.
    const int dateWidth = std::max(kFieldWidth, MaskEdit1->FittingWidth());
    const int timeWidth = std::max(kFieldWidth, MaskEdit2->FittingWidth());
    const int grown = dateWidth - kFieldWidth + timeWidth - kFieldWidth;
    MaskEdit1->setGeometry(16, 24, dateWidth, 24);
    MaskEdit2->setGeometry(96 + dateWidth - kFieldWidth, 24, timeWidth, 24);
    resize(kFormWidth + grown, 130);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(24, 72, 65, 25);

    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(104, 72, 65, 25);

    // Neither button is a default button: Enter in a field only moves the focus on.
    for (QPushButton* button : {Button1, Button2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(MaskEdit1, MaskEdit2);
    setTabOrder(MaskEdit2, Button1);
    setTabOrder(Button1, Button2);
    MaskEdit1->setFocus();

    for (QWidget* control : std::vector<QWidget*>{MaskEdit1, MaskEdit2, Button1, Button2})
        control->installEventFilter(this);

    connect(Button1, &QPushButton::clicked, this,
            [this] { application::Run([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
}

QString TFmDateEdit::DateMask(const FormatSettings& fs) {
    const QString fallback = QStringLiteral("!99/99/99;1;_");
    struct Group {
        char letter;
        int count;
    };
    std::vector<Group> groups;
    const std::string& form = fs.ShortDateFormat;
    for (size_t i = 0; i < form.size();) {
        const char c = form[i];
        if (c == '"' || c == '\'') {
            const size_t close = form.find(c, i + 1);
            i = close == std::string::npos ? form.size() : close + 1;
            continue;
        }
        const char letter = static_cast<char>(c | 0x20);
        if (letter != 'y' && letter != 'm' && letter != 'd') {
            i += cp932::CharLength(form, i);
            continue;
        }
        size_t end = i;
        while (end < form.size() && static_cast<char>(form[end] | 0x20) == letter)
            ++end;
        groups.push_back({letter, static_cast<int>(end - i)});
        i = end;
    }

    if (groups.size() != 3)
        return fallback;
    QStringList digits;
    int seen = 0;
    for (const Group& g : groups) {
        const int bit = g.letter == 'y' ? 1 : g.letter == 'm' ? 2 : 4;
        if (seen & bit)
            return fallback;
        seen |= bit;
        if (g.letter == 'y')
            digits << (g.count >= 3 ? QStringLiteral("9999") : QStringLiteral("99"));
        else if (g.count <= 2)
            digits << QStringLiteral("99");
        else
            return fallback; // month or day names have no place in a digit field
    }
    return QLatin1Char('!') + digits.join(QLatin1Char('/')) + QStringLiteral(";1;_");
}

QString TFmDateEdit::TimeMask() {
    return QStringLiteral("!99:99:99;1;_");
}

std::string TFmDateEdit::DateText() const {
    return StampPart(*MaskEdit1, "/  /");
}

std::string TFmDateEdit::TimeText() const {
    return StampPart(*MaskEdit2, ":  :");
}

void TFmDateEdit::Button1Click() {
    // The texts tested are the ones the stamp will be made of.
    const std::string date = DateText();
    if (!date.empty()) {
        try {
            (void)StrToDateTime(date, FFormat, FCurrentYear);
        } catch (const EConvertError&) {
            application::MessageBox(QStringLiteral("日付の書式エラーです"), application::Title(),
                                    mb::OK);
            return;
        }
    }
    const std::string time = TimeText();
    if (!time.empty()) {
        // A time is only read after a date, so a blank date fails here too.
        try {
            (void)StrToDateTime(date + ' ' + time, FFormat, FCurrentYear);
        } catch (const EConvertError&) {
            application::MessageBox(QStringLiteral("時刻の書式エラーです"), application::Title(),
                                    mb::OK);
            return;
        }
    }
    done(1);
}

void TFmDateEdit::FormKeyPress(QChar& Key) {
    if (Key == QChar(kEnter)) {
        focusNextChild();
        Key = QChar();
    }
}

void TFmDateEdit::reject() {
    done(2);
}

void TFmDateEdit::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button, so Escape ends nothing.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFmDateEdit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // A focused button takes Enter as a press before any character reaches the form.
    if (enter && (watched == Button1 || watched == Button2)) {
        static_cast<QPushButton*>(watched)->click();
        return true;
    }
    QChar typed = enter ? QChar(kEnter) : key->text().size() == 1 ? key->text()[0] : QChar();
    if (!typed.isNull()) {
        FormKeyPress(typed);
        if (typed.isNull())
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
