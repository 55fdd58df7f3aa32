// The masked edit field, the date editor dialog and the date edit command, driven
// through real widgets.

#include "editing/DateEditCommand.h"
#include "editing/UnDateEdit.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/text/Cp932.h"
#include "platform/text/TextCodec.h"
#include "platform/widgets/MaskEdit.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

namespace {

// Drives the mask field alone, then the date dialog built on two such fields, then EditStamp,
// which shows the dialog for a stamp and returns the new stamp or nothing. For the command,
// ScriptedDialogs hands the shown dialog to a callback; Drive plays a row's steps on it with real
// keys and clicks and notes what it sees, and the test compares these notes, the messages and the
// returned bytes. The dialog must be gone and the global FmDateEdit null again once the command
// has ended.
constexpr int kYear = 2024;
// Three parts between semicolons, as the rows below show: the places, with "!" moving short groups
// to the right; 1 or 0 for keeping the separators in Text() or not; and the character shown for a
// blank place.
const QString kTimeMask = QStringLiteral("!99:99:99;1;_");

// Only "yy" differs from the defaults, and in the time as well as the date: its hours have two
// digits, so nine o'clock fills the field as 09 and not as a blank and 9. Other names, "utf8"
// among them, get the defaults.
FormatSettings Settings(const QString& name) {
    FormatSettings fs = FormatSettings::Default();
    if (name == QLatin1String("yy")) {
        fs.ShortDateFormat = "yy/MM/dd";
        fs.LongTimeFormat = "HH:mm:ss";
    }
    return fs;
}

// "utf8" stands for the default settings on a UTF-8 log; every other name is a
// Shift-JIS log's.
TextEncoding LogEncoding(const QString& name) {
    return name == QLatin1String("utf8") ? TextEncoding::Utf8 : TextEncoding::Cp932;
}

// Sends keys to a field; "\b" stands for Backspace and "\x7f" for Delete.
void TypeInto(QWidget* field, const QString& keys) {
    // One character at a time, since Backspace and Delete have to arrive as keys, while the others
    // are typed as text.
    for (QChar c : keys) {
        if (c == QLatin1Char('\b'))
            QTest::keyClick(field, Qt::Key_Backspace);
        else if (c == QChar(0x7f))
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, QString(c));
    }
}

// Runs the steps of a scenario on the shown dialog and notes what "fields", "focus",
// "visible", "result" and "current" find.
QStringList Drive(TFmDateEdit* d, const QStringList& steps) {
    QStringList trace;
    for (const QString& step : steps) {
        // The part after the equals sign: "date=20010512" gives "20010512", and a step without the
        // sign gives an empty text.
        const QString arg = step.section(QLatin1Char('='), 1);
        if (step == QLatin1String("fields")) {
            trace << d->MaskEdit1->Text() + QLatin1Char('|') + d->MaskEdit2->Text();
        } else if (step.startsWith(QLatin1String("date=")) ||
                   step.startsWith(QLatin1String("time="))) {
            TMaskEdit* field = step.startsWith(QLatin1String("date")) ? d->MaskEdit1 : d->MaskEdit2;
            field->setFocus();
            // Typing overwrites from the start of the field, and places beyond the typed digits
            // keep their contents: "time=0807" on 15:30:00 leaves 08:07:00.
            field->setCursorPosition(0);
            TypeInto(field, arg);
        } else if (step.startsWith(QLatin1String("clear="))) {
            TMaskEdit* field = arg == QLatin1String("date") ? d->MaskEdit1 : d->MaskEdit2;
            field->setFocus();
            // With everything selected, one Delete blanks all the places; the separators stay.
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Delete);
        } else if (step == QLatin1String("ok")) {
            QTest::mouseClick(d->Button1, Qt::LeftButton);
        } else if (step == QLatin1String("cancel")) {
            QTest::mouseClick(d->Button2, Qt::LeftButton);
        } else if (step == QLatin1String("close")) {
            d->close();
        } else if (step == QLatin1String("enter")) {
            // The key goes to whatever holds the focus in the dialog, so its effect depends on the
            // steps before it. The same holds for Escape and Tab.
            QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        } else if (step == QLatin1String("escape")) {
            QTest::keyClick(d->focusWidget(), Qt::Key_Escape);
        } else if (step == QLatin1String("tab")) {
            QTest::keyClick(d->focusWidget(), Qt::Key_Tab);
        } else if (step == QLatin1String("focus")) {
            trace << (d->focusWidget() ? d->focusWidget()->objectName() : QStringLiteral("none"));
        } else if (step == QLatin1String("visible")) {
            trace << (d->isVisible() ? QStringLiteral("open") : QStringLiteral("closed"));
        } else if (step == QLatin1String("result")) {
            trace << QString::number(d->result());
        } else if (step == QLatin1String("current")) {
            // Tells whether the global pointer refers to this very dialog while it is shown.
            trace << (FmDateEdit == d ? QStringLiteral("current") : QStringLiteral("other"));
        } else {
            // Left in the trace, so that a mistyped step makes the comparison fail and is not
            // passed over.
            trace << QStringLiteral("unknown step ") + step;
        }
    }
    return trace;
}

