#pragma once
// A header bar with one text section of fixed width, drawn like a column header, and an
// optional mark at the section's right end in a section of its own (the encoding of a
// log that is not in the program's own). Without a mark the bar is the one section.

#include <QWidget>

class THeaderControl : public QWidget {
    Q_OBJECT
public:
    explicit THeaderControl(QWidget* parent = nullptr);

    QString SectionText() const { return FText; }
    void SetSectionText(const QString& text);
    int SectionWidth() const { return FSectionWidth; }
    void SetSectionWidth(int width);

    // The mark and what a screen reader reads for it (the bar's description, beside its
    // name, the path); an empty mark removes both.
    QString Mark() const { return FMark; }
    void SetMark(const QString& mark, const QString& description);
    // The width the mark's section takes from the right end of the text section; 0
    // without a mark. The text shown is to leave it free.
    int MarkWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FText;
    QString FMark;
    int FSectionWidth = 0;
};
