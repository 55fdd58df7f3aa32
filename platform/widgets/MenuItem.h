#pragma once
// A menu item whose check mark belongs to the program: a click does not flip it by
// itself, the click handler decides (the export settings keep their groups that way).

#include <QAction>
#include <functional>

class TMenuItem : public QAction {
    Q_OBJECT
public:
    // A check item can show a check mark; other items never do.
    TMenuItem(const QString& caption, QObject* parent, bool checkItem = false);

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }

    // Runs on a click, with the item as sender; errors are shown and the program goes on.
    std::function<void(QObject* sender)> OnClick;

    // Chooses the item as the user would.
    void Click();
};
