#pragma once
// A line edit for digits with fixed separators, driven by an edit mask such as
// "!99/99/99;1;_": the body ("9" or "0" one digit, "\" makes the next character
// literal, any other character a fixed separator, a leading "!" aligns short groups
// to the right), then whether the separators belong to the text ("1") or not ("0"),
// then the character shown in empty positions. Typing overwrites digit positions and
// steps over the separators; the field never changes its length.

#include <QLineEdit>
#include <QString>
#include <vector>

class TMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget* parent = nullptr);

    // An empty mask makes the field a plain line edit.
    void SetEditMask(const QString& mask);
    QString EditMask() const { return FEditMask; }

    // The content with empty positions as blanks, separators included when the mask
    // keeps them: an untouched "!99:99:99;1;_" field reads "  :  :  ".
    QString Text() const;
    // Places text group by group: the text is split at the mask's separators and each
    // part's digits go into their group, aligned as the mask says; a part longer than
    // its group keeps its rightmost digits. A text without any separator fills the digit
    // positions from the left. Characters that are not digits are dropped.
    void SetText(const QString& text);

    // The width at which the field shows every position of its mask at once in its
    // font, the widest digit in each digit place, without scrolling.
    int FittingWidth() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool Masked() const { return !FIsDigit.empty(); }
    int Length() const { return static_cast<int>(FIsDigit.size()); }
    // First digit position at or after pos, -1 if none.
    int NextDigitPos(int pos) const;
    // Last digit position before pos, -1 if none.
    int PrevDigitPos(int pos) const;
    int SkipSeparators(int pos) const;
    // The selection as [from, to); false when nothing is selected.
    bool Selection(int& from, int& to) const;
    void BlankRange(int from, int to);
    // Puts a digit at the next digit position from pos; returns the cursor after it, or
    // -1 when no digit position is left.
    int PutDigit(int pos, QChar digit);
    void TypeDigits(const QString& text);
    QString ValueSlice(int from, int to) const;
    QString Display() const;
    void Render(int cursor);
    void Restore();

    QString FEditMask;
    std::vector<bool> FIsDigit; // per position: a digit place, or a separator
    QString FValue;             // per position: a digit, a blank, or the separator
    bool FLeadingBlanks = false;
    bool FSaveLiterals = true;
    QChar FBlank = QLatin1Char('_');
    bool FRendering = false;
};
