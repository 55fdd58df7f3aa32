#pragma once
// The date editor dialog: a date field and a time field for one stamp, checked by
// the date-time parser when OK is pressed.

#include "platform/DateTime.h"

#include <QChar>
#include <QDialog>
#include <QString>
#include <string>

class QPushButton;
class TMaskEdit;

class TFmDateEdit : public QDialog {
    Q_OBJECT
public:
    // The settings and year are the ones the stamp is read with, so OK accepts exactly
    // what the command will accept.
    TFmDateEdit(const FormatSettings& fs, int currentYear, QWidget* parent = nullptr);

    TMaskEdit* MaskEdit1; // date
    TMaskEdit* MaskEdit2; // time
    QPushButton* Button1; // OK
    QPushButton* Button2; // Cancel

    // The fields' parts of a stamp: a field's text without the blanks it adds to align
    // its groups, and empty when the field is blank.
    std::string DateText() const;
    std::string TimeText() const;

    // Checks the fields; closes with result 1 when both pass, otherwise reports the
    // first failure and stays open.
    void Button1Click();
    // Sees every character typed in the dialog before the focused field does: Enter
    // moves the focus on in tab order and is consumed (Key becomes null).
    void FormKeyPress(QChar& Key);

    // The date field's mask for a short date form: three groups in the form's order,
    // the year four digits wide where the form writes four, so no century is cut off.
    static QString DateMask(const FormatSettings& fs);
    static QString TimeMask();

    // Closing the window ends the dialog as Cancel does.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FormatSettings FFormat;
    int FCurrentYear;
};

// The dialog while the date edit command runs; null otherwise.
extern TFmDateEdit* FmDateEdit;
