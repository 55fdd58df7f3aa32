#include "platform/widgets/HeaderControl.h"

#include <QPainter>
#include <QStyleOptionHeader>

THeaderControl::THeaderControl(QWidget* parent) : QWidget(parent) {}

void THeaderControl::SetSectionText(const QString& text) {
    if (text == FText)
        return;
    FText = text;
    // A screen reader reads the bar by its name: the path it shows.
    setAccessibleName(text);
    update();
}

void THeaderControl::SetSectionWidth(int width) {
    FSectionWidth = width;
    update();
}

void THeaderControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The space right of the section is drawn as an empty header, as header bars do.
    if (width() > FSectionWidth) {
        QStyleOptionHeader rest;
        rest.initFrom(this);
        rest.rect = QRect(FSectionWidth, 0, width() - FSectionWidth, height());
        rest.position = QStyleOptionHeader::End;
        style()->drawControl(QStyle::CE_HeaderSection, &rest, &painter, this);
    }

    QStyleOptionHeader section;
    section.initFrom(this);
    section.rect = QRect(0, 0, FSectionWidth, height());
    section.text = FText;
    section.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    section.position = QStyleOptionHeader::Beginning;
    style()->drawControl(QStyle::CE_Header, &section, &painter, this);
}
