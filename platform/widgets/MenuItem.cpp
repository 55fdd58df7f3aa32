#include "platform/widgets/MenuItem.h"

#include "platform/Application.h"

TMenuItem::TMenuItem(const QString& caption, QObject* parent, bool checkItem)
    : QAction(caption, parent) {
    // The automatic flip of a check item is undone before the handler runs.
    setCheckable(checkItem);
    connect(this, &QAction::triggered, this, [this](bool checked) {
        if (isCheckable())
            SetChecked(!checked);
        if (OnClick)
            application::Run([this] { OnClick(this); });
    });
}

void TMenuItem::SetChecked(bool checked) {
    const QSignalBlocker block(this);
    setChecked(checked);
}

void TMenuItem::Click() {
    if (isEnabled())
        trigger();
}