bool AnyDateEditorExists() {
    // allWidgets() lists hidden widgets too, so a dialog that was closed but not deleted is still
    // found.
    for (QWidget* w : QApplication::allWidgets())
        if (qobject_cast<TFmDateEdit*>(w))
            return true;
    return false;
}

} // namespace

// The slots go from the mask field to the dialog and on to the command. Qt Test calls each slot
// that has a partner ending in _data once per row of that table.
class TestDateEdit : public QObject {
    Q_OBJECT
private slots:
    void maskPlacesTextGroupByGroup_data();
    void maskPlacesTextGroupByGroup();
    void maskTypingOverwritesDigits_data();
    void maskTypingOverwritesDigits();
    void maskPasteTypesDigitsAndCopyGivesBlanks();

    void dateMaskFollowsShortDateForm_data();
    void dateMaskFollowsShortDateForm();
    void formAsDesigned_data();
    void formAsDesigned();
    void fieldsShowTheirWholeText_data();
    void fieldsShowTheirWholeText();
    void formKeyPressWrapsAndConsumesEnterOnly();

    void editStamp_data();
    void editStamp();
    void rejectedStampOpensNoDialog_data();
    void rejectedStampOpensNoDialog();
    void dialogReleasedWhenAnErrorEndsTheCommand();
};

void TestDateEdit::maskPlacesTextGroupByGroup_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    // The single 9 takes the right place of its group. Text() gives the free place as a blank, the
    // display as an underscore.
    QTest::newRow("one-digit hour right-aligned") << kTimeMask << "9:05:07"
                                                  << " 9:05:07"
                                                  << "_9:05:07";
    QTest::newRow("empty text blanks the field") << kTimeMask << ""
                                                 << "  :  :  "
                                                 << "__:__:__";
    QTest::newRow("missing groups stay blank") << kTimeMask << " 9:05"
                                               << " 9:05:  "
                                               << "_9:05:__";
    QTest::newRow("extra groups ignored") << kTimeMask << "1:2:3:4"
                                          << " 1: 2: 3"
                                          << "_1:_2:_3";
    // The x is dropped before the group is placed, so "3x" counts as a one-digit group and moves
    // to the right.
    QTest::newRow("non-digits dropped") << kTimeMask << "12:3x:56"
                                        << "12: 3:56"
                                        << "12:_3:56";
    // Without separators there are no groups to align, so the digits run through the places from
    // the left, even with the "!": 12, 34, and the last group blank.
    QTest::newRow("no separators fills from the left") << kTimeMask << "1234"
                                                       << "12:34:  "
                                                       << "12:34:__";
    QTest::newRow("two-digit date") << "!99/99/99;1;_"
                                    << "01/05/12"
                                    << "01/05/12"
                                    << "01/05/12";
    // Four digits do not fit two places, and the right end of the group is kept: 1999 becomes 99,
    // not 19.
    QTest::newRow("long group keeps its rightmost digits") << "!99/99/99;1;_"
                                                           << "1999/12/31"
                                                           << "99/12/31"
                                                           << "99/12/31";
    QTest::newRow("four-digit year first") << "!9999/99/99;1;_"
                                           << "1999/12/31"
                                           << "1999/12/31"
                                           << "1999/12/31";
    QTest::newRow("short groups under a four-digit year") << "!9999/99/99;1;_"
                                                          << "99/1/2"
                                                          << "  99/ 1/ 2"
                                                          << "__99/_1/_2";
    QTest::newRow("four-digit year last") << "!99/99/9999;1;_"
                                          << "31/12/1999"
                                          << "31/12/1999"
                                          << "31/12/1999";
    // Against the first row: the same kind of input without "!" leaves the blank behind the digit.
    QTest::newRow("without ! short groups go left") << "99:99:99;1;_"
                                                    << "9:5:7"
                                                    << "9 :5 :7 "
                                                    << "9_:5_:7_";
    // The 0 takes the colons out of Text() only; the display still has them.
    QTest::newRow("separators kept out of the text") << "!99:99:99;0;_"
                                                     << "12:34:56"
                                                     << "123456"
                                                     << "12:34:56";
    // The blank character is for the display alone, and Text() gives ordinary blanks whatever it
    // is.
    QTest::newRow("other blank character") << "!99:99:99;1;*"
                                           << "1:2:3"
                                           << " 1: 2: 3"
                                           << "*1:*2:*3";
}

void TestDateEdit::maskPlacesTextGroupByGroup() {
    QFETCH(QString, mask);
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    TMaskEdit edit;
    edit.SetEditMask(mask);
    // Fills the places with digits first, so that a place the next SetText failed to reset would
    // show up as an 8.
    edit.SetText(QStringLiteral("88:88:88/88/88"));
    edit.SetText(input);
    QCOMPARE(edit.Text(), text);
    QCOMPARE(edit.displayText(), shown);
}

