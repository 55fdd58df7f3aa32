#pragma once
// A header bar with one text section of fixed width, drawn like a column header.

#include <QWidget>

class THeaderControl : public QWidget {
    Q_OBJECT
public:
    explicit THeaderControl(QWidget* parent = nullptr);

    QString SectionText() const { return FText; }
    void SetSectionText(const QString& text);
    int SectionWidth() const { return FSectionWidth; }
    void SetSectionWidth(int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FText;
    int FSectionWidth = 0;
};
