#include "platform/widgets/ToolBar.h"

#include "platform/Application.h"

#include <QPainter>

TToolButton::TToolButton(const QIcon& image, const QString& hint, QWidget* parent)
    : QToolButton(parent) {
    setIcon(image);
    setIconSize(QSize(16, 16));
    setToolTip(hint);
    // The button shows only its image: a screen reader says the hint instead.
    setAccessibleName(hint);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Toolbar buttons never take the focus from the grid and its editor.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] {
        if (OnClick)
            application::Run([this] { OnClick(this); });
    });
}

TToolBar::TToolBar(QWidget* parent) : QWidget(parent) {}

TToolButton* TToolBar::AddButton(int left, const QIcon& image, const QString& hint) {
    auto* button = new TToolButton(image, hint, this);
    button->setGeometry(left, ButtonTop, ButtonWidth, ButtonHeight);
    return button;
}

void TToolBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
}