void TestDateEdit::maskTypingOverwritesDigits_data() {
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("initial");
    QTest::addColumn<int>("cursor"); // -1: everything selected
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursorAfter");

    QTest::newRow("digits fill and skip separators") << kTimeMask << "" << 0 << "123456"
                                                     << "12:34:56" << 8;
    // After the fourth digit the cursor would stand at 5, before the colon; it moves on to 6, the
    // first free place.
    QTest::newRow("cursor lands past a separator") << kTimeMask << "" << 0 << "1234"
                                                   << "12:34:  " << 6;
    // At 2 the cursor stands before a colon, so the 7 goes to place 3 and replaces the 3 of 34;
    // the cursor ends behind it at 4.
    QTest::newRow("typed before a separator goes after it") << kTimeMask << "12:34:56" << 2 << "7"
                                                            << "12:74:56" << 4;
    // The two digits replace 05 at places 5 and 6, and the cursor then steps over the slash from 7
    // to 8.
    QTest::newRow("overwrites in the middle") << "!9999/99/99;1;_"
                                              << "2001/05/12" << 5 << "11"
                                              << "2001/11/12" << 8;
    QTest::newRow("a full field takes no more") << kTimeMask << "12:34:56" << 8 << "9"
                                                << "12:34:56" << 8;
    // The letters, the dash, the blank and the colon are all refused, so just 1 and 2 land. The
    // cursor is at 3 because of the 2, not because of the typed colon.
    QTest::newRow("non-digits refused") << kTimeMask << "" << 0 << "a1-b 2:"
                                        << "12:  :  " << 3;
    // The cursor is right after a colon. Backspace passes over it and blanks the 2 at place 1,
    // where the cursor then stays; nothing moves up.
    QTest::newRow("backspace blanks the digit before a separator")
        << kTimeMask << "12:34:56" << 3 << "\b"
        << "1 :34:56" << 1;
    QTest::newRow("backspace at the start does nothing") << kTimeMask << "12:34:56" << 0 << "\b"
                                                         << "12:34:56" << 0;
    // Delete skips the colon at place 2 and blanks the 3 behind it, while the cursor stays where
    // it was.
    QTest::newRow("delete blanks the next digit")
        << kTimeMask << "12:34:56" << 2 << QStringLiteral("\x7f") << "12: 4:56" << 2;
    // All the places are blanked, then the 3 goes to the first one. Typing does not align to the
    // right as SetText does, so the hour reads "3 ".
    QTest::newRow("typing over a selection blanks it first") << kTimeMask << "12:34:56" << -1 << "3"
                                                             << "3 :  :  " << 1;
    QTest::newRow("backspace on a selection blanks it") << kTimeMask << "12:34:56" << -1 << "\b"
                                                        << "  :  :  " << 0;
    // The x is refused before the selection is cleared, so a wrong key costs no digits; only the
    // cursor moves to the end.
    QTest::newRow("a refused key keeps the selection's digits")
        << kTimeMask << "12:34:56" << -1 << "x"
        << "12:34:56" << 8;
}

void TestDateEdit::maskTypingOverwritesDigits() {
    QFETCH(QString, mask);
    QFETCH(QString, initial);
    QFETCH(int, cursor);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, cursorAfter);

    TMaskEdit edit;
    edit.SetEditMask(mask);
    edit.SetText(initial);
    if (cursor < 0)
        edit.selectAll();
    else
        edit.setCursorPosition(cursor);
    TypeInto(&edit, keys);
    QCOMPARE(edit.Text(), text);
    QCOMPARE(edit.cursorPosition(), cursorAfter);
    // The line edit's own text must keep one character per place whatever was typed or erased. If
    // it grew or shrank, the separators would no longer stand where the mask has them.
    QCOMPARE(edit.text().size(), text.size());
}

void TestDateEdit::maskPasteTypesDigitsAndCopyGivesBlanks() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    TMaskEdit edit;
    edit.SetEditMask(QStringLiteral("!9999/99/99;1;_"));

    clipboard->setText(QStringLiteral("2001/05/12"));
    edit.setCursorPosition(0);
    // The slashes on the clipboard do no harm, as the digits land in the places from the cursor on
    // and the mask supplies its own.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.Text(), QStringLiteral("2001/05/12"));

    edit.SetText(QStringLiteral("2001/5/"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    // The copy has blanks where the display has underscores: "2001/5/" was aligned to " 5" and an
    // empty day.
    QCOMPARE(clipboard->text(), QStringLiteral("2001/ 5/  "));

    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    // Cutting blanks the places and keeps the slashes, just as Delete does on a selection.
    QCOMPARE(edit.Text(), QStringLiteral("    /  /  "));
}

void TestDateEdit::dateMaskFollowsShortDateForm_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("untouched");

    QTest::newRow("yyyy/MM/dd") << "yyyy/MM/dd"
                                << "!9999/99/99;1;_"
                                << "    /  /  ";
    QTest::newRow("yy/MM/dd") << "yy/MM/dd"
                              << "!99/99/99;1;_"
                              << "  /  /  ";
    QTest::newRow("dd/MM/yyyy") << "dd/MM/yyyy"
                                << "!99/99/9999;1;_"
                                << "  /  /    ";
    // One letter for month or day still gets two places, since months and days can have two
    // digits.
    QTest::newRow("M/d/yyyy") << "M/d/yyyy"
                              << "!99/99/9999;1;_"
                              << "  /  /    ";
    QTest::newRow("d/M/yy") << "d/M/yy"
                            << "!99/99/99;1;_"
                            << "  /  /  ";
    QTest::newRow("upper-case letters") << "YYYY/M/D"
                                        << "!9999/99/99;1;_"
                                        << "    /  /  ";
    // The quoted words do not reach the mask: between the groups it has slashes, as for the plain
    // form.
    QTest::newRow("quoted words") << "yyyy\"年\"M\"月\"d\"日\""
                                  << "!9999/99/99;1;_"
                                  << "    /  /  ";
    // A month name cannot be typed as digits, so the mask is the one with three two-digit groups,
    // even though the form has a four-digit year.
    QTest::newRow("month names fall back") << "dd MMM yyyy"
                                           << "!99/99/99;1;_"
                                           << "  /  /  ";
    QTest::newRow("two groups fall back") << "MM/dd"
                                          << "!99/99/99;1;_"
                                          << "  /  /  ";
}

