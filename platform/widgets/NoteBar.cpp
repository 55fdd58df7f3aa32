/*
 * Builds a closable message strip that starts hidden: Say fills and shows it, Dismiss or its
 * button hides it, and OnShownChanged runs only when hidden turns to shown or back.
 */
#include "platform/widgets/NoteBar.h"

#include "platform/accessibility/NoteAccessible.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

NoteBar::NoteBar(QWidget* parent) : QFrame(parent) {
    InstallNoteAccessibility();
    setFrameShape(QFrame::StyledPanel);
    // Without this a child widget lets its parent's background through, and the Window colour set
    // below would not be painted.
    setAutoFillBackground(true);
    // The pale yellow of an information bar, under which black text stays clear.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(255, 248, 200));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    Label = new QLabel(this);
    Label->setWordWrap(true);
    // Markup in a note, such as a name holding "<b>", shows as typed.
    Label->setTextFormat(Qt::PlainText);
    Label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CloseButton = new QToolButton(this);
    CloseButton->setText(QStringLiteral("×"));
    CloseButton->setToolTip(QStringLiteral("閉じる"));
    CloseButton->setAccessibleName(QStringLiteral("お知らせを閉じる"));
    CloseButton->setAutoRaise(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(Label, 1);
    layout->addWidget(CloseButton, 0, Qt::AlignTop);
    connect(CloseButton, &QToolButton::clicked, this, [this] { Dismiss(); });
    // Hidden explicitly, or the parent's first show would bring up an empty bar.
    hide();
}

void NoteBar::Say(const QString& text) {
    // Read before show() changes it. Unlike isVisible(), this holds even while the window itself
    // is not on screen.
    const bool wasHidden = isHidden();
    Label->setText(text);
    show();
    raise();
    if (wasHidden && OnShownChanged)
        OnShownChanged();
    // Shown or not before, the new words are an alert of their own.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

void NoteBar::Dismiss() {
    if (isHidden())
        return;
    hide();
    if (OnShownChanged)
        OnShownChanged();
}

QString NoteBar::Text() const {
    return Label->text();
}
