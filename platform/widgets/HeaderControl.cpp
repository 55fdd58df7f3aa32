#include "platform/widgets/HeaderControl.h"

#include <QPainter>
#include <QStyleOptionHeader>
#include <algorithm>

namespace {

// Room on either side of the mark inside its section.
constexpr int kMarkPadding = 6;

} // namespace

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

void THeaderControl::SetMark(const QString& mark, const QString& description) {
    if (mark == FMark && description == accessibleDescription())
        return;
    FMark = mark;
    setAccessibleDescription(mark.isEmpty() ? QString() : description);
    update();
}

int THeaderControl::MarkWidth() const {
    if (FMark.isEmpty())
        return 0;
    return fontMetrics().horizontalAdvance(FMark) + 2 * kMarkPadding;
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

    // The mark takes the right end of the section as a section of its own.
    const int markWidth = std::min(MarkWidth(), FSectionWidth);
    QStyleOptionHeader section;
    section.initFrom(this);
    section.rect = QRect(0, 0, FSectionWidth - markWidth, height());
    section.text = FText;
    section.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    section.position = QStyleOptionHeader::Beginning;
    style()->drawControl(QStyle::CE_Header, &section, &painter, this);

    if (markWidth > 0) {
        QStyleOptionHeader mark;
        mark.initFrom(this);
        mark.rect = QRect(FSectionWidth - markWidth, 0, markWidth, height());
        mark.text = FMark;
        mark.textAlignment = Qt::AlignCenter;
        mark.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &mark, &painter, this);
    }
}