void TestDateEdit::dateMaskFollowsShortDateForm() {
    QFETCH(QString, form);
    QFETCH(QString, mask);
    QFETCH(QString, untouched);

    FormatSettings fs = FormatSettings::Default();
    // The settings hold code-page bytes, so a form with kanji has to be converted and cannot be
    // assigned as it is.
    fs.ShortDateFormat = cp932::Bytes(form);
    // The mask is asked for without a dialog first, then the dialog's own field is checked to have
    // got the same one.
    QCOMPARE(TFmDateEdit::DateMask(fs), mask);
    TFmDateEdit form_(fs, kYear);
    QCOMPARE(form_.MaskEdit1->EditMask(), mask);
    QCOMPARE(form_.MaskEdit1->Text(), untouched);
    // However wide the year is and wherever it stands, an untouched field trims to the same text:
    // two slashes around a blank middle group.
    QCOMPARE(form_.MaskEdit1->Text().trimmed(), QStringLiteral("/  /"));
}

void TestDateEdit::formAsDesigned_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("dateText");
    QTest::addColumn<QString>("dateShown");
    QTest::addColumn<int>("dateMaxLength");
    // The design's 81-pixel fields hold a two-digit year; a four-digit one takes 14
    // pixels more in the window's font, and the time field and the form move over.
    QTest::addColumn<int>("dateWidth");
    QTest::addColumn<int>("timeLeft");
    QTest::addColumn<int>("formWidth");

    // The numbers hang together: the date field starts at 16, so with a width of 95 its last pixel
    // is 16 + 95 - 1 = 110, where the time field begins. The two-digit form gives 16 + 81 - 1 =
    // 96, and its window is narrower by the same 14 pixels.
    QTest::newRow("default") << "default"
                             << "    /  /  "
                             << "____/__/__" << 10 << 95 << 110 << 206;
    QTest::newRow("yy/MM/dd") << "yy"
                              << "  /  /  "
                              << "__/__/__" << 8 << 81 << 96 << 192;
}

void TestDateEdit::formAsDesigned() {
    QFETCH(QString, settings);
    QFETCH(QString, dateText);
    QFETCH(QString, dateShown);
    QFETCH(int, dateMaxLength);
    QFETCH(int, dateWidth);
    QFETCH(int, timeLeft);
    QFETCH(int, formWidth);

    // The dialog is not shown here, so sizes, texts and tab order must be in place once the
    // constructor is done.
    TFmDateEdit form(Settings(settings), kYear);
    QCOMPARE(form.windowTitle(), QStringLiteral("DateEditor"));
    QCOMPARE(form.size(), QSize(formWidth, 130));
    QCOMPARE(form.pos(), QPoint(200, 107));
    QCOMPARE(form.font().pixelSize(), 12);
    QCOMPARE(form.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));

    QCOMPARE(form.MaskEdit1->geometry(), QRect(16, 24, dateWidth, 24));
    QCOMPARE(form.MaskEdit2->geometry(), QRect(timeLeft, 24, 81, 24));
    QCOMPARE(form.Button1->geometry(), QRect(24, 72, 65, 25));
    QCOMPARE(form.Button2->geometry(), QRect(104, 72, 65, 25));
    QCOMPARE(form.MaskEdit1->font().pixelSize(), 16);
    QCOMPARE(form.MaskEdit2->font().pixelSize(), 16);
    QCOMPARE(form.MaskEdit2->font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(form.Button1->text(), QStringLiteral("OK"));
    QCOMPARE(form.Button2->text(), QStringLiteral("キャンセル"));
    // Without a default button Enter is left to the dialog's own key handling, which walks through
    // the fields. QDialog would otherwise press a button while a field has the focus.
    for (QPushButton* button : {form.Button1, form.Button2}) {
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    }

    QCOMPARE(form.MaskEdit1->Text(), dateText);
    QCOMPARE(form.MaskEdit1->displayText(), dateShown);
    QCOMPARE(form.MaskEdit1->maxLength(), dateMaxLength);
    QCOMPARE(form.MaskEdit2->EditMask(), QStringLiteral("!99:99:99;1;_"));
    QCOMPARE(form.MaskEdit2->Text(), QStringLiteral("  :  :  "));
    QCOMPARE(form.MaskEdit2->displayText(), QStringLiteral("__:__:__"));
    QCOMPARE(form.MaskEdit2->maxLength(), 8);

    QStringList order;
    QWidget* w = form.MaskEdit1;
    while (order.size() < 4) {
        // The chain is a ring that also holds widgets Tab does not stop at, so these are passed
        // over. The fourth stop is the starting field again, which shows that the ring closes.
        w = w->nextInFocusChain();
        if (w->focusPolicy() & Qt::TabFocus)
            order << w->objectName();
    }
    QCOMPARE(order, (QStringList{"MaskEdit2", "Button1", "Button2", "MaskEdit1"}));
}

void TestDateEdit::fieldsShowTheirWholeText_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("date");
    QTest::newRow("four-digit year") << "default"
                                     << "2001/05/12";
    QTest::newRow("two-digit year") << "yy"
                                    << "01/05/12";
}

void TestDateEdit::fieldsShowTheirWholeText() {
    QFETCH(QString, settings);
    QFETCH(QString, date);
    TFmDateEdit form(Settings(settings), kYear);
    form.MaskEdit1->SetText(date);
    form.MaskEdit2->SetText(QStringLiteral("23:59:59"));
    form.show();
    // The window has to be on the screen before its fields are grabbed as pictures.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Button1->setFocus(); // no cursor drawn in the fields
    for (TMaskEdit* field : {form.MaskEdit1, form.MaskEdit2}) {
        // A line edit scrolls its text to keep the cursor in view only when the text is
        // wider than the field: whole, it looks the same with the cursor at either end.
        field->setCursorPosition(0);
        const QImage atStart = field->grab().toImage();
        field->setCursorPosition(static_cast<int>(field->text().size()));
        // Had the text scrolled, the two pictures would differ, and so a field too narrow for its
        // text is found without measuring the font.
        QCOMPARE(field->grab().toImage(), atStart);
        // The wider date field pushes the time field to the right, which must not take it past the
        // window's edge.
        QVERIFY(form.rect().contains(field->geometry()));
    }
    // The fields side by side as designed, the time field's left edge on the date
    // field's right one.
    QCOMPARE(form.MaskEdit2->x(), form.MaskEdit1->geometry().right());
}

void TestDateEdit::formKeyPressWrapsAndConsumesEnterOnly() {
    TFmDateEdit form(FormatSettings::Default(), kYear);
    form.show();
    form.activateWindow();
    // Focus can be followed reliably only in an active window.
    QVERIFY(QTest::qWaitForWindowActive(&form));

    form.Button2->setFocus();
    QChar key(13);
    // Called directly, because a real Enter on Cancel presses the button, as a row of editStamp
    // shows. The key is passed by reference, and a null character on return means that it was used
    // up.
    form.FormKeyPress(key);
    QVERIFY(key.isNull());
    // Cancel is the last stop in the tab order, so the step forward wraps to the first field.
    QCOMPARE(form.focusWidget(), form.MaskEdit1);

    QChar digit(QLatin1Char('5'));
    form.FormKeyPress(digit);
    // Other keys come back unchanged and do not move the focus.
    QCOMPARE(digit, QChar(QLatin1Char('5')));
    QCOMPARE(form.focusWidget(), form.MaskEdit1);
}

void TestDateEdit::editStamp_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QByteArray>("stamp");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("trace");
    QTest::addColumn<QStringList>("messages");
    // False means that EditStamp returns no value at all. The result column is then not compared,
    // so it is left empty in those rows.
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QByteArray>("result");

    const QString dateError = QStringLiteral("日付の書式エラーです");
    const QString timeError = QStringLiteral("時刻の書式エラーです");
    using L = QStringList;

    QTest::newRow("unstamped entry, OK untouched")
        << "default" << QByteArray(" ") << L{"fields", "ok"} << L{"    /  /  |  :  :  "} << L{}
        << true << QByteArray(" ");
    // The one untouched row whose bytes change: an empty cell comes back as a single blank, the
    // same as an unstamped entry.
    QTest::newRow("empty cell") << "default" << QByteArray("") << L{"fields", "ok"}
                                << L{"    /  /  |  :  :  "} << L{} << true << QByteArray(" ");
    // Date, one blank, time: with the time empty the joining blank remains at the end of the
    // stamp.
    QTest::newRow("date typed, time blank")
        << "default" << QByteArray(" ") << L{"date=20010512", "fields", "ok"}
        << L{"2001/05/12|  :  :  "} << L{} << true << QByteArray("2001/05/12 ");
    // A date alone shows midnight in the time field. Clearing the field counts as a change, so the
    // stamp is put together anew and ends in the joining blank, unlike the untouched midnight row
    // below.
    QTest::newRow("date-only stamp, time cleared")
        << "default" << QByteArray("2001/05/12") << L{"fields", "clear=time", "ok"}
        << L{"2001/05/12| 0:00:00"} << L{} << true << QByteArray("2001/05/12 ");
    // OK on untouched fields gives the stamp back byte for byte, though the time field
    // shows a one-digit hour with a leading blank and a date alone with midnight.
    QTest::newRow("untouched: morning")
        << "default" << QByteArray("2026/12/14 9:05:03") << L{"fields", "ok"}
        << L{"2026/12/14| 9:05:03"} << L{} << true << QByteArray("2026/12/14 9:05:03");
    QTest::newRow("untouched: afternoon")
        << "default" << QByteArray("2026/12/14 15:30:00") << L{"fields", "ok"}
        << L{"2026/12/14|15:30:00"} << L{} << true << QByteArray("2026/12/14 15:30:00");
    QTest::newRow("untouched: midnight")
        << "default" << QByteArray("2026/12/14") << L{"fields", "ok"} << L{"2026/12/14| 0:00:00"}
        << L{} << true << QByteArray("2026/12/14");
    QTest::newRow("untouched: blank") << "default" << QByteArray(" ") << L{"fields", "ok"}
                                      << L{"    /  /  |  :  :  "} << L{} << true << QByteArray(" ");
    QTest::newRow("untouched: hour with a leading zero")
        << "default" << QByteArray("2026/12/14 09:05:03") << L{"ok"} << L{} << L{} << true
        << QByteArray("2026/12/14 09:05:03");
    // A changed field makes a new stamp: the fields' texts without the blanks that align
    // them, one blank between.
    QTest::newRow("date changed, one-digit hour")
        << "default" << QByteArray("2026/12/14 9:05:03") << L{"date=20261215", "ok"} << L{} << L{}
        << true << QByteArray("2026/12/15 9:05:03");
    // Four digits replace 15:30 and the seconds stay. The zero of the typed hour is kept, as only
    // blanks are taken out.
    QTest::newRow("time changed") << "default" << QByteArray("2026/12/14 15:30:00")
                                  << L{"time=0807", "ok"} << L{} << L{} << true
                                  << QByteArray("2026/12/14 08:07:00");
    QTest::newRow("four-digit year kept")
        << "default" << QByteArray("1999/12/31 23:59:59") << L{"fields", "ok"}
        << L{"1999/12/31|23:59:59"} << L{} << true << QByteArray("1999/12/31 23:59:59");
    // The fields show the stamp in the regional forms, but as nothing was changed the outer blanks
    // and the one-digit month and day come back as they were.
    QTest::newRow("stamp read untrimmed, parts printed in the regional forms")
        << "default" << QByteArray("  2001/5/2 7:08:09  ") << L{"fields", "ok"}
        << L{"2001/05/02| 7:08:09"} << L{} << true << QByteArray("  2001/5/2 7:08:09  ");
    // The same stamp with another day: the outer blanks are gone and the month gets its two
    // digits, because both parts now come from the fields.
    QTest::newRow("regional forms written back once a field changed")
        << "default" << QByteArray("  2001/5/2 7:08:09  ") << L{"date=20010503", "ok"} << L{} << L{}
        << true << QByteArray("2001/05/03 7:08:09");
    // A time without a date is no stamp. It is reported as a time error, although the date is what
    // is blank, and the dialog keeps the typed time.
    QTest::newRow("blank date with a time stays open")
        << "default" << QByteArray(" ") << L{"time=123456", "ok", "visible", "fields", "cancel"}
        << L{"open", "    /  /  |12:34:56"} << L{timeError} << false << QByteArray();
    QTest::newRow("bad date stays open")
        << "default" << QByteArray(" ") << L{"date=20011305", "ok", "visible", "cancel"}
        << L{"open"} << L{dateError} << false << QByteArray();
    // The date is checked first, and its error ends the check: one message for the two wrong
    // fields.
    QTest::newRow("bad date and bad time: only the date is reported")
        << "default" << QByteArray(" ") << L{"date=20011305", "time=256000", "ok", "cancel"} << L{}
        << L{dateError} << false << QByteArray();
    QTest::newRow("bad time after a good date")
        << "default" << QByteArray("2001/05/12 10:20:30")
        << L{"time=250000", "ok", "visible", "cancel"} << L{"open"} << L{timeError} << false
        << QByteArray();
    // The first OK leaves the dialog open with its message, so the date can be typed again and the
    // second OK succeeds. The time was left blank, hence the blank at the end.
    QTest::newRow("error corrected, then OK")
        << "default" << QByteArray(" ") << L{"date=20011305", "ok", "date=20011105", "ok"} << L{}
        << L{dateError} << true << QByteArray("2001/11/05 ");
    QTest::newRow("cancel") << "default" << QByteArray("2001/05/12 10:20:30")
                            << L{"cancel", "result"} << L{"2"} << L{} << false << QByteArray();
    // Closing the window counts as Cancel and has the same result, 2; OK gives 1.
    QTest::newRow("closing the window")
        << "default" << QByteArray("2001/05/12 10:20:30") << L{"close", "visible", "result"}
        << L{"closed", "2"} << L{} << false << QByteArray();
    // A plain QDialog is rejected by Escape. This one stays open, and the OK after it still
    // returns the stamp.
    QTest::newRow("escape ends nothing")
        << "default" << QByteArray("2001/05/12 10:20:30") << L{"escape", "visible", "ok"}
        << L{"open"} << L{} << true << QByteArray("2001/05/12 10:20:30");
    // Enter moves from the date to the time and from there to OK, with the dialog still open and
    // the fields unchanged. The third Enter presses the button.
    QTest::newRow("enter walks the fields to OK and presses it")
        << "default" << QByteArray("2001/05/12 10:20:30")
        << L{"focus", "enter", "focus", "enter", "focus", "visible", "fields", "enter", "result"}
        << L{"MaskEdit1", "MaskEdit2", "Button1", "open", "2001/05/12|10:20:30", "1"} << L{} << true
        << QByteArray("2001/05/12 10:20:30");
    // Three tabs lead over the time field and OK to Cancel. There Enter presses the button and
    // does not wrap to the first field.
    QTest::newRow("enter on Cancel presses it")
        << "default" << QByteArray("2001/05/12 10:20:30")
        << L{"tab", "tab", "tab", "focus", "enter", "result"} << L{"Button2", "2"} << L{} << false
        << QByteArray();
    QTest::newRow("the dialog is the current one while shown")
        << "default" << QByteArray(" ") << L{"current", "cancel"} << L{"current"} << L{} << false
        << QByteArray();

    // A UTF-8 log's stamps are ASCII as a Shift-JIS log's are: read and written alike.
    QTest::newRow("UTF-8 log: untouched stamp given back")
        << "utf8" << QByteArray("2026/12/14 9:05:03") << L{"fields", "ok"}
        << L{"2026/12/14| 9:05:03"} << L{} << true << QByteArray("2026/12/14 9:05:03");
    QTest::newRow("UTF-8 log: date changed")
        << "utf8" << QByteArray("2026/12/14 9:05:03") << L{"date=20261215", "ok"} << L{} << L{}
        << true << QByteArray("2026/12/15 9:05:03");
    QTest::newRow("UTF-8 log: unstamped entry")
        << "utf8" << QByteArray(" ") << L{"date=20010512", "fields", "ok"}
        << L{"2001/05/12|  :  :  "} << L{} << true << QByteArray("2001/05/12 ");

    QTest::newRow("yy: unstamped entry")
        << "yy" << QByteArray(" ") << L{"fields", "ok"} << L{"  /  /  |  :  :  "} << L{} << true
        << QByteArray(" ");
    // The time field shows 09 under this form while the stamp has 9. Comparing the stamp with the
    // fields' texts would see a change; the untouched fields must still give back the single
    // digit.
    QTest::newRow("yy: stamp round trip")
        << "yy" << QByteArray("01/05/12 9:05:07") << L{"fields", "ok"} << L{"01/05/12|09:05:07"}
        << L{} << true << QByteArray("01/05/12 9:05:07");
    // Only the hour is typed over; minutes and seconds are those the stamp had.
    QTest::newRow("yy: time changed")
        << "yy" << QByteArray("01/05/12 9:05:07") << L{"time=10", "ok"} << L{} << L{} << true
        << QByteArray("01/05/12 10:05:07");
    QTest::newRow("yy: date typed, time blank") << "yy" << QByteArray(" ") << L{"date=010512", "ok"}
                                                << L{} << L{} << true << QByteArray("01/05/12 ");
    QTest::newRow("yy: date-only stamp")
        << "yy" << QByteArray("01/05/12") << L{"fields", "ok"} << L{"01/05/12|00:00:00"} << L{}
        << true << QByteArray("01/05/12");
    QTest::newRow("yy: blank date with a time stays open")
        << "yy" << QByteArray(" ") << L{"time=123456", "ok", "visible", "cancel"} << L{"open"}
        << L{timeError} << false << QByteArray();
    QTest::newRow("yy: bad date") << "yy" << QByteArray(" ") << L{"date=011305", "ok", "cancel"}
                                  << L{} << L{dateError} << false << QByteArray();
    QTest::newRow("yy: enter walks to OK")
        << "yy" << QByteArray("01/05/12 10:20:30")
        << L{"enter", "enter", "focus", "enter", "result"} << L{"Button1", "1"} << L{} << true
        << QByteArray("01/05/12 10:20:30");
}

void TestDateEdit::editStamp() {
    QFETCH(QString, settings);
    QFETCH(QByteArray, stamp);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, trace);
    QFETCH(QStringList, messages);
    QFETCH(bool, confirmed);
    QFETCH(QByteArray, result);

    ScriptedDialogs sd;
    // One OK is queued for each message the row expects.
    for (qsizetype i = 0; i < messages.size(); ++i)
        sd.AnswerMessage(mb::IDOK);
    QStringList seen;
    // A QPointer turns null when its object is deleted, so it can be asked about the dialog after
    // the command without touching freed memory.
    QPointer<QDialog> shown;
    // Runs while EditStamp has the dialog up. Drive ends the dialog through its own buttons or
    // keys, so the steps of a row must include one that closes it.
    sd.AnswerModal([&](QDialog* d) {
        shown = d;
        auto* form = qobject_cast<TFmDateEdit*>(d);
        // A dialog of another kind shows up as a trace mismatch, and Drive is not called with a
        // null pointer.
        seen = form ? Drive(form, steps) : QStringList{"not a date editor"};
        return -1;
    });

    const std::optional<std::string> edited =
        EditStamp(nullptr, stamp.toStdString(), Settings(settings), kYear, LogEncoding(settings));

    QCOMPARE(seen, trace);
    QCOMPARE(edited.has_value(), confirmed);
    if (confirmed)
        QCOMPARE(QByteArray::fromStdString(*edited), result);

    const auto modals = sd.askedOf(ScriptedDialogs::Kind::Modal);
    // Exactly one dialog per command; the size is checked before the first element is used.
    QCOMPARE(modals.size(), size_t(1));
    QCOMPARE(modals[0].text, QStringLiteral("DateEditor"));
    QStringList asked;
    for (const ScriptedDialogs::Asked& a : sd.askedOf(ScriptedDialogs::Kind::Message)) {
        asked << a.text;
        QCOMPARE(a.caption, QStringLiteral("Quillbook"));
        QCOMPARE(a.style, mb::OK);
    }
    // Compared as whole lists, so a missing, extra or misplaced message fails, not just a wrong
    // text.
    QCOMPARE(asked, messages);
    QCOMPARE(sd.unanswered(), 0);

    QVERIFY(shown.isNull()); // released when the command ended
    // The global pointer must not outlive the dialog it referred to.
    QVERIFY(FmDateEdit == nullptr);
}

void TestDateEdit::rejectedStampOpensNoDialog_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("message");

    QTest::newRow("a word") << "default"
                            << "abc"
                            << "'abc' は日付または時刻ではありません";
    QTest::newRow("a Japanese word") << "default"
                                     << "メモ"
                                     << "'メモ' は日付または時刻ではありません";
    // A stamp needs a date: a time is refused even though it is valid in itself.
    QTest::newRow("a time alone") << "default"
                                  << "12:34:56"
                                  << "'12:34:56' は日付または時刻ではありません";
    // Under yy/MM/dd the middle group is the month, and there is no month 13.
    QTest::newRow("yy: no such month") << "yy"
                                       << "01/13/05"
                                       << "'01/13/05' は日付または時刻ではありません";
    // The error names a UTF-8 log's stamp as it reads, a character Shift-JIS lacks as '?'.
    QTest::newRow("UTF-8 log: a Japanese word") << "utf8"
                                                << "メモ"
                                                << "'メモ' は日付または時刻ではありません";
    // The emoji is two UTF-16 units, yet it gives a single question mark.
    QTest::newRow("UTF-8 log: an emoji") << "utf8"
                                         << "会議\U0001F600"
                                         << "'会議?' は日付または時刻ではありません";
}

void TestDateEdit::rejectedStampOpensNoDialog() {
    QFETCH(QString, settings);
    QFETCH(QString, stamp);
    QFETCH(QString, message);

    ScriptedDialogs sd;
    // Queued so that it can be seen to remain: one pending answer at the end shows that no dialog
    // took it.
    sd.AnswerModal([](QDialog*) { return 1; });
    // Stays empty when nothing is thrown, and the comparison of the message then fails.
    std::string thrown;
    try {
        (void)EditStamp(nullptr, *textcodec::FromUnicode(stamp, LogEncoding(settings)),
                        Settings(settings), kYear, LogEncoding(settings));
    } catch (const EConvertError& e) {
        thrown = e.Message();
    }
    // The error carries code-page bytes for either kind of log, which is why the emoji can only
    // appear as a question mark.
    QCOMPARE(cp932::ToUnicode(thrown), message);
    QVERIFY(sd.asked().empty());
    QCOMPARE(sd.pendingAnswers(), 1);
    QVERIFY(!AnyDateEditorExists());
    QVERIFY(FmDateEdit == nullptr);
}

void TestDateEdit::dialogReleasedWhenAnErrorEndsTheCommand() {
    ScriptedDialogs sd;
    QPointer<QDialog> shown;
    // The callback throws while the dialog is up, so the exception leaves EditStamp in the middle
    // of its work and the clean-up has to happen on the way out.
    sd.AnswerModal([&](QDialog* d) -> int {
        shown = d;
        throw std::runtime_error("stopped");
    });
    bool stopped = false;
    try {
        (void)EditStamp(nullptr, "2001/05/12", FormatSettings::Default(), kYear);
    } catch (const std::runtime_error&) {
        stopped = true;
    }
    // The exception must reach the caller: had EditStamp swallowed it, the checks that follow
    // would say nothing about this path.
    QVERIFY(stopped);
    QVERIFY(shown.isNull());
    QVERIFY(FmDateEdit == nullptr);
    // Looks through all widgets as well, which would also find a second date dialog that neither
    // pointer refers to.
    QVERIFY(!AnyDateEditorExists());
}

// This form of main creates a QApplication, which the widgets, the clipboard and the key events
// need.
QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
